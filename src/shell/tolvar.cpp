/*
 * Keeps the station's settings, language, product list and screens for the view. The constructor
 * queues a first read of the settings and then of the products; on_start reads the settings again
 * and later creates the screens and refreshes the products. A background task reads the product
 * workbook and hands its result back through defer, so the task itself changes neither products_
 * nor the record of the read. Until generate_screen has made the screens, go_to does nothing.
 */
#include "shell/tolvar.h"

#include "screens/image_loader/image_loader_screen.h"
#include "screens/products/product_screen.h"
#include "screens/select_category/select_category_screen.h"
#include "shell/diagnostics.h"
#include "shell/file_locations.h"
#include "shell/fonts.h"
#include "shell/ini_file.h"
#include "shell/language_table.h"
#include "shell/layout_warnings.h"
#include "shell/product_catalogue.h"
#include "shell/thread_priority.h"
#include "shell/version.h"
#include "shell/view_guard.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QTimer>
#include <stdexcept>

namespace tolvar {
namespace {

Tolvar* running_instance = nullptr;

// The station's font becomes the toolkit's default ("Roboto"), so that every text without
// a font of its own is drawn with it (Japanese and Vietnamese included).
void use_as_default_font(const QString& font_file) {
    const QString family = register_font(font_file, QStringLiteral("Roboto"));
    if (!family.isEmpty())
        QGuiApplication::setFont(QFont(family));
}
const QString settings_section = QStringLiteral("Settings");

} // namespace

Tolvar::Tolvar(QObject* parent)
    : QObject(parent)
    , keys_(new KeyDispatch(this)) {
    running_instance = this;
    f_ = resource_path(QStringLiteral("static/noto.ttf"));
    use_as_default_font(f_);
    icon_ = resource_path(QStringLiteral("static/icon.ico"));
    config_file_ = tolvar::config_path(QStringLiteral("config/config.ini"));
    plc_setting_file_ = tolvar::config_path(QStringLiteral("config/plc.ini"));
    // Queued ahead of the product read, which returns at once while product_file_path_ is unset.
    defer(this, [this] { load_config(); });
    defer(this, [this] { get_list_products(); });
    lang_ = LanguageTable::default_language();
}

Tolvar::~Tolvar() {
    // The catalogue read captures this, so the tasks are stopped before any member is torn down.
    tasks_.stop_all();
    if (running_instance == this)
        running_instance = nullptr;
}

Tolvar* Tolvar::instance() {
    return running_instance;
}

Tolvar* Tolvar::create(QQmlEngine*, QJSEngine*) {
    // The engine would otherwise own the object that a singleton factory returns and delete it
    // with itself.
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

// The name must be in the language table, as get_lang throws when it finds no text; load_config
// checks that before it calls.
void Tolvar::set_lang(const QString& language) {
    if (lang_ == language)
        return;
    lang_ = language;
    emit lang_changed();
}

void Tolvar::apply_setting(const QString& key, const QString& value) {
    if (key == QLatin1String("img_directory")) {
        img_directory_ = value;
    } else if (key == QLatin1String("product_file_path")) {
        product_file_path_ = value;
    } else if (key == QLatin1String("qr_type")) {
        qr_type_ = value;
    }
    emit settings_changed();
}

// A setting missing from the file keeps its value in memory, except qr_type, which becomes
// "program". An unreadable file or a missing section ends the load before that default is written.
void Tolvar::load_config() {
    const IniReadResult file = read_ini_file(config_file_);
    if (!file.document) {
        diag(file.error);
        return;
    }
    const IniSection* section = file.document->section(settings_section);
    if (!section)
        return;
    for (const char* key : {"img_directory", "product_file_path"}) {
        if (auto value = section->value(QLatin1String(key)))
            apply_setting(QLatin1String(key), *value);
    }
    if (auto language = section->value(QStringLiteral("language"))) {
        // A name outside the table would leave every text lookup without a language.
        if (LanguageTable::instance().has_language(*language))
            set_lang(*language);
        else
            diag(QStringLiteral("Unknown language '%1' in %2; keeping '%3'")
                     .arg(*language, config_file_, lang_));
    }
    if (auto qr = section->value(QStringLiteral("qr_type")))
        apply_setting(QStringLiteral("qr_type"), *qr);
    else
        set_config(QStringLiteral("qr_type"), QStringLiteral("program"));
}

// False means that the value was not stored; for a key that apply_setting knows it is in use all
// the same. With " a", for example, the setting becomes " a" while the file keeps its old value.
bool Tolvar::set_config(const QString& key, const QString& value, QString* error) {
    const auto failed = [error](const QString& why) {
        diag(why);
        if (error)
            *error = why;
        return false;
    };
    apply_setting(key, value);
    if (!ini_value_round_trips(value))
        return failed(QStringLiteral("Cannot store %1 in %2: the value has line breaks, other "
                                     "control characters or white space at its ends")
                          .arg(key, config_file_));
    // Read afresh, so that the other keys and sections are written back as the file has them now,
    // not as load_config saw them.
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
    auto text = LanguageTable::instance().text(lang_, target);
    if (!text)
        throw std::runtime_error(
            QStringLiteral("no text '%1' in language '%2'").arg(target, lang_).toStdString());
    return *text;
}

// Asks for a read even when the file is unchanged, unlike refresh_products. Requests for the path
// being read are merged: three of them during one read cause a single further read after it.
void Tolvar::get_list_products() {
    if (!product_file_path_ || product_file_path_->isEmpty())
        return;
    if (catalogue_read_ && catalogue_read_->path == *product_file_path_) {
        // The file may have changed since that read opened it.
        catalogue_read_->again = true;
        return;
    }
    start_catalogue_read(*product_file_path_);
}

void Tolvar::refresh_products() {
    if (!product_file_path_ || product_file_path_->isEmpty())
        return;
    if (catalogue_read_ && catalogue_read_->path == *product_file_path_)
        return;
    // The stamp counts only while no read is under way. If A is loaded, B is being read and the
    // path is A again, a new read of A must start: its serial makes the result of B be dropped,
    // which would otherwise replace A's list.
    if (!catalogue_read_ && catalogue_stamp_ && *catalogue_stamp_ == stamp_of(*product_file_path_))
        return;
    get_list_products();
}

Tolvar::WorkbookStamp Tolvar::stamp_of(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return {path};
    return {path, info.size(), info.lastModified().toMSecsSinceEpoch()};
}

void Tolvar::start_catalogue_read(const QString& path) {
    // The serial, not the path, identifies a read: after requests for A, B and A again, with
    // serials 1, 2 and 3, the first result for A is dropped although its path matches.
    const std::uint64_t serial = ++catalogue_serial_;
    catalogue_read_ = CatalogueRead{path, serial};
    tasks_.start([this, path, serial](std::stop_token stop) {
        // The read and its helper threads give way to the window's frames: on two cores
        // they would otherwise slow the first frames and the screens' creation.
        lower_this_thread_priority();
        // Taken before the read: a change while it runs shows at the next request.
        WorkbookStamp stamp = stamp_of(path);
        CatalogueReadResult result = read_product_workbook(path, stop);
        if (stop.stop_requested())
            return;
        // The members change in take_catalogue_read, not in the task; the lambda is mutable so
        // that the result can be moved out of it.
        defer(this, [this, serial, stamp = std::move(stamp), result = std::move(result)]() mutable {
            take_catalogue_read(serial, std::move(stamp), std::move(result));
        });
    });
}

void Tolvar::take_catalogue_read(std::uint64_t serial, WorkbookStamp stamp,
                                 CatalogueReadResult result) {
    if (!catalogue_read_ || catalogue_read_->serial != serial)
        return; // a read of another workbook was requested since
    const bool again = catalogue_read_->again;
    // Cleared before get_list_products below, which would otherwise take this finished read for
    // one under way and only set its flag.
    catalogue_read_.reset();
    if (result.records) {
        catalogue_stamp_ = std::move(stamp);
        replace_products(std::move(*result.records));
    } else {
        // The former list and its stamp stay, so refresh_products still compares the file with the
        // last good read.
        diag(result.error);
    }
    if (again)
        get_list_products();
}

void Tolvar::replace_products(ProductList products) {
    products_ = std::move(products);
    emit products_changed();
}

ProductList Tolvar::get_product_by_line(const QString& line) const {
    ProductList found;
    if (!products_)
        return found;
    for (const ProductRecord& record : *products_)
        if (record.line == line)
            found.append(record);
    return found;
}

// The delays of 200 and 300 ms count from the deferred call. load_config is queued without one, so
// that the refresh works with the path it reads.
void Tolvar::on_start() {
    defer(this, [this] {
        QTimer::singleShot(200, this, [this] { defer(this, [this] { generate_screen(); }); });
        QTimer::singleShot(300, this, [this] { defer(this, [this] { refresh_products(); }); });
        defer(this, [this] { load_config(); });
    });
}

void Tolvar::generate_screen(const QString& screen_name) {
    // A set image_loader_ tells that the screens exist, here and in go_to; a second call makes
    // none and does not change the screen.
    if (image_loader_)
        return;
    image_loader_ = new ImageLoaderScreen(this, QStringLiteral("image_loader"), this);
    select_category_ = new SelectCategoryScreen(this, this);
    products_screen_ = new ProductScreen(this, QStringLiteral("products"), this);
    emit screens_ready_changed();
    go_to(screen_name);
}

// Throws inside for_view, so the failure takes the crash path and the exception does not reach the
// view.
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
        previous_screen_ = current_screen_;
        // A name that matches no screen still becomes the current one, but no on_enter is called.
        // The signal goes out before on_enter.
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

void Tolvar::register_key_handler(QObject* owner, KeyHandler handler) {
    keys_->add(owner, std::move(handler));
}

bool Tolvar::dispatch_key(int key, const QString& codepoint, const QStringList& modifiers) {
    return keys_->dispatch(key, codepoint, modifiers);
}

} // namespace tolvar
