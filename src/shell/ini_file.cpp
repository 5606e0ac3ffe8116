#include "shell/ini_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>

#if defined(Q_OS_WIN)
#include "shell/windows/replace_file.h"

#include <string>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace tolvar {

std::optional<QString> IniSection::value(const QString& key) const {
    // Keys are stored in lower case, so folding the requested key is enough to make the lookup
    // ignore case.
    const QString k = key.toLower();
    for (const auto& [name, value] : entries_)
        if (name == k)
            return value;
    return std::nullopt;
}

// An existing key keeps its position, so changing a value does not reorder the written file.
void IniSection::set(const QString& key, const QString& value) {
    const QString k = key.toLower();
    for (auto& entry : entries_) {
        if (entry.first == k) {
            entry.second = value;
            return;
        }
    }
    entries_.emplace_back(k, value);
}

namespace {

bool fail(QString* error, int line, const QString& why) {
    if (error)
        *error = QStringLiteral("line %1: %2").arg(line).arg(why);
    return false;
}

bool is_comment_or_blank(const QString& trimmed) {
    return trimmed.isEmpty() || trimmed.startsWith('#') || trimmed.startsWith(';');
}

// U+0000..U+001F: the stored value of a setting never holds one.
bool has_control_character(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x20; });
}

// The length of the UTF-8 sequence at `at`, or 0 when it is none: a stray continuation
// byte, a sequence cut short, an overlong form, a surrogate, or beyond U+10FFFF.
int utf8_sequence(const QByteArray& bytes, qsizetype at) {
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || lead == 0xC0 || lead == 0xC1 || at + length > bytes.size())
        return 0;
    for (int i = 1; i < length; ++i)
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
    const unsigned char second = byte(at + 1);
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
        (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
        return 0;
    return length;
}

// Where the bytes stop being UTF-8: the offset of the first byte that is not, or -1.
qsizetype first_bad_utf8(const QByteArray& bytes) {
    for (qsizetype at = 0; at < bytes.size();) {
        const int length = utf8_sequence(bytes, at);
        if (length == 0)
            return at;
        at += length;
    }
    return -1;
}

bool fail_not_utf8(QString* error, const QByteArray& bytes, qsizetype at) {
    const int line = int(bytes.left(at).count('\n')) + 1;
    return fail(error, line,
                QStringLiteral("byte 0x%1 is not UTF-8 (the file is in another encoding, such "
                               "as Shift JIS or Windows-1252); save it as UTF-8")
                    .arg(QString::number(static_cast<unsigned char>(bytes[at]), 16)
                             .toUpper()
                             .rightJustified(2, QChar('0'))));
}

// A line as a refusal quotes it: at most 40 characters.
QString quoted(const QString& line) {
    return '"' + (line.size() > 40 ? line.left(40) + QStringLiteral("...") : line) + '"';
}

} // namespace

std::optional<IniDocument> IniDocument::parse(const QByteArray& utf8, QString* error) {
    if (utf8.startsWith("\xEF\xBB\xBF")) {
        fail(error, 1,
             QStringLiteral("the file starts with a byte order mark (as Notepad saves UTF-8); "
                            "save it as UTF-8 without a byte order mark"));
        return std::nullopt;
    }
    if (const qsizetype bad = first_bad_utf8(utf8); bad >= 0) {
        fail_not_utf8(error, utf8, bad);
        return std::nullopt;
    }
    const QString text = QString::fromUtf8(utf8);

    IniDocument doc;
    IniSection* current = nullptr;
    QHash<QString, int> section_lines; // where each section and key first appeared
    QHash<QString, int> key_lines;
    const QStringList lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        QString raw = lines[i];
        if (raw.endsWith('\r'))
            raw.chop(1);
        const QString trimmed = raw.trimmed();
        const int line_no = i + 1;
        if (is_comment_or_blank(trimmed))
            continue;
        if (trimmed.startsWith('[')) {
            if (!trimmed.endsWith(']')) {
                fail(error, line_no,
                     QStringLiteral("the section header %1 has no closing \"]\"")
                         .arg(quoted(trimmed)));
                return std::nullopt;
            }
            const QString name = trimmed.mid(1, trimmed.size() - 2);
            if (has_control_character(name)) {
                fail(error, line_no,
                     QStringLiteral("control character in a section name; remove it"));
                return std::nullopt;
            }
            if (doc.section(name)) {
                fail(error, line_no,
                     QStringLiteral("section [%1] appears twice (first on line %2); keep one and "
                                    "put its keys together")
                         .arg(name)
                         .arg(section_lines.value(name)));
                return std::nullopt;
            }
            doc.sections_.emplace_back(name);
            current = &doc.sections_.back();
            section_lines.insert(name, line_no);
            key_lines.clear();
            continue;
        }
        if (!current) {
            fail(error, line_no,
                 QStringLiteral("key outside any section: %1 comes before the first [section] "
                                "header; put it under its section")
                     .arg(quoted(trimmed)));
            return std::nullopt;
        }
        const qsizetype eq = trimmed.indexOf('=');
        const qsizetype colon = trimmed.indexOf(':');
        qsizetype split = eq < 0 ? colon : (colon < 0 ? eq : std::min(eq, colon));
        const QString key = split < 0 ? QString() : trimmed.left(split).trimmed().toLower();
        if (split < 0 || key.isEmpty()) {
            fail(error, line_no,
                 QStringLiteral("not a key line: %1 is neither \"key = value\", a [section] "
                                "header nor a comment (# or ;)")
                     .arg(quoted(trimmed)));
            return std::nullopt;
        }
        const QString value = trimmed.mid(split + 1).trimmed();
        if (has_control_character(key) || has_control_character(value)) {
            fail(error, line_no,
                 QStringLiteral("control character (a tab, a lone carriage return, ...) in a key "
                                "or value; remove it"));
            return std::nullopt;
        }
        if (current->contains(key)) {
            fail(error, line_no,
                 QStringLiteral("key '%1' appears twice in [%2] (first on line %3); keep one")
                     .arg(key, current->name())
                     .arg(key_lines.value(key)));
            return std::nullopt;
        }
        current->set(key, value);
        key_lines.insert(key, line_no);
    }
    return doc;
}

