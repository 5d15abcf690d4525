// A prepared statement, owned, with numbered parameters and typed column
// reads. A column read checks the stored type the way the stores need it: a
// REAL column also gives a stored INTEGER as a double, but any other type
// mismatch (a text in a latitude column of a hand-edited file, a NULL where a
// value is required) fails the read with a text naming the column, and the
// caller fails its whole query with it instead of inventing a value.
#pragma once

#include "core/result.hpp"

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;

namespace sondrel {

class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, sqlite3_stmt* statement) : db_(db), statement_(statement) {}
    // A statement lent by the connection's cache: given back (reset, bindings
    // cleared) instead of finalized.
    SqliteStatement(sqlite3* db, sqlite3_stmt* statement, bool* lent_flag)
        : db_(db), statement_(statement), lent_flag_(lent_flag) {}
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;
    ~SqliteStatement();

    // Parameters are numbered from 1. An absent optional binds NULL.
    Status bind_int64(int index, std::int64_t value);
    Status bind_double(int index, double value);
    Status bind_text(int index, std::string_view value);
    Status bind_null(int index);

    template <std::integral Integer>
    Status bind(int index, Integer value) {
        return bind_int64(index, static_cast<std::int64_t>(value));
    }
    Status bind(int index, double value) { return bind_double(index, value); }
    Status bind(int index, std::string_view value) { return bind_text(index, value); }
    Status bind(int index, const std::string& value) { return bind_text(index, value); }
    Status bind(int index, const char* value) { return bind_text(index, value); }
    Status bind(int index, std::nullopt_t) { return bind_null(index); }
    template <class Value>
    Status bind(int index, const std::optional<Value>& value) {
        if (!value) return bind_null(index);
        return bind(index, *value);
    }

    // Advances to the next row: true when a row is ready, false when the
    // statement is done.
    Result<bool> step();

    // Runs the statement to its end, ignoring any rows.
    Status run();

    // Typed reads of the current row's columns (numbered from 0).
    Result<std::int64_t> column_int64(int index) const;
    Result<double> column_double(int index) const;
    Result<std::string> column_text(int index) const;
    // The text without a copy; valid until the next step or reset.
    Result<std::string_view> column_text_view(int index) const;
    Result<std::optional<std::int64_t>> column_optional_int64(int index) const;
    Result<std::optional<double>> column_optional_double(int index) const;
    Result<std::optional<std::string>> column_optional_text(int index) const;

    // Back to before the first step, bindings kept.
    void reset();

private:
    Error column_type_error(int index) const;
    Status bind_result(int code) const;

    void release();

    sqlite3* db_ = nullptr;
    sqlite3_stmt* statement_ = nullptr;
    bool* lent_flag_ = nullptr;  // set for a statement of the cache
};

// Reads the columns of one row in turn and keeps the first failure, so that
// a row of many columns reads as straight-line code checked once at the end
// (a failed read yields an empty value, which the caller then discards).
class RowReader {
public:
    explicit RowReader(const SqliteStatement& statement) : statement_(statement) {}

    std::int64_t int64(int index) { return take(statement_.column_int64(index)); }
    double real(int index) { return take(statement_.column_double(index)); }
    std::string text(int index) { return take(statement_.column_text(index)); }
    std::string_view text_view(int index) { return take(statement_.column_text_view(index)); }
    std::optional<std::int64_t> optional_int64(int index) { return take(statement_.column_optional_int64(index)); }
    std::optional<double> optional_real(int index) { return take(statement_.column_optional_double(index)); }
    std::optional<std::string> optional_text(int index) { return take(statement_.column_optional_text(index)); }

    // Success, or the first failed read.
    Status status() const {
        if (error_) return Error{*error_};
        return {};
    }

private:
    template <class Value>
    Value take(Result<Value> read) {
        if (read) return std::move(read).value();
        if (!error_) error_ = read.error();
        return Value{};
    }

    const SqliteStatement& statement_;
    std::optional<std::string> error_;
};

}  // namespace sondrel
