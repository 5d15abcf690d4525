// Reading the rows of a statement: step, read a row, append, stopping at the
// first failure of a step or of a row read, so that no query ever hands
// back part of its rows as if they were all.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/result.hpp"
#include "sqlite/sqlite_statement.hpp"

namespace sondrel {

// Calls visit(statement) for every row; visit answers a Status.
template <class Visit>
Status for_each_row(SqliteStatement& statement, Visit visit) {
    for (;;) {
        auto row = statement.step();
        if (!row) return std::move(row).take_error();
        if (!*row) return {};
        if (Status visited = visit(statement); !visited) return visited;
    }
}

// Appends read_row(statement) of every row to `records`; read_row answers a
// Result of the record.
template <class Record, class ReadRow>
Status append_rows(SqliteStatement& statement, std::vector<Record>& records, ReadRow read_row) {
    return for_each_row(statement, [&](const SqliteStatement& row) -> Status {
        auto record = read_row(row);
        if (!record) return std::move(record).take_error();
        records.push_back(std::move(record).value());
        return {};
    });
}

// Every row read by read_row; `expected` rows are reserved beforehand.
template <class Record, class ReadRow>
Result<std::vector<Record>> read_rows(SqliteStatement& statement, ReadRow read_row, std::size_t expected = 0) {
    std::vector<Record> records;
    records.reserve(expected);
    if (Status read = append_rows(statement, records, read_row); !read) return std::move(read).take_error();
    return records;
}

// The first column of the first row as text; none when there is no row.
inline Result<std::optional<std::string>> first_row_text(SqliteStatement& statement) {
    auto row = statement.step();
    if (!row) return std::move(row).take_error();
    if (!*row) return std::optional<std::string>{};
    auto text = statement.column_text(0);
    if (!text) return std::move(text).take_error();
    return std::optional<std::string>{std::move(*text)};
}

}  // namespace sondrel