// The pointer leads into the vector and may dangle once ensure_section adds another section.
const IniSection* IniDocument::section(const QString& name) const {
    for (const auto& s : sections_)
        if (s.name() == name)
            return &s;
    return nullptr;
}

IniSection& IniDocument::ensure_section(const QString& name) {
    for (auto& s : sections_)
        if (s.name() == name)
            return s;
    sections_.emplace_back(name);
    // This reference has the same limit: it holds until a further section is added.
    return sections_.back();
}

// A section "a" with port 5 becomes "[a]", "port = 5" and a blank line.
QByteArray IniDocument::serialize() const {
    QString out;
    for (const auto& s : sections_) {
        out += '[' + s.name() + "]\n";
        for (const auto& [key, value] : s.entries())
            out += key + " = " + value + '\n';
        out += '\n';
    }
    return out.toUtf8();
}

// "a b" and the empty text pass; " a" fails because the reader would trim it, and a tab between
// two letters fails as a control character.
bool ini_value_round_trips(const QString& value) {
    return !has_control_character(value) && value.trimmed() == value;
}

IniReadResult read_ini_file(const QString& path) {
    IniReadResult result;
    QFile file(path);
    if (!file.exists()) {
        // An empty document without an error lets callers treat a first start like a file with no
        // settings. A file that exists but cannot be read gives an error and no document.
        result.document = IniDocument();
        return result;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return result;
    }
    QString why;
    result.document = IniDocument::parse(file.readAll(), &why);
    if (!result.document)
        result.error = QStringLiteral("%1: %2").arg(path, why);
    return result;
}

namespace {

bool failed_write(QString* error, const QString& path, const QString& why) {
    if (error)
        *error = QStringLiteral("%1: %2").arg(path, why);
    return false;
}

#if defined(Q_OS_WIN)

// The new content goes to a file beside the old one, which then replaces it with
// write-through: the call returns once the rename is on the disk.
bool replace_file(const QString& path, const QByteArray& bytes, QString* error) {
    std::wstring why;
    if (windows::replace_file_durably(QDir::toNativeSeparators(path).toStdWString(),
                                      bytes.toStdString(), &why))
        return true;
    return failed_write(error, path, QString::fromStdWString(why));
}

#else

// The rename lives in the folder: until the folder itself is synced, a power loss can
// bring the old file back.
bool sync_folder(const QString& folder, QString* why) {
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        *why = qt_error_string(errno);
        return false;
    }
    // A file system that cannot sync a folder (EINVAL) has nothing more to write.
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    // The error text is fetched before close(), which may change errno.
    if (!synced)
        *why = qt_error_string(errno);
    ::close(fd);
    return synced;
}

bool replace_file(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failed_write(error, path, file.errorString());
    // QSaveFile remembers a failed write and then refuses to commit, so testing commit() covers
    // both steps. Until the commit succeeds, the old file stays in place.
    file.write(bytes);
    if (!file.commit())
        return failed_write(error, path, file.errorString());
    QString why;
    if (!sync_folder(QFileInfo(path).absolutePath(), &why))
        return failed_write(error, path, QStringLiteral("the folder was not synced: ") + why);
    return true;
}

#endif

} // namespace

bool write_ini_file(const QString& path, const IniDocument& document, QString* error) {
    return replace_file(path, document.serialize(), error);
}

} // namespace tolvar
