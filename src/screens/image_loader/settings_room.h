#pragma once
// The settings dialog and the language menu of the operator screen's title bar. The room
// holds what the view shows and does what its controls ask; the dialog (SettingsDialog.qml)
// is built anew at each opening, the menu (LanguageMenu.qml) once, on first use. The dialog
// does not take the screen's dialog slot, so the screen's keys keep their meaning while it
// is open. UI thread only.
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace tolvar {

class PopupSlot;
class Tolvar;

class SettingsRoom : public QObject {
    Q_OBJECT
    // The view's dialog is SettingsDialog (the layout file); this is its room.
    QML_ELEMENT
    QML_UNCREATABLE("part of the operator screen")
    Q_PROPERTY(bool dialog_open READ dialog_open NOTIFY dialog_changed)
    Q_PROPERTY(QString img_field READ img_field WRITE set_img_field NOTIFY fields_changed)
    Q_PROPERTY(
        QString product_field READ product_field WRITE set_product_field NOTIFY fields_changed)
    Q_PROPERTY(QString img_hint READ img_hint NOTIFY dialog_changed)
    Q_PROPERTY(QString product_hint READ product_hint NOTIFY dialog_changed)
    Q_PROPERTY(QString qr_type READ qr_type NOTIFY dialog_changed)
    Q_PROPERTY(QString caption READ caption NOTIFY dialog_changed)
    Q_PROPERTY(QStringList languages READ languages CONSTANT)
    Q_PROPERTY(bool menu_built READ menu_built NOTIFY menu_changed)
    Q_PROPERTY(bool menu_open READ menu_open NOTIFY menu_changed)
    // An Item of the view; held as an object so that the view's type checker can follow it.
    Q_PROPERTY(QObject* menu_anchor READ menu_anchor NOTIFY menu_changed)

public:
    // Asks the operator for a path: "img" wants a folder, any other target a workbook. The
    // answer comes back through chooser_answered, at once or later.
    using PathChooser = std::function<void(const QString& target)>;

    // What the room asks of the screen around it, on the UI thread.
    struct Hooks {
        std::function<void()> update_language; // the screen's texts anew, image box emptied
        std::function<void()> focus_entry;     // the program entry takes the keyboard again
    };

    SettingsRoom(Tolvar* app, PopupSlot* popups, Hooks hooks, QObject* parent = nullptr);

    // The settings dialog: opened afresh from the application's values; CANCEL stores
    // nothing; SAVE runs update_settings with the two fields' texts and closes it. Once it
    // closes, the program entry has the keyboard again, so that the next scan lands there.
    Q_INVOKABLE void open_settings_dialog();
    Q_INVOKABLE void cancel_settings_dialog();
    Q_INVOKABLE void update_settings(const QVariantMap& cfg, bool close = true);

    // Browse: asks the chooser for a path for `target` ("img" or "product").
    Q_INVOKABLE void set_path(const QString& target = QStringLiteral("img"));
    // The chooser's answer; an empty one (cancelled) changes nothing.
    Q_INVOKABLE void chooser_answered(const QString& target, const QUrl& chosen);
    // A chooser asked for and not yet answered; closing it is answering it with nothing.
    bool chooser_open() const { return chooser_open_; }
    void close_chooser();
    // A radio item was released: "program" and "name" are stored at once.
    Q_INVOKABLE void set_qr_type(const QString& val);

    // The language menu, built on first use and anchored at the control that first opened
    // it; menu_closed is the view's report that it closed (a click outside it). Once it
    // closes, the program entry has the keyboard again.
    Q_INVOKABLE void open_menu(QQuickItem* instance);
    Q_INVOKABLE void menu_closed();
    Q_INVOKABLE void set_language(const QString& language);

    // Tests answer the chooser themselves; by default the view's native choosers do.
    void set_chooser(PathChooser chooser) { chooser_ = std::move(chooser); }

    bool dialog_open() const { return dialog_open_; }
    QString img_field() const { return img_field_; }
    void set_img_field(const QString& text);
    QString product_field() const { return product_field_; }
    void set_product_field(const QString& text);
    QString img_hint() const { return img_hint_; }
    QString product_hint() const { return product_hint_; }
    QString qr_type() const { return qr_type_; }
    QString caption() const { return caption_; }
    QStringList languages() const;
    bool menu_built() const { return menu_built_; }
    bool menu_open() const { return menu_open_; }
    QObject* menu_anchor() const { return menu_anchor_; }

signals:
    void dialog_changed();
    void fields_changed();
    void menu_changed();
    // The view's native choosers: a folder chooser when `folder`, else the workbook chooser.
    void chooser_requested(const QString& target, bool folder);
    // The field of `target` takes the keyboard focus.
    void focus_field_requested(const QString& target);
    // The view's open chooser is to close as if cancelled.
    void chooser_close_requested();

private:
    // Stores both paths; returns why a write failed, empty when both were stored.
    QString save_config(const QString& img_directory, const QString& product_file_path);
    void close_dialog();
    void close_menu();

    Tolvar* app_;
    PopupSlot* popups_;
    Hooks hooks_;
    PathChooser chooser_;

    bool dialog_open_ = false;
    bool chooser_open_ = false;
    QString img_field_;
    QString product_field_;
    QString img_hint_;
    QString product_hint_;
    QString qr_type_;
    QString caption_;

    bool menu_built_ = false;
    bool menu_open_ = false;
    QPointer<QQuickItem> menu_anchor_;
};

} // namespace tolvar
