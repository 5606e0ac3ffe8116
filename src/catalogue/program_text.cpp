/*
 * Normalizes program numbers from a scanner or keyboard and builds file paths that stay inside one
 * folder. The operator's text goes through fold_width first: program_input folds and then trims,
 * and is_scanned_number tests that result for ASCII digits. Paths go from setup_image_path through
 * file_in_folder to is_plain_file_name, and a name refused on the way comes back as nullopt.
 */
#include "catalogue/program_text.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace tolvar {

namespace {
constexpr char16_t full_width_first = 0xFF01; // FULLWIDTH EXCLAMATION MARK
constexpr char16_t full_width_last = 0xFF5E;  // FULLWIDTH TILDE
// One distance serves the whole block: U+FF11 less 0xFEE0 is U+0031, the digit 1.
constexpr char16_t full_width_offset = 0xFF01 - 0x21;
constexpr char16_t ideographic_space = 0x3000;
} // namespace

QString fold_width(const QString& text) {
    QString folded = text;
    for (QChar& c : folded) {
        const char16_t u = c.unicode();
        if (u >= full_width_first && u <= full_width_last)
            c = QChar(char16_t(u - full_width_offset));
        else if (u == ideographic_space)
            c = QLatin1Char(' ');
    }
    return folded;
}

bool is_digit_key(QChar c) {
    // front() needs a non-empty string, which holds because fold_width keeps one character for
    // one.
    const QChar folded = fold_width(QString(c)).front();
    return folded >= QLatin1Char('0') && folded <= QLatin1Char('9');
}

QString program_input(const QString& text) {
    return fold_width(text).trimmed();
}

bool is_scanned_number(const QString& text) {
    const QString number = program_input(text);
    // all_of is true for an empty range, so empty text has to be ruled out first.
    return !number.isEmpty() && std::all_of(number.begin(), number.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
}

std::optional<long long> parse_whole_number(const QString& text) {
    const QString t = text.trimmed();
    qsizetype i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        ++i;
    // Catches both empty text and a sign with nothing after it.
    if (i == t.size())
        return std::nullopt;
    for (qsizetype j = i; j < t.size(); ++j)
        if (t[j] < '0' || t[j] > '9')
            return std::nullopt;
    // Only digits are left after the sign here, so a failure now means the number overflows, as
    // 9223372036854775808 does.
    bool ok = false;
    const long long value = t.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

bool is_plain_file_name(const QString& text) {
    return !text.contains('/') && !text.contains('\\') && !text.contains(QLatin1String("..")) &&
           !text.contains(QChar(0));
}

std::optional<QString> file_in_folder(const QString& folder, const QString& name) {
    if (name.isEmpty() || !is_plain_file_name(name))
        return std::nullopt;
    // Joined by hand: QDir::filePath takes a name that looks absolute as the whole path.
    const QString base = QDir::cleanPath(QDir(folder).absolutePath());
    const QString path = QDir::cleanPath(base + QLatin1Char('/') + name);
    // Catches names that cleanPath changes: "." passes is_plain_file_name, but the cleaned path is
    // then the folder itself.
    if (QFileInfo(path).absolutePath() != base || QFileInfo(path).fileName() != name)
        return std::nullopt;
    return path;
}

const QStringList& setup_image_extensions() {
    static const QStringList extensions = {QStringLiteral(".png"),  QStringLiteral(".PNG"),
                                           QStringLiteral(".jpg"),  QStringLiteral(".JPG"),
                                           QStringLiteral(".jpeg"), QStringLiteral(".JPEG")};
    return extensions;
}

std::optional<QString> setup_image_path(const QString& folder, const QString& program) {
    for (const QString& extension : setup_image_extensions()) {
        auto path = file_in_folder(folder, program + extension);
        if (path && QFileInfo(*path).isFile())
            return path;
    }
    return std::nullopt;
}

} // namespace tolvar
