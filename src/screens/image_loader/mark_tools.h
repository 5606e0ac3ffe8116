#pragma once
// The mark editing tools: the drawing tool column beside the setup image (add a mark,
// remove a checkpoint's marks, show or hide the marks) and its two checkpoint dialogs, which
// take the operator screen's dialog slot. Until the first marked image exists the buttons
// do nothing; from then on the add button acts on the current marked image only. The
// dialogs end by their buttons, Enter (their action) or Escape (their CANCEL), never by a
// press beside them. Every save and removal is confirmed on the message line. UI thread
// only.
#include "app/key_dispatch.h"
#include "widgets/marks_file.h"
#include "widgets/marks_store.h"
#include "widgets/zoomable_image.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

namespace tolvar {

class PopupSlot;
class Tolvar;

class MarkTools : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the operator screen")
    Q_PROPERTY(bool eye_open READ eye_open NOTIFY eye_changed)
    Q_PROPERTY(QString eye_icon READ eye_icon NOTIFY eye_changed)
    Q_PROPERTY(bool bound READ bound NOTIFY bound_changed)
    Q_PROPERTY(bool add_enabled READ add_enabled NOTIFY add_enabled_changed)
    Q_PROPERTY(bool dialog_shown READ dialog_shown NOTIFY dialog_changed)
    Q_PROPERTY(QString dialog_title READ dialog_title NOTIFY dialog_changed)
    Q_PROPERTY(QString dialog_hint READ dialog_hint NOTIFY dialog_changed)
    Q_PROPERTY(QString dialog_action READ dialog_action NOTIFY dialog_changed)
    Q_PROPERTY(QString dialog_action_color READ dialog_action_color NOTIFY dialog_changed)
    // The number typed in the dialog's field, which the view writes, and what saving it
    // would do beyond a plain save ("Checkpoint 5 has a mark: SAVE replaces it.").
    Q_PROPERTY(
        QString dialog_text READ dialog_text WRITE set_dialog_text NOTIFY dialog_text_changed)
    Q_PROPERTY(QString dialog_notice READ dialog_notice NOTIFY dialog_text_changed)

public:
    // What the tools ask of the operator screen.
    struct Hooks {
        std::function<ZoomableImage*()> current_image; // the current marked image, or none
        std::function<void()> load_image;              // the lookup, without a PLC call
        // A message in a popup when asked for and the slot is free; always on the line.
        std::function<void(const QString& message, bool popup)> say;
    };

    // Builds the column (init_drawing_tool), during the screen's construction. `marks`
    // holds the marks that the images show.
    MarkTools(Tolvar* app, PopupSlot* popups, MarksStore* marks, Hooks hooks,
              QObject* parent = nullptr);

    void init_drawing_tool();
    // Connects the buttons to a new current marked image.
    void bind_drawing_tool_events(ZoomableImage* image);
    void eye_toggle();
    void show_add_checkpoint_popup();
    void save_with_checkpoint(const QString& text);
    void show_remove_point_popup();
    void remove_points_with_checkpoint(const QString& text);
    // A change of the marks file was refused: the operator's message and a diagnostic line.
    void marks_refused(const MarksFailure& failure, MarksChange change);
    // What the marked image reports of the file, on the message line (and in a popup where
    // the operator must know).
    void mark_saved(const QString& product, const QString& number, bool replaced);
    void marks_removed(const QString& product, const QString& number);
    void nothing_to_save(const QString& product, const QString& number);
    // A lookup found the file unreadable: on the message line each time, in a popup once
    // per change of the file.
    void marks_unreadable(const MarksFailure& failure, const FileStamp& stamp);

    // The view: the three buttons, and the open dialog's answer (its text field's text).
    // A dialog closed by a press outside it does what its CANCEL does.
    Q_INVOKABLE void add_pressed();
    Q_INVOKABLE void remove_pressed();
    Q_INVOKABLE void eye_pressed();
    Q_INVOKABLE void confirm_dialog(const QString& text);
    Q_INVOKABLE void cancel_dialog();
    Q_INVOKABLE void dialog_closed_by_view();

    bool eye_open() const { return eye_open_; }
    QString eye_icon() const {
        return eye_open_ ? QStringLiteral("eye") : QStringLiteral("eye-off");
    }
    bool bound() const { return bound_; }
    bool add_enabled() const { return add_enabled_; }
    bool dialog_shown() const;
    QString dialog_title() const { return dialog_title_; }
    QString dialog_hint() const { return dialog_hint_; }
    QString dialog_action() const;
    QString dialog_action_color() const;
    QString dialog_text() const { return dialog_text_; }
    void set_dialog_text(const QString& text);
    QString dialog_notice() const;

signals:
    void eye_changed();
    void bound_changed();
    void add_enabled_changed();
    void dialog_changed();
    void dialog_text_changed();
    // The view gives the dialog's checkpoint field the keyboard focus.
    void focus_field_requested();
    // The view makes the operator screen fully opaque (after a save).
    void container_opaque_requested();

private:
    enum class Dialog { none, save, remove };

    void open_checkpoint_dialog(Dialog kind, const QString& title_key, int focus_delay_ms);
    void set_add_enabled(bool enabled);
    ZoomableImage::ButtonSwitch add_button();
    ZoomableImage* current_image() const;
    bool valid_number_text(const QString& text);
    bool on_key_down(const KeyPress& press);
    QString text(const char* key) const;

    Tolvar* app_;
    PopupSlot* popups_;
    MarksStore* marks_;
    Hooks hooks_;
    QPointer<ZoomableImage> add_target_;
    bool eye_open_ = true;
    bool bound_ = false;
    bool add_enabled_ = true;
    Dialog dialog_ = Dialog::none;
    bool answered_ = false;
    QString dialog_title_;
    QString dialog_hint_;
    QString dialog_text_;
    std::optional<FileStamp> unreadable_shown_; // the file's state last said in a popup
};

} // namespace tolvar
