/*
 * Parses the text only to learn whether it fails, then puts the failure into words. The parser's
 * byte position becomes a line and column in where(), while what_at() picks the explanation from
 * the parser's message, the character at that position and the visible one before it.
 */
#include "check/json_words.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace tolvar {
namespace {

// The last character before `at` that is not white space, or 0.
char previous_visible(const QByteArray& text, qsizetype at) {
    // Starts before `at`, so `at` may equal the size of the text.
    for (qsizetype i = at - 1; i >= 0; --i)
        if (!QChar::isSpace(uchar(text[i])))
            return text[i];
    return 0;
}

QString where(const QByteArray& text, qsizetype at) {
    const QByteArray before = text.left(at);
    const qsizetype line_start = before.lastIndexOf('\n') + 1;
    const qsizetype column = QString::fromUtf8(before.mid(line_start)).size() + 1;
    return QStringLiteral("line %1, column %2").arg(before.count('\n') + 1).arg(column);
}

// What the character at `at` says about the fault the parser met there.
QString what_at(const QByteArray& text, qsizetype at, const std::string& message) {
    // Has to come first: the lines below read text[at], which needs `at` to be less than the size.
    if (at >= text.size() || message.find("unexpected end of input") != std::string::npos)
        return QStringLiteral("the text ends before the JSON is complete: a value, a closing "
                              "'}' or ']' is missing (was the file cut short?)");
    const char c = text[at];
    const char before = previous_visible(text, at);
    // The parser's message is consulted before the character, which alone would not show these two
    // faults.
    if (message.find("UTF-8") != std::string::npos)
        return QStringLiteral("byte 0x%1 is not UTF-8; save the file as UTF-8")
            .arg(QString::number(uchar(c), 16).toUpper().rightJustified(2, QChar('0')));
    if (message.find("control character") != std::string::npos)
        return QStringLiteral("a line break or other control character inside a text; keep each "
                              "text on one line");
    if (c == '\'')
        return QStringLiteral("a single quote: JSON puts keys and texts in double quotes (\")");
    // Tested before the general case for ',' further down, which would otherwise claim it: in
    // [1,2,] the parser stops at ']' with ',' before it.
    if ((c == '}' || c == ']') && before == ',')
        return QStringLiteral("a comma before the closing '%1'; remove it").arg(QLatin1Char(c));
    // A value or key begins right after something that has ended, as at the second '{' in [{} {}].
    if ((c == '"' || c == '{' || c == '[') &&
        (before == '}' || before == ']' || before == '"' || QChar::isDigit(uchar(before))))
        return QStringLiteral("a comma is missing before '%1'").arg(QLatin1Char(c));
    // In {1: 2} this names the '1', which follows '{' where a quoted key belongs.
    if (before == '{' || before == ',')
        return QStringLiteral("'%1' where a key in double quotes should begin").arg(QLatin1Char(c));
    return QStringLiteral("'%1' is not what JSON allows here").arg(QLatin1Char(c));
}

} // namespace

QString json_syntax_fault(const QByteArray& text) {
    try {
        // The parsed value is not used; parse() reports a fault by throwing, so getting past it
        // means the text is valid.
        [[maybe_unused]] const auto parsed =
            nlohmann::ordered_json::parse(text.constBegin(), text.constEnd());
        return {};
    } catch (const nlohmann::json::parse_error& e) {
        // e.byte counts from 1 and names the character the parser stopped at.
        const qsizetype at = qsizetype(e.byte) - 1;
        const qsizetype clamped = std::clamp<qsizetype>(at, 0, text.size());
        return QStringLiteral("%1: %2").arg(where(text, clamped), what_at(text, at, e.what()));
    }
}

} // namespace tolvar
