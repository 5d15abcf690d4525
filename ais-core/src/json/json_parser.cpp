/*
 * Parses JSON text by recursive descent over a byte view, tracking the read position, the line
 * number and where the current line starts, so that every error carries a line and column. At the
 * first fault, each Parser method throws SyntaxError. parse_json catches it, or an allocation
 * failure, and turns it into an Error whose text ends with the position suffix. parse_value picks
 * a reader from the first byte. Arrays and objects recurse, with their depth checked against
 * kMaxNesting, and every value gets its span once its last byte is read. Numbers without fraction
 * or exponent that fit 64 bits become integers; all others become doubles.
 */
#include "json/json_parser.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "text/unicode_text.hpp"

namespace sondrel::json {
namespace {

// Thrown only inside this file and caught by parse_json, so that the
// recursive descent does not have to thread a Result through every level.
struct SyntaxError {
    std::string message;
    Position at;
};

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    Value parse_document() {
        skip_white_space();
        if (at_end()) fail_here("EOF while parsing a value");
        Value v = parse_value(0);
        skip_white_space();
        if (!at_end()) fail_here("trailing characters");
        return v;
    }

private:
    bool at_end() const { return pos_ >= text_.size(); }
    // Precondition: not at_end(). Every caller checks this first or knows a byte follows.
    unsigned char peek() const { return static_cast<unsigned char>(text_[pos_]); }

    // Position of the byte at `index` (on the current line).
    Position position_of(std::size_t index) const {
        // `index` must not lie before line_start_, or the unsigned subtraction wraps.
        return Position{line_, static_cast<std::uint32_t>(index - line_start_ + 1)};
    }
    // The byte about to be read, or the end of the text.
    Position here() const {
        // At the end the column is that of the last byte of the line, so an empty last line, as
        // after "{\n", reports column 0.
        if (at_end()) return Position{line_, static_cast<std::uint32_t>(text_.size() - line_start_)};
        return position_of(pos_);
    }
    // Valid only just after a byte is consumed. Every caller has just read a non-newline byte, so
    // it lies on the current line.
    Position last_read() const { return position_of(pos_ - 1); }

    [[noreturn]] void fail_here(const char* message) const { throw SyntaxError{message, here()}; }
    [[noreturn]] void fail_at(const char* message, Position at) const {
        throw SyntaxError{message, at};
    }

    // Only '\n' starts a new line; a lone '\r' is plain white space, so "\r\n" counts once.
    // Strings refuse raw control bytes, so line_ and line_start_ change only here.
    void skip_white_space() {
        while (!at_end()) {
            const unsigned char c = peek();
            if (c == '\n') {
                ++pos_;
                ++line_;
                line_start_ = pos_;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                ++pos_;
            } else {
                break;
            }
        }
    }

    // `depth` is the nesting of the container holding this value. A container opened here checks
    // depth + 1, so the top-level value passes 0 and its array or object runs at 1.
    Value parse_value(int depth) {
        const Position begin = here();
        Value v;
        switch (peek()) {
            case 'n': parse_literal("null"); v = Value::null(); break;
            case 't': parse_literal("true"); v = Value::boolean(true); break;
            case 'f': parse_literal("false"); v = Value::boolean(false); break;
            case '"': v = Value::string(parse_string()); break;
            case '[': v = parse_array(depth + 1); break;
            case '{': v = parse_object(depth + 1); break;
            default:
                // A leading '+' or '.' is not a number start and lands in "expected value".
                if (peek() == '-' || (peek() >= '0' && peek() <= '9')) {
                    v = parse_number();
                } else {
                    fail_here("expected value");
                }
        }
        // The span's end is the last consumed byte, so for a container it is the closing bracket
        // or brace.
        v.set_span(begin, last_read());
        return v;
    }

