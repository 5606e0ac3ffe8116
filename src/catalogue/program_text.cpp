#include "catalogue/program_text.h"

#include <QDir>
#include <QFileInfo>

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
