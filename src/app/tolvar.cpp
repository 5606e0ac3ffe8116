/*
 * Holds the station's shared state (settings, language, catalogue, key handlers, current screen)
 * and offers it to the QML layouts as one object. The constructor finds the files and defers
 * reading the settings and the catalogue; on_start() then reads the settings again and sets timers
 * for making the screens and refreshing the products. Settings reach the members through
 * apply_setting(), whether they come from the file or from set_config(), while the language goes
 * through set_lang(). Until generate_screen() has run, calls that need a screen do nothing.
 */
#include "app/tolvar.h"

#include "catalogue/product_catalogue.h"
#include "screens/image_loader/image_loader_screen.h"
#include "screens/products/product_screen.h"
#include "screens/select_category/select_category_screen.h"
#include "shell/diagnostics.h"
#include "shell/file_locations.h"
#include "shell/fonts.h"
#include "shell/ini_file.h"
#include "shell/layout_warnings.h"
#include "shell/texts.h"
#include "shell/thread_priority.h"
#include "shell/version.h"
#include "shell/view_guard.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QSysInfo>
#include <QTimer>
#include <stdexcept>

namespace tolvar {
namespace {

// Set by the constructor and cleared by the destructor; instance() and create() hand it out
// without owning it.
Tolvar* running_instance = nullptr;

// The station's font becomes the toolkit's default ("Roboto"), so that every text without
// a font of its own is drawn with it (Japanese and Vietnamese included).
void use_as_default_font(const QString& font_file) {
    const QString family = register_font(font_file, QStringLiteral("Roboto"));
    // An empty family means there is no font to use, and the toolkit's default stays.
    if (!family.isEmpty())
        QGuiApplication::setFont(QFont(family));
}
const QString settings_section = QStringLiteral("Settings");

} // namespace

Tolvar::Tolvar(QObject* parent)
    : QObject(parent)
    // Given the runner before it is made; it starts nothing before the first read.
    , catalogue_(new CatalogueStore(tasks_, this))
    , keys_(new KeyDispatch(this)) {
    running_instance = this;
    connect(catalogue_, &CatalogueStore::changed, this, &Tolvar::products_changed);
    connect(catalogue_, &CatalogueStore::read_failed, this,
            [this](const QString& path, const QString& why) {
                // Only the file's name is passed on: a path ending in "lists/products.xlsx" is
                // reported as "products.xlsx".
                refuse_file(QFileInfo(path).fileName(), why);
            });
    f_ = resource_path(QStringLiteral("static/noto.ttf"));
    use_as_default_font(f_);
    icon_ = resource_path(QStringLiteral("static/icon.ico"));
    config_file_ = tolvar::config_path(QStringLiteral("config/config.ini"));
    plc_setting_file_ = tolvar::config_path(QStringLiteral("config/plc.ini"));
    // The settings are queued ahead of the products because get_list_products() takes the path
    // that load_config() stores; the other way round, the first read would be asked for an empty
    // path.
    defer(this, [this] { load_config(); });
    defer(this, [this] { get_list_products(); });
    lang_ = default_language();
}

// The name a station without a `station` setting stores with its runs.
QString Tolvar::default_station_name() {
    return QSysInfo::machineHostName();
}

Tolvar::~Tolvar() {
    // Comes first, while the members and the child objects, the catalogue among them, still exist:
    // QObject deletes its children only after this body and the members are gone.
    tasks_.stop_all();
    // A newer instance may have taken the pointer over; clearing it then would hide a living
    // object.
    if (running_instance == this)
        running_instance = nullptr;
}

Tolvar* Tolvar::instance() {
    return running_instance;
}

Tolvar* Tolvar::create(QQmlEngine*, QJSEngine*) {
    // Without this the QML engine would count the singleton as its own and delete it.
    QQmlEngine::setObjectOwnership(running_instance, QQmlEngine::CppOwnership);
    return running_instance;
}

QString Tolvar::title() const {
    return QStringLiteral("Tolvar_v") + QLatin1String(station_version);
}

QString Tolvar::icon_font() const {
    return resource_path(QStringLiteral("static/materialdesignicons.ttf"));
}

QString Tolvar::config_path(const QString& filename) const {
    return tolvar::config_path(filename);
}

void Tolvar::set_lang(const QString& language) {
    if (lang_ == language)
        return;
    lang_ = language;
    emit lang_changed();
}

void Tolvar::apply_setting(const QString& key, const QString& value) {
    // The language is not among these keys: load_config() checks it against the known languages
    // and calls set_lang() itself.
    if (key == QLatin1String("img_directory")) {
        img_directory_ = value;
    } else if (key == QLatin1String("product_file_path")) {
        product_file_path_ = value;
    } else if (key == QLatin1String("qr_type")) {
        qr_type_ = value;
    } else if (key == QLatin1String("station")) {
        // " L3 " is kept as "L3"; a value of blanks alone gives the machine's host name.
        station_ = value.trimmed().isEmpty() ? default_station_name() : value.trimmed();
    }
    emit settings_changed();
}

void Tolvar::refuse_file(const QString& file, const QString& why) {
    // Kept as well as signalled, so that a refusal raised before anyone is connected can still be
    // found.
    file_refusals_.append({file, why});
    emit file_refused(file, why);
}

void Tolvar::load_config() {
    const IniReadResult file = read_ini_file(config_file_);
    if (!file.document) {
        diag(file.error);
        refuse_file(QStringLiteral("config.ini"), file.error);
        // The settings held so far stay as they are, which matters on the second load, from
        // on_start().
        return;
    }
    const IniSection* section = file.document->section(settings_section);
    if (!section)
        return;
    for (const char* key : {"img_directory", "product_file_path", "station"}) {
        // A key missing from the file is skipped and keeps its present value.
        if (auto value = section->value(QLatin1String(key)))
            apply_setting(QLatin1String(key), *value);
    }
    if (auto language = section->value(QStringLiteral("language"))) {
        // A name outside the table would leave every text lookup without a language.
        if (has_language(*language))
            set_lang(*language);
        else
            diag(QStringLiteral("Unknown language '%1' in %2; keeping '%3'")
                     .arg(*language, config_file_, lang_));
    }
    // A missing qr_type is written back as "program", so a later load finds it in the file. This
    // is the one case where loading also writes.
    if (auto qr = section->value(QStringLiteral("qr_type")))
        apply_setting(QStringLiteral("qr_type"), *qr);
    else
        set_config(QStringLiteral("qr_type"), QStringLiteral("program"));
}

bool Tolvar::set_config(const QString& key, const QString& value, QString* error) {
    const auto failed = [error](const QString& why) {
        diag(why);
        if (error)
            *error = why;
        return false;
    };
    // Applied before it is stored, so the value holds for this run even if the rest fails: a false
    // result speaks of the file, not of the running station.
    apply_setting(key, value);
    if (!ini_value_round_trips(value))
        return failed(QStringLiteral("Cannot store %1 in %2: the value has line breaks, other "
                                     "control characters or white space at its ends")
                          .arg(key, config_file_));
    // Read afresh for each change, so that the other entries are written back as they now stand on
    // disk, not as they were at the start.
    IniReadResult file = read_ini_file(config_file_);
    if (!file.document)
        return failed(file.error);
    file.document->ensure_section(settings_section).set(key, value);
    QString why;
    if (!write_ini_file(config_file_, *file.document, &why))
        return failed(why);
    return true;
}

QString Tolvar::get_lang(const QString& target) const {
    if (target.isEmpty())
        return QString();
    return station_text(target, lang_);
}

void Tolvar::get_list_products() {
    catalogue_->read(product_file_path_.value_or(QString()));
}

void Tolvar::refresh_products() {
    catalogue_->refresh(product_file_path_.value_or(QString()));
}

void Tolvar::on_start() {
    defer(this, [this] {
        // The delays set the order: the settings are read again first, the screens are made after
        // 200 ms, and the products are refreshed 100 ms later, with the path from the settings.
        QTimer::singleShot(200, this, [this] { defer(this, [this] { generate_screen(); }); });
        QTimer::singleShot(300, this, [this] { defer(this, [this] { refresh_products(); }); });
        defer(this, [this] { load_config(); });
    });
}

void Tolvar::generate_screen(const QString& screen_name) {
    // This one pointer stands for all three screens, here and in go_to(). A second call returns
    // without making or changing a screen.
    if (image_loader_)
        return;
    image_loader_ = new ImageLoaderScreen(this, QStringLiteral("image_loader"), this);
    select_category_ = new SelectCategoryScreen(this, this);
    products_screen_ = new ProductScreen(this, QStringLiteral("products"), this);
    // Signalled only when all three screens exist, and before go_to() enters one of them.
    emit screens_ready_changed();
    go_to(screen_name);
}

void Tolvar::layout_failed(const QString& what) {
    for_view([&] {
        const QString why = latest_layout_warnings();
        throw std::runtime_error(
            QStringLiteral("The layout %1 could not be made: %2")
                .arg(what, why.isEmpty() ? QStringLiteral("no reason given") : why)
                .toStdString());
    });
}

void Tolvar::go_to(const QString& screen_name, const QString& direction) {
    for_view([&] {
        if (!image_loader_)
            return; // no screens yet
        // The names change and are signalled before on_enter(), so the entered screen already
        // finds itself current. A name that matches no screen still becomes the current one, but
        // nothing is entered.
        previous_screen_ = current_screen_;
        current_screen_ = screen_name;
        emit current_screen_changed();
        if (screen_name == image_loader_->name())
            image_loader_->on_enter();
        else if (screen_name == select_category_->name())
            select_category_->on_enter();
        else if (screen_name == products_screen_->name())
            products_screen_->on_enter();
        // The fall-out transition has no direction; it is kept for the screens that read it.
        direction_ = direction;
    });
}

void Tolvar::land_scan(const QString& program) {
    if (image_loader_)
        image_loader_->land_scan(program);
}

void Tolvar::register_key_handler(QObject* owner, KeyHandler handler) {
    keys_->add(owner, std::move(handler));
}

bool Tolvar::dispatch_key(int key, const QString& codepoint, const QStringList& modifiers,
                          KeyFocus focus) {
    return keys_->dispatch({key, codepoint, modifiers, focus});
}

} // namespace tolvar

// The properties name the screens, which this file includes: the meta-object code is
// compiled here, where their types are complete.
// NOLINTNEXTLINE(bugprone-suspicious-include): moc's output is meant to be included so.
#include "moc_tolvar.cpp"
