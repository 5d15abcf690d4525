// Errors as values. Every operation that can fail returns a Result: either
// its value or the error text that a command hands back to the page. No
// exception crosses a command boundary; code that calls a library which
// throws catches at the call and turns the failure into a Result.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace sondrel {

// The error side of a Result, so that `return Error{"text"};` reads plainly.
struct Error {
    std::string text;
};

// How a Result shows its error: an Error as its text (what a command hands
// back to the page), any other error type (the links' NetError, say) as
// itself.
template <class E>
struct ErrorView {
    static const E& of(const E& error) { return error; }
};
template <>
struct ErrorView<Error> {
    static const std::string& of(const Error& error) { return error.text; }
};

// Either a value or an error of type E.
template <class T, class E = Error>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(E error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    decltype(auto) error() const { return ErrorView<E>::of(std::get<1>(state_)); }
    // Passes the error on to a Result of another type.
    E take_error() && { return std::get<1>(std::move(state_)); }

private:
    std::variant<T, E> state_;
};

template <class E>
class [[nodiscard]] Result<void, E> {
public:
    Result() = default;
    Result(E error) : error_(std::move(error)), failed_(true) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    decltype(auto) error() const { return ErrorView<E>::of(error_); }
    E take_error() && { return std::move(error_); }

private:
    E error_{};
    bool failed_ = false;
};

using Status = Result<void>;

}  // namespace sondrel
