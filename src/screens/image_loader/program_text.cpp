/*
 * Checks operator text with character rules of its own before Qt converts or uses it.
 */
#include "screens/image_loader/program_text.h"

namespace tolvar {

std::optional<long long> parse_whole_number(const QString& text) {
    const QString t = text.trimmed();
    qsizetype i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        ++i;
    if (i == t.size())
        return std::nullopt;
    for (qsizetype j = i; j < t.size(); ++j)
        if (t[j] < '0' || t[j] > '9')
            return std::nullopt;
    // The text now holds digits only, so the conversion can fail just for a value outside the
    // range of long long, which gives nullopt too.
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

} // namespace tolvar