    void parse_literal(std::string_view word) {
        for (char expected : word) {
            if (at_end()) fail_here("EOF while parsing a value");
            // "nul" at the end of text fails with EOF, while "nulL" fails "expected ident" at the
            // 'L'.
            if (peek() != static_cast<unsigned char>(expected)) fail_here("expected ident");
            ++pos_;
        }
    }

    Value parse_array(int depth) {
        // Checked before the bracket is consumed, so the error points at it. Levels 1 through 128
        // pass, and the 129th nested opening fails.
        if (depth > kMaxNesting) fail_here("recursion limit exceeded");
        ++pos_;  // [
        std::vector<Value> items;
        skip_white_space();
        if (!at_end() && peek() == ']') {
            ++pos_;
            return Value::array(std::move(items));
        }
        while (true) {
            if (at_end()) fail_here("EOF while parsing a list");
            items.push_back(parse_value(depth));
            skip_white_space();
            if (at_end()) fail_here("EOF while parsing a list");
            if (peek() == ']') {
                ++pos_;
                return Value::array(std::move(items));
            }
            if (peek() != ',') fail_here("expected `,` or `]`");
            ++pos_;
            skip_white_space();
            // "[1,]" fails here at the ']'. A doubled comma goes round again and fails in
            // parse_value with "expected value".
            if (!at_end() && peek() == ']') fail_here("trailing comma");
        }
    }

    Value parse_object(int depth) {
        if (depth > kMaxNesting) fail_here("recursion limit exceeded");
        ++pos_;  // {
        std::vector<Member> members;
        skip_white_space();
        if (!at_end() && peek() == '}') {
            ++pos_;
            return Value::object(std::move(members));
        }
        while (true) {
            if (at_end()) fail_here("EOF while parsing an object");
            // An unquoted key, or a '}' right after a comma, never reaches here: the comma case is
            // caught below, and anything else but '"' is refused.
            if (peek() != '"') fail_here("key must be a string");
            Member member;
            member.key = parse_string();
            // parse_string stops just past the closing quote, so last_read() is that quote.
            member.key_end = last_read();
            skip_white_space();
            if (at_end()) fail_here("EOF while parsing an object");
            if (peek() != ':') fail_here("expected `:`");
            ++pos_;
            skip_white_space();
            if (at_end()) fail_here("EOF while parsing a value");
            member.value = parse_value(depth);
            // Appended in text order with no check for an earlier equal key.
            members.push_back(std::move(member));
            skip_white_space();
            if (at_end()) fail_here("EOF while parsing an object");
            if (peek() == '}') {
                ++pos_;
                return Value::object(std::move(members));
            }
            if (peek() != ',') fail_here("expected `,` or `}`");
            ++pos_;
            skip_white_space();
            if (!at_end() && peek() == '}') fail_here("trailing comma");
        }
    }

    // Exactly four hex digits in either case, e.g. "00e9" gives 0xE9. A bad digit fails at that
    // digit.
    unsigned read_hex4() {
        unsigned value = 0;
        for (int i = 0; i < 4; ++i) {
            if (at_end()) fail_here("EOF while parsing a string");
            const unsigned char c = peek();
            unsigned digit;
            if (c >= '0' && c <= '9') {
                digit = c - '0';
            } else if (c >= 'a' && c <= 'f') {
                digit = c - 'a' + 10;
            } else if (c >= 'A' && c <= 'F') {
                digit = c - 'A' + 10;
            } else {
                fail_here("invalid escape");
            }
            value = value * 16 + digit;
            ++pos_;
        }
        return value;
    }

