#include "xlsx/cell_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tolvar::xlsx {
namespace {

QString utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Up to 15 digits with no leading zero: exactly the text the general path would give, so
// the usual program numbers and counts skip the floating-point round trip.
bool is_plain_whole_number(std::string_view s) {
    if (!s.empty() && s.front() == '-')
        s.remove_prefix(1);
    if (s.empty() || s.size() > 15 || (s.front() == '0' && s.size() > 1))
        return false;
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The shortest digits that read back as `value`, written without exponent for magnitudes
// from 1e-6 up to 1e21. std::to_chars in fixed form would write every digit of the binary
// value of large numbers ("123456789012345683968"), hence the digits come from the
// exponent form and are placed here.
QString shortest_decimal(double value) {
    char buffer[32];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const std::size_t e = text.find('e');
    int exponent = 0;
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(),
                    exponent);
    if (exponent < -6 || exponent >= 21)
        return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    const bool negative = text.front() == '-';
    std::string digits;
    for (char c : text.substr(negative ? 1 : 0, e - (negative ? 1 : 0)))
        if (c != '.')
            digits += c;
    const int point = exponent + 1; // digits before the decimal point
    std::string out = negative ? "-" : "";
    if (point <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        out += digits;
    } else if (static_cast<std::size_t>(point) >= digits.size()) {
        out += digits;
        out.append(static_cast<std::size_t>(point) - digits.size(), '0');
    } else {
        out += digits.substr(0, static_cast<std::size_t>(point));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(point));
    }
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

} // namespace

QString number_text(std::string_view stored) {
    if (is_plain_whole_number(stored)) {
        if (stored == "-0")
            return QStringLiteral("0");
        QString digits(static_cast<qsizetype>(stored.size()), Qt::Uninitialized);
        std::copy(stored.begin(), stored.end(), digits.data()); // ASCII: one unit each
        return digits;
    }
    double value = 0;
    const char* const end = stored.data() + stored.size();
    const auto [parsed_end, ec] = std::from_chars(stored.data(), end, value);
    if (stored.empty() || ec != std::errc{} || parsed_end != end || !std::isfinite(value))
        return utf8(stored);
    if (value == 0)
        return QStringLiteral("0"); // also -0
    return shortest_decimal(value);
}

QString boolean_text(std::string_view stored) {
    if (stored == "1")
        return QStringLiteral("TRUE");
    if (stored == "0")
        return QStringLiteral("FALSE");
    return utf8(stored);
}

void unescape_control_characters(std::string& text) {
    std::size_t at = text.find("_x");
    if (at == std::string::npos)
        return;
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    for (; at != std::string::npos; at = text.find("_x", at)) {
        const bool escape = at + 7 <= text.size() && text[at + 6] == '_' &&
                            std::all_of(text.begin() + at + 2, text.begin() + at + 6, is_hex);
        if (!escape) {
            at += 2;
            continue;
        }
        unsigned code = 0;
        std::from_chars(text.data() + at + 2, text.data() + at + 6, code, 16);
        out.append(text, copied, at - copied);
        // One UTF-16 unit each; a lone surrogate cannot stand alone and is kept as written.
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0xD800 || code > 0xDFFF) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out.append(text, at, 7);
        }
        at += 7;
        copied = at;
    }
    out.append(text, copied);
    text = std::move(out);
}

} // namespace tolvar::xlsx
