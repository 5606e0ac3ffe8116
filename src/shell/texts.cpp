/*
 * Finds texts by position: a language's index in text_languages is also its index in each row's
 * texts, so both must keep the same order. Language names are matched exactly, and an unknown
 * language is reported before the key is looked at.
 */
#include "shell/texts.h"

#include "shell/text_rows.h"

namespace tolvar {
namespace {

// The size is passed because a view need not end in a null character.
QString from_view(std::u8string_view text) {
    return QString::fromUtf8(reinterpret_cast<const char*>(text.data()), qsizetype(text.size()));
}

int language_index(const QString& language) {
    for (std::size_t l = 0; l < language_count; ++l)
        if (language == from_view(text_languages[l]))
            return int(l);
    return -1;
}

} // namespace

QString station_text(const QString& key, const QString& language) {
    const int l = language_index(language);
    if (l < 0)
        throw UnknownText(QStringLiteral("no language '%1' among the station's texts")
                              .arg(language)
                              .toStdString());
    // Rows are scanned in table order, so the first of two equal keys would win.
    for (const auto& r : text_rows)
        if (key == QLatin1String(r.key.data(), qsizetype(r.key.size())))
            return from_view(r.texts[std::size_t(l)]);
    throw UnknownText(QStringLiteral("no text '%1' among the station's texts").arg(key).toStdString());
}

// Index 1 is 日本語; reordering text_languages changes this default.
QString default_language() {
    return from_view(text_languages[1]);
}

QStringList language_names() {
    QStringList names;
    for (const auto language : text_languages)
        names << from_view(language);
    return names;
}

bool has_language(const QString& language) {
    return language_index(language) >= 0;
}

QStringList text_keys() {
    QStringList keys;
    for (const auto& r : text_rows)
        keys << QString::fromLatin1(r.key.data(), qsizetype(r.key.size()));
    return keys;
}

} // namespace tolvar