    // Entered with pos_ on the opening quote; it returns with pos_ just past the closing quote.
    std::string parse_string() {
        ++pos_;  // opening quote
        std::string out;
        while (true) {
            if (at_end()) fail_here("EOF while parsing a string");
            const unsigned char c = peek();
            if (c == '"') {
                ++pos_;
                return out;
            }
            if (c < 0x20) fail_here("control character (\\u0000-\\u001F) found while parsing a string");
            if (c == '\\') {
                ++pos_;
                parse_escape(out);
                continue;
            }
            if (c < 0x80) {
                out.push_back(static_cast<char>(c));
                ++pos_;
                continue;
            }
            // A run of non-ASCII bytes: copy it when it is well-formed UTF-8.
            std::size_t run_end = pos_;
            // The run stops at the first ASCII byte. Every byte of a UTF-8 sequence is at or above
            // 0x80, so a whole sequence is checked at once, and an error points at the run's first
            // byte.
            while (run_end < text_.size() && static_cast<unsigned char>(text_[run_end]) >= 0x80) {
                ++run_end;
            }
            const std::string_view run = text_.substr(pos_, run_end - pos_);
            if (!is_valid_utf8(run)) fail_here("invalid unicode code point");
            out.append(run);
            pos_ = run_end;
        }
    }

