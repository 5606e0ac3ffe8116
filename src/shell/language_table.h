#pragma once
// The station's screen texts in its three languages, in menu order:
// "English", "日本語", "Tiếng Việt"; each language holds the same 19 text keys.
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace tolvar {

class LanguageTable {
public:
    static const LanguageTable& instance();

    const QStringList& names() const { return names_; }
    const QStringList& keys() const { return keys_; }
    bool has_language(const QString& language) const;
    // The text of `key` in `language`, or nullopt when either is not in the table.
    std::optional<QString> text(const QString& language, const QString& key) const;

    static QString default_language();

private:
    LanguageTable();
    QStringList names_;
    QStringList keys_;
    QMap<QString, QMap<QString, QString>> texts_;
};

} // namespace tolvar
