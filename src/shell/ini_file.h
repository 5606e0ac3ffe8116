#pragma once
// The station's INI form, shared by config.ini and plc.ini.
//
// Read: "[name]" headers (name matched exactly), "key = value" or "key: value" lines
// (split at the first '=' or ':', key and value trimmed, key folded to lower case),
// blank lines and whole-line comments starting with '#' or ';'.
// Lines end at LF, or CR LF. Trimming takes white space from both ends (space, and the
// tab, CR, VT and FF control characters among others).
// Refused as unparseable: bytes that are not UTF-8, a byte-order mark, a key line outside
// any section, a line that is neither (values continued on further lines included), an
// empty key, a key twice in one section, a section twice, and a C0 control character
// (U+0000..U+001F: NUL, tab, CR, ESC ...) left in a section name, a key or a trimmed value.
// A refusal says where and what in plain words, and what to do: "line 3: byte 0xE9 is not
// UTF-8 (...); save it as UTF-8".
// Written: each section as its header, one "key = value" line per key in file order, then
// one blank line. Comments are not kept.
#include <QByteArray>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace tolvar {

class IniSection {
public:
    explicit IniSection(QString name)
        : name_(std::move(name)) {}

    const QString& name() const { return name_; }
    std::optional<QString> value(const QString& key) const;
    bool contains(const QString& key) const { return value(key).has_value(); }
    // Replaces the value of an existing key in place, or appends the key.
    void set(const QString& key, const QString& value);
    const std::vector<std::pair<QString, QString>>& entries() const { return entries_; }

private:
    QString name_;
    std::vector<std::pair<QString, QString>> entries_; // keys in lower case, file order
};

class IniDocument {
public:
    // nullopt with `error` set when the text is not of the accepted form.
    static std::optional<IniDocument> parse(const QByteArray& utf8, QString* error = nullptr);

    const IniSection* section(const QString& name) const;
    IniSection& ensure_section(const QString& name);
    const std::vector<IniSection>& sections() const { return sections_; }
    QByteArray serialize() const;

private:
    std::vector<IniSection> sections_;
};

// A value can be stored only if it reads back unchanged: no control characters (line
// breaks among them, which the reader refuses), no white space at either end (the reader
// trims it).
bool ini_value_round_trips(const QString& value);

struct IniReadResult {
    std::optional<IniDocument> document; // an empty document for a missing file
    QString error;                       // set when the file exists but cannot be used
};

// Reads an INI file; a missing file reads as a file without sections.
IniReadResult read_ini_file(const QString& path);

// Replaces the file atomically and makes the replacement durable (the folder is synced);
// false with `error` set on failure (file left as it was, unless only the sync failed).
bool write_ini_file(const QString& path, const IniDocument& document, QString* error);

} // namespace tolvar
