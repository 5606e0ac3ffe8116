#include "screens/image_loader/settings_room.h"

#include "app/tolvar.h"
#include "screens/image_loader/popup_slot.h"
#include "shell/diagnostics.h"
#include "shell/texts.h"
#include "shell/view_guard.h"

#include <QTimer>

namespace tolvar {
namespace {

const QString img_target = QStringLiteral("img");
const QString product_target = QStringLiteral("product");

// The catalogue is read again from the saved workbook this long after SAVE.
constexpr int catalogue_reload_ms = 200;

} // namespace

SettingsRoom::SettingsRoom(Tolvar* app, PopupSlot* popups, Hooks hooks, QObject* parent)
    : QObject(parent)
    , app_(app)
    , popups_(popups)
    , hooks_(std::move(hooks))
    , chooser_([this](const QString& target) {
        emit chooser_requested(target, target == img_target);
    }) {}

QStringList SettingsRoom::languages() const {
    return language_names();
}

// The fields' texts are properties the view writes: nothing here can fail.
void SettingsRoom::set_img_field(const QString& text) {
    if (img_field_ == text)
        return;
    img_field_ = text;
    emit fields_changed();
}

void SettingsRoom::set_product_field(const QString& text) {
    if (product_field_ == text)
        return;
    product_field_ = text;
    emit fields_changed();
}

// ---- the settings dialog ----------------------------------------------------------------

void SettingsRoom::open_settings_dialog() {
    for_view([this] {
        // A dialog still open is dropped, so that the view builds the new one afresh.
        if (dialog_open_) {
            dialog_open_ = false;
            emit dialog_changed();
        }
        img_field_ = app_->img_directory().value_or(QString());
        product_field_ = app_->product_file_path().value_or(QString());
        img_hint_ = app_->get_lang(QStringLiteral("setting_dir_hint_text"));
        product_hint_ = app_->get_lang(QStringLiteral("enter_product_file_path"));
        qr_type_ = app_->qr_type();
        caption_ = station_text(QStringLiteral("maker_caption"), app_->lang());
        dialog_open_ = true;
        emit fields_changed();
        emit dialog_changed();
    });
}

void SettingsRoom::cancel_settings_dialog() {
    for_view([this] { close_dialog(); });
}

void SettingsRoom::close_dialog() {
    if (!dialog_open_)
        return;
    dialog_open_ = false;
    emit dialog_changed();
    hooks_.focus_entry();
}

void SettingsRoom::update_settings(const QVariantMap& cfg, bool close) {
    for_view([&] {
        const QString img_directory = cfg.value(QStringLiteral("img_directory")).toString();
        const QString product_file_path = cfg.value(QStringLiteral("product_file_path")).toString();
        QTimer::singleShot(catalogue_reload_ms, this, [this] { app_->get_list_products(); });
        const QString failure = save_config(img_directory, product_file_path);
        if (close)
            close_dialog();
        // A file that could not be written is said so, not reported as a success.
        if (failure.isEmpty())
            popups_->show_popup(QStringLiteral("Updated successfully!"));
        else
            popups_->show_error(
                station_text(QStringLiteral("settings_store_failed"), app_->lang()).arg(failure));
    });
}

// set_config puts each value into memory before it writes the file, so both paths hold
// from here on even when the file cannot be written.
QString SettingsRoom::save_config(const QString& img_directory, const QString& product_file_path) {
    QStringList failures;
    QString why;
    if (!app_->set_config(QStringLiteral("img_directory"), img_directory, &why))
        failures << why;
    if (!app_->set_config(QStringLiteral("product_file_path"), product_file_path, &why))
        failures << why;
    failures.removeDuplicates(); // a missing folder fails both writes alike
    return failures.join(QStringLiteral("; "));
}

// ---- Browse and the QR type -------------------------------------------------------------

void SettingsRoom::set_path(const QString& target) {
    for_view([&] {
        if (dialog_open_) {
            chooser_open_ = true; // before the chooser, which may answer at once
            chooser_(target);
        }
    });
}

void SettingsRoom::close_chooser() {
    if (chooser_open_)
        emit chooser_close_requested();
}

void SettingsRoom::chooser_answered(const QString& target, const QUrl& chosen) {
    for_view([&] {
        chooser_open_ = false;
        if (!dialog_open_ || chosen.isEmpty())
            return; // cancelled, or the dialog is gone: nothing changes
        const QString path = chosen.isLocalFile() ? chosen.toLocalFile() : chosen.toString();
        if (target == img_target)
            set_img_field(path);
        else
            set_product_field(path);
        emit focus_field_requested(target == img_target ? img_target : product_target);
    });
}

void SettingsRoom::set_qr_type(const QString& val) {
    for_view([&] {
        if (val == QLatin1String("program") || val == QLatin1String("name"))
            app_->set_config(QStringLiteral("qr_type"), val);
    });
}

// ---- the language menu ------------------------------------------------------------------

void SettingsRoom::open_menu(QQuickItem* instance) {
    for_view([&] {
        if (!menu_built_) {
            menu_built_ = true;
            menu_anchor_ = instance;
        }
        menu_open_ = true;
        emit menu_changed();
    });
}

void SettingsRoom::menu_closed() {
    for_view([this] { close_menu(); });
}

void SettingsRoom::close_menu() {
    if (!menu_open_)
        return;
    menu_open_ = false;
    emit menu_changed();
    hooks_.focus_entry();
}

void SettingsRoom::set_language(const QString& language) {
    for_view([&] {
        // Every text lookup needs one of the table's languages.
        if (!has_language(language)) {
            diag(QStringLiteral("No language '%1'; keeping '%2'").arg(language, app_->lang()));
            return;
        }
        app_->set_lang(language);
        app_->set_config(QStringLiteral("language"), language);
        close_menu();
        hooks_.update_language();
    });
}

} // namespace tolvar