    // Entered with pos_ just past the backslash. An unknown escape letter fails at that letter,
    // which has already been consumed.
    void parse_escape(std::string& out) {
        if (at_end()) fail_here("EOF while parsing a string");
        const unsigned char c = peek();
        ++pos_;
        switch (c) {
            case '"': out += '"'; return;
            case '\\': out += '\\'; return;
            case '/': out += '/'; return;
            case 'b': out += '\b'; return;
            case 'f': out += '\f'; return;
            case 'n': out += '\n'; return;
            case 'r': out += '\r'; return;
            case 't': out += '\t'; return;
            case 'u': break;
            default: fail_at("invalid escape", last_read());
        }
        const unsigned unit = read_hex4();
        if (unit >= 0xDC00 && unit <= 0xDFFF) fail_at("lone trailing surrogate in hex escape", last_read());
        if (unit < 0xD800 || unit > 0xDBFF) {
            append_utf8(out, static_cast<char32_t>(unit));
            return;
        }
        if (at_end()) fail_here("EOF while parsing a string");
        if (peek() != '\\' || pos_ + 1 >= text_.size() || text_[pos_ + 1] != 'u') {
            fail_here("lone leading surrogate in hex escape");
        }
        pos_ += 2;
        const unsigned low = read_hex4();
        if (low < 0xDC00 || low > 0xDFFF) fail_at("lone leading surrogate in hex escape", last_read());
        append_utf8(out, static_cast<char32_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
    }

    bool digit_here() const { return !at_end() && peek() >= '0' && peek() <= '9'; }

    // Accepts an optional '-', then a lone 0 or a run of digits, an optional fraction with at
    // least one digit, and an optional exponent with an optional sign and at least one digit. "01"
    // reads as 0 and leaves the '1' for the caller to refuse; "-" and "1." fail here.
    Value parse_number() {
        const std::size_t start = pos_;
        const bool negative = peek() == '-';
        if (negative) ++pos_;
        if (!digit_here()) fail_here("invalid number");
        if (peek() == '0') {
            ++pos_;
        } else {
            while (digit_here()) ++pos_;
        }
        const std::size_t integer_end = pos_;
        bool whole = true;
        if (!at_end() && peek() == '.') {
            whole = false;
            ++pos_;
            if (!digit_here()) fail_here("invalid number");
            while (digit_here()) ++pos_;
        }
        if (!at_end() && (peek() == 'e' || peek() == 'E')) {
            whole = false;
            ++pos_;
            if (!at_end() && (peek() == '+' || peek() == '-')) ++pos_;
            if (!digit_here()) fail_here("invalid number");
            while (digit_here()) ++pos_;
        }
        const std::string_view literal = text_.substr(start, pos_ - start);
        if (whole) {
            // The integer digits without the sign, from start up to integer_end.
            const std::string_view digits = text_.substr(start + (negative ? 1 : 0),
                                                         integer_end - start - (negative ? 1 : 0));
            std::uint64_t magnitude = 0;
            // from_chars fails on more than 64 bits, e.g. 18446744073709551616, which then falls
            // through to the double conversion.
            const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
            if (r.ec == std::errc()) {
                if (!negative) return Value::unsigned_integer(magnitude);
                // "-0" becomes an unsigned zero, so an Integer's negative flag is never set for
                // zero.
                if (magnitude == 0) return Value::unsigned_integer(0);
                // Magnitudes up to 2^63 fit. 0 - magnitude wraps in unsigned arithmetic to the
                // two's complement, so -9223372036854775808 converts exactly, and
                // -9223372036854775809 goes to the double path.
                if (magnitude <= static_cast<std::uint64_t>(INT64_MAX) + 1) {
                    return Value::negative_integer(static_cast<std::int64_t>(0 - magnitude));
                }
            }
            // Whole numbers beyond 64 bits are kept as floats, as JSON
            // readers commonly do; they are then no longer whole numbers.
        }
        double d = 0.0;
        // Converts the full literal, sign included.
        const auto r = std::from_chars(literal.data(), literal.data() + literal.size(), d);
        // Out of range is either too large (1e400, refused) or too small (1e-400). A too-small
        // literal is set to zero keeping its sign rather than relying on from_chars to leave `d`
        // usable.
        if (r.ec == std::errc::result_out_of_range) {
            if (overflows(literal)) fail_at("number out of range", last_read());
            d = negative ? -0.0 : 0.0;
        } else if (r.ec != std::errc() || !std::isfinite(d)) {
            fail_at("number out of range", last_read());
        }
        return Value::floating(d);
    }

    // For a literal that the double conversion could not represent: whether
    // its magnitude is too large (rather than too small).
    static bool overflows(std::string_view literal) {
        std::size_t i = literal[0] == '-' ? 1 : 0;
        long long magnitude = 0;  // decimal exponent of the first significant digit, roughly
        bool seen_significant = false;
        long long integer_digits = 0;
        long long leading_fraction_zeros = 0;
        for (; i < literal.size() && literal[i] >= '0' && literal[i] <= '9'; ++i) {
            if (literal[i] != '0') seen_significant = true;
            if (seen_significant) ++integer_digits;
        }
        if (i < literal.size() && literal[i] == '.') {
            for (++i; i < literal.size() && literal[i] >= '0' && literal[i] <= '9'; ++i) {
                if (!seen_significant) {
                    if (literal[i] == '0') {
                        ++leading_fraction_zeros;
                    } else {
                        seen_significant = true;
                    }
                }
            }
        }
        // A literal with no nonzero digit is never treated as too large.
        if (!seen_significant) return false;
        magnitude = integer_digits > 0 ? integer_digits : -leading_fraction_zeros;
        if (i < literal.size() && (literal[i] == 'e' || literal[i] == 'E')) {
            ++i;
            bool negative_exponent = false;
            // The grammar guarantees a digit after the 'e' or 'E', so literal[i] is in bounds
            // here.
            if (literal[i] == '+' || literal[i] == '-') negative_exponent = literal[i++] == '-';
            long long exponent = 0;
            for (; i < literal.size(); ++i) {
                // Stops growing the exponent past about 10^9, which prevents long long overflow
                // and still lies far beyond any double range.
                if (exponent < 100000000) exponent = exponent * 10 + (literal[i] - '0');
            }
            magnitude += negative_exponent ? -exponent : exponent;
        }
        return magnitude > 0;
    }

    // A view only: the text must outlive the Parser. parse_json's argument does, since the Parser
    // lives only within that call.
    std::string_view text_;
    std::size_t pos_ = 0;
    std::uint32_t line_ = 1;
    std::size_t line_start_ = 0;
};

}  // namespace

std::string position_suffix(Position at) {
    return " at line " + std::to_string(at.line) + " column " + std::to_string(at.column);
}

Result<Value> parse_json(std::string_view text) {
    try {
        return Parser(text).parse_document();
    } catch (const SyntaxError& e) {
        return Error{e.message + position_suffix(e.at)};
    } catch (const std::bad_alloc&) {
        return Error{"out of memory while parsing JSON"};
    }
}

}  // namespace sondrel::json
