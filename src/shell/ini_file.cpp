/*
 * Parses, edits and writes INI text held as ordered sections of ordered key and value pairs.
 * Reading is strict: the first line that breaks the form ends the parse with an error and no
 * document. Writing serializes the whole document and replaces the file in one step, by a platform
 * call on Windows and elsewhere by a temporary file, a rename and a sync of the folder. Values are
 * not checked on the way out, so ini_value_round_trips has to be asked before a value is stored.
 */
#include "shell/ini_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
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

} // namespace

std::optional<IniDocument> IniDocument::parse(const QByteArray& utf8, QString* error) {
    // Tested on the raw bytes, because the decoder would drop the mark silently.
    if (utf8.startsWith("\xEF\xBB\xBF")) {
        fail(error, 1, QStringLiteral("byte-order mark"));
        return std::nullopt;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding happens when the result is converted to a QString, so hasError() must be asked
    // after this line. Being stateless, the decoder also counts a sequence cut off at the end as
    // an error.
    const QString text = decoder.decode(utf8);
    if (decoder.hasError()) {
        fail(error, 0, QStringLiteral("not valid UTF-8 text"));
        return std::nullopt;
    }

    IniDocument doc;
    // Points into the vector of sections. Adding a section may move them all, so the pointer is
    // taken afresh after each addition.
    IniSection* current = nullptr;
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
                fail(error, line_no, QStringLiteral("malformed section header"));
                return std::nullopt;
            }
            // The name is not trimmed inside the brackets: "[ a ]" gives " a ", which differs from
            // "a".
            const QString name = trimmed.mid(1, trimmed.size() - 2);
            if (has_control_character(name)) {
                fail(error, line_no, QStringLiteral("control character in a section name"));
                return std::nullopt;
            }
            if (doc.section(name)) {
                fail(error, line_no, QStringLiteral("section '%1' appears twice").arg(name));
                return std::nullopt;
            }
            doc.sections_.emplace_back(name);
            current = &doc.sections_.back();
            continue;
        }
        if (!current) {
            fail(error, line_no, QStringLiteral("key outside any section"));
            return std::nullopt;
        }
        const qsizetype eq = trimmed.indexOf('=');
        const qsizetype colon = trimmed.indexOf(':');
        // The earlier separator wins. In "port: a=b" the colon is at 4 and the equals sign at 7,
        // so the key is "port" and the value "a=b".
        qsizetype split = eq < 0 ? colon : (colon < 0 ? eq : std::min(eq, colon));
        const QString key = split < 0 ? QString() : trimmed.left(split).trimmed().toLower();
        // A line such as "= 5" splits at 0 and leaves an empty key, so it is refused. An empty
        // value, as in "port =", is accepted.
        if (split < 0 || key.isEmpty()) {
            fail(error, line_no, QStringLiteral("not a key line"));
            return std::nullopt;
        }
        const QString value = trimmed.mid(split + 1).trimmed();
        if (has_control_character(key) || has_control_character(value)) {
            fail(error, line_no, QStringLiteral("control character in a key or value"));
            return std::nullopt;
        }
        // Checked here because set() would silently overwrite the first value. The key is already
        // folded, so "Port" and "port" count as the same key.
        if (current->contains(key)) {
            fail(error, line_no, QStringLiteral("key '%1' appears twice").arg(key));
            return std::nullopt;
        }
        current->set(key, value);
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
