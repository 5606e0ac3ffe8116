/*
 * Runs the add, remove and eye buttons for checkpoint marks and the one dialog, shared by saving
 * and removing, that asks for a checkpoint number. The PopupSlot holds whether the dialog is open;
 * this room keeps its kind and whether it was answered, and forgets both when the slot reports it
 * closed. A confirmed number is checked and handed to the current image, which is asked for
 * through a hook each time. The last methods turn outcomes and file failures into messages and
 * diagnostics. The buttons do nothing until an image has been bound.
 */
#include "screens/image_loader/mark_tools.h"

#include "app/tolvar.h"
#include "screens/image_loader/popup_slot.h"
#include "shell/diagnostics.h"
#include "shell/station_constants.h"
#include "shell/texts.h"
#include "shell/view_guard.h"

#include <QTimer>

namespace tolvar {
namespace {

constexpr int first_checkpoint = 1;
constexpr int last_checkpoint = checkpoint_count;
constexpr int save_focus_delay_ms = 200;
constexpr int remove_focus_delay_ms = 100;

// A checkpoint number as typed: one or more decimal digits and nothing else.
bool digits_only(const QString& text) {
    // The loop would let an empty text through. Signs, spaces and digits of other scripts fail
    // below, so "+5" and " 5" are refused before any conversion.
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

} // namespace

MarkTools::MarkTools(Tolvar* app, PopupSlot* popups, MarksStore* marks, Hooks hooks,
                     QObject* parent)
    : QObject(parent)
    , app_(app)
    , popups_(popups)
    , marks_(marks)
    , hooks_(std::move(hooks)) {
    connect(popups_, &PopupSlot::dialog_changed, this, [this] {
        // Every way of closing ends here, so the next dialog starts without the kind or the answer
        // of the last one.
        if (!popups_->dialog_open()) {
            dialog_ = Dialog::none;
            answered_ = false;
        }
        emit dialog_changed();
    });
    // A change of the marks can change dialog_notice() while the typed text stays the same, so the
    // text's signal is sent for it too.
    connect(marks_, &MarksStore::changed, this, &MarkTools::dialog_text_changed);
    // Asked after the operator screen's own handler, which leaves Enter alone while a
    // dialog is open.
    app_->register_key_handler(this, [this](const KeyPress& press) { return on_key_down(press); });
    init_drawing_tool();
}

QString MarkTools::text(const char* key) const {
    return station_text(QString::fromLatin1(key), app_->lang());
}

// Enter takes the dialog's action with the number typed, as its button does.
bool MarkTools::on_key_down(const KeyPress& press) {
    // dialog_shown() is false once the dialog is answered, so a repeated Enter is not claimed here
    // and confirms nothing twice.
    if (press.key != key_enter || press.ctrl() || !dialog_shown())
        return false;
    confirm_dialog(dialog_text_);
    return true;
}

// The column itself is the view's (DrawingTools.qml); it binds to this room.
void MarkTools::init_drawing_tool() {
    diag(QStringLiteral("Drawing tool layout initialized"));
}

void MarkTools::bind_drawing_tool_events(ZoomableImage* image) {
    // The add button now works on this image; bound_ is set by the first image and stays set for
    // those that follow.
    add_target_ = image;
    // An adding begun on an earlier image keeps the button disabled until this image's
    // next cancel.
    if (!add_enabled_)
        image->set_ins(add_button());
    if (!bound_) {
        bound_ = true;
        emit bound_changed();
    }
    diag(QStringLiteral("Drawing tool events bound for ZoomableImage"));
}

ZoomableImage* MarkTools::current_image() const {
    return hooks_.current_image ? hooks_.current_image() : nullptr;
}

void MarkTools::set_add_enabled(bool enabled) {
    // Signals only a real change, so an image may report the same state repeatedly.
    if (add_enabled_ == enabled)
        return;
    add_enabled_ = enabled;
    emit add_enabled_changed();
}

ZoomableImage::ButtonSwitch MarkTools::add_button() {
    // The switch captures this room without tracking its life, so the room has to outlive every
    // image that holds one.
    return [this](bool enabled) { set_add_enabled(enabled); };
}

// ---- the buttons ------------------------------------------------------------------------------

void MarkTools::add_pressed() {
    for_view([this] {
        if (bound_ && add_target_)
            add_target_->start_adding_point(add_button());
    });
}

void MarkTools::remove_pressed() {
    for_view([this] {
        if (bound_)
            show_remove_point_popup();
    });
}

void MarkTools::eye_pressed() {
    for_view([this] {
        if (bound_)
            eye_toggle();
    });
}

// Hiding works by drawing nothing: the fresh image of the lookup gets its marks only while
// the eye is open.
void MarkTools::eye_toggle() {
    // Flipped before the lookup is asked for, because the lookup's new image is drawn by the new
    // state.
    eye_open_ = !eye_open_;
    emit eye_changed();
    if (hooks_.load_image)
        hooks_.load_image();
}

// ---- the dialogs ------------------------------------------------------------------------------

void MarkTools::open_checkpoint_dialog(Dialog kind, const QString& title_key, int focus_delay_ms) {
    // Kind, texts and the cleared answer are set before open_dialog(), so whatever reacts to the
    // slot's signal already sees the new dialog and not the last one's number.
    dialog_ = kind;
    answered_ = false;
    dialog_title_ = app_->get_lang(title_key);
    dialog_hint_ = app_->get_lang(QStringLiteral("enter_cp_number"));
    dialog_text_.clear();
    emit dialog_text_changed();
    popups_->open_dialog();
    emit dialog_changed();
    // The field is asked to take the focus only after the delay, 200 ms for saving and 100 ms for
    // removing. With this room as context the timer is dropped if the room is destroyed first.
    QTimer::singleShot(focus_delay_ms, this, [this] { emit focus_field_requested(); });
}

void MarkTools::show_add_checkpoint_popup() {
    open_checkpoint_dialog(Dialog::save, QStringLiteral("save_checkpoint"), save_focus_delay_ms);
}

void MarkTools::show_remove_point_popup() {
    ZoomableImage* image = current_image();
    if (!image) {
        popups_->show_popup(QStringLiteral("No image loaded!"));
        return;
    }
    // The marks as last read: the removal itself reads the file again.
    if (const auto& failure = marks_->snapshot().failure) {
        marks_refused(*failure, MarksChange::remove);
        return;
    }
    if (!marks_->product(image->product_id())) {
        popups_->show_popup(
            QStringLiteral("No saved data found for product %1!").arg(image->product_id()));
        return;
    }
    open_checkpoint_dialog(Dialog::remove, QStringLiteral("remove_checkpoint"),
                           remove_focus_delay_ms);
}

bool MarkTools::valid_number_text(const QString& text) {
    if (digits_only(text))
        return true;
    popups_->show_popup(QStringLiteral("Please enter a valid checkpoint number!"));
    return false;
}

void MarkTools::save_with_checkpoint(const QString& text) {
    // The dialog closes before the number is checked, so a wrong number ends it: the message takes
    // its place and the operator has to begin again.
    popups_->dismiss_dialog();
    if (!valid_number_text(text))
        return;
    bool ok = false;
    const qulonglong number = text.toULongLong(&ok); // too many digits: not ok, out of range
    // With the number parsed, "0" fails the lower limit and "21" the sentence's upper one. That
    // sentence holds its limits as plain text, so a change of checkpoint_count has to be made
    // there too.
    if (!ok || number < first_checkpoint || number > last_checkpoint) {
        popups_->show_popup(QStringLiteral("Checkpoint number must be between 1 and 20!"));
        return;
    }
    // The number goes out in its plain form: "007" is saved as "7", the form dialog_notice() looks
    // up.
    if (ZoomableImage* image = current_image())
        image->save_drawings(QString::number(number));
    // The lookup comes after the save, so that the picture it shows can include the new mark.
    emit container_opaque_requested();
    if (hooks_.load_image)
        hooks_.load_image();
}

void MarkTools::remove_points_with_checkpoint(const QString& text) {
    popups_->dismiss_dialog();
    if (!valid_number_text(text))
        return;
    if (ZoomableImage* image = current_image())
        image->remove_points_by_checkpoint(text);
}

void MarkTools::confirm_dialog(const QString& text) {
    // The text is captured by reference, so the body has to finish before for_view() returns.
    for_view([this, &text] {
        if (!dialog_shown())
            return;
        // Set before anything else runs: closing the dialog can bring the view back through
        // dialog_closed_by_view(), and the answer keeps that from counting as a cancel.
        answered_ = true;
        emit dialog_changed();
        // The kind is read before either method dismisses the dialog, since the closing resets it
        // to none.
        if (dialog_ == Dialog::save)
            save_with_checkpoint(text);
        else
            remove_points_with_checkpoint(text);
    });
}

void MarkTools::cancel_dialog() {
    for_view([this] {
        if (!dialog_shown())
            return;
        answered_ = true;
        emit dialog_changed();
        ZoomableImage* image = current_image();
        // A cancelled save goes to the image, whose adding is to be called off, and the slot is
        // not dismissed here. A removal, or a save without an image, has nothing to call off and
        // closes the dialog directly.
        if (dialog_ == Dialog::save && image)
            image->cancel_adding_point();
        else
            popups_->dismiss_dialog();
    });
}

void MarkTools::dialog_closed_by_view() {
    cancel_dialog();
}

void MarkTools::set_dialog_text(const QString& text) {
    // An unchanged text sends no signal, which also ends the round trip when the view writes back
    // the text it has just received.
    if (dialog_text_ == text)
        return;
    dialog_text_ = text;
    emit dialog_text_changed();
}

// Saving a number whose checkpoint has a mark replaces it: said before SAVE.
QString MarkTools::dialog_notice() const {
    if (dialog_ != Dialog::save || !digits_only(dialog_text_))
        return {};
    bool ok = false;
    const qulonglong number = dialog_text_.toULongLong(&ok);
    const ZoomableImage* image = current_image();
    // Numbers that save_with_checkpoint() would refuse get no notice; its own message tells of
    // them after SAVE.
    if (!ok || number < first_checkpoint || number > last_checkpoint || !image)
        return {};
    const ProductMarks* marks = marks_->product(image->product_id());
    // Looked up as it would be saved, so "05" finds the mark stored as "5".
    const QString saved_as = QString::number(number);
    if (!marks || !marks->has_checkpoint(saved_as))
        return {};
    return text("mark_replace_notice").arg(saved_as);
}

bool MarkTools::dialog_shown() const {
    // An answered dialog counts as gone even while the slot still holds it open.
    return popups_->dialog_open() && dialog_ != Dialog::none && !answered_;
}

QString MarkTools::dialog_action() const {
    return dialog_ == Dialog::remove ? QStringLiteral("REMOVE") : QStringLiteral("SAVE");
}

QString MarkTools::dialog_action_color() const {
    return dialog_ == Dialog::remove ? QStringLiteral("red") : QStringLiteral("green");
}

// ---- texts and failures -------------------------------------------------------------------

void MarkTools::marks_refused(const MarksFailure& failure, MarksChange change) {
    const bool unread = failure.kind == MarksFailure::Kind::unreadable;
    const bool saving = change == MarksChange::save;
    // The diagnostics line has fixed English wording, while the popup below uses the operator's
    // language. Both tell the file's failure and what became of the marks.
    diag(QStringLiteral("%1 %2: %3; %4")
             .arg(unread ? QStringLiteral("Cannot read") : QStringLiteral("Cannot write"),
                  failure.path, failure.reason,
                  saving ? QStringLiteral("the mark was not saved")
                         : QStringLiteral("no marks were removed")));
    const QString message = station_text(unread ? QStringLiteral("marks_unreadable")
                                                : QStringLiteral("marks_unwritable"),
                                         app_->lang())
                                .arg(failure.path, failure.reason);
    const QString outcome = station_text(saving ? QStringLiteral("mark_not_saved")
                                                : QStringLiteral("marks_not_removed"),
                                         app_->lang());
    popups_->show_popup(message + ' ' + outcome);
}

void MarkTools::mark_saved(const QString& product, const QString& number, bool replaced) {
    // The hook is called without a test, here and in the methods below, so it has to be set. False
    // asks for no popup: a success needs no answer from the operator.
    hooks_.say(text(replaced ? "mark_saved_replacing" : "mark_saved").arg(number, product), false);
}

void MarkTools::marks_removed(const QString& product, const QString& number) {
    hooks_.say(text("marks_removed").arg(number, product), false);
}

void MarkTools::nothing_to_save(const QString& product, const QString& number) {
    hooks_.say(text("mark_nothing_to_save").arg(number, product), true);
}

void MarkTools::marks_unreadable(const MarksFailure& failure, const FileStamp& stamp) {
    const QString message =
        text("marks_unreadable").arg(failure.path, failure.reason) + ' ' + text("marks_not_shown");
    diag(
        QStringLiteral("Cannot read %1: %2; no marks are shown").arg(failure.path, failure.reason));
    // The stamp stands for one state of the file. The first failure with it asks for a popup;
    // later lookups that meet the same stamp pass false, so the operator is not stopped at each
    // one.
    const bool new_state = unreadable_shown_ != stamp;
    // Said in a popup only when it takes the slot: another message may hold it.
    if (new_state && !popups_->popup_open())
        unreadable_shown_ = stamp;
    hooks_.say(message, new_state);
}

} // namespace tolvar
