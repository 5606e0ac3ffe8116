#pragma once
// The operator screen's two message places: at most one message popup and one input
// dialog. Every message to the operator goes through here. A message is information, an
// error (something the operator asked for did not happen: it looks like an error and
// stays until the operator acknowledges it) or held (a bit of the machine not yet back at
// rest: it stays until the station releases it).
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tolvar {

class PopupSlot : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the operator screen")
    Q_PROPERTY(bool popup_open READ popup_open NOTIFY popup_changed)
    Q_PROPERTY(QString popup_message READ popup_message NOTIFY popup_changed)
    Q_PROPERTY(bool popup_show_btn READ popup_show_btn NOTIFY popup_changed)
    Q_PROPERTY(bool popup_held READ popup_held NOTIFY popup_changed)
    Q_PROPERTY(bool popup_error READ popup_error NOTIFY popup_changed)
    Q_PROPERTY(bool dialog_open READ dialog_open NOTIFY dialog_changed)

public:
    using QObject::QObject;

    // Any thread; deferred to the UI thread. While a popup is open a further message is
    // dropped: close the open one first (dismiss_popup), as both are carried out in order.
    Q_INVOKABLE void show_popup(const QString& message, bool show_btn = true);
    // Any thread; deferred. As show_popup, with its "OK" button, as an error.
    void show_error(const QString& message);
    // Any thread; deferred. The station closes an information message; an error waits for
    // the operator and a held message for its release.
    Q_INVOKABLE void dismiss_popup();
    // Any thread; deferred. The operator closes the message (its "OK" button, Enter, Escape,
    // a scan): any but a held one.
    Q_INVOKABLE void acknowledge_popup();
    // Any thread; deferred. A message with its OK button that the machine's state changes
    // leave open (dismiss_state_popup): the operator closes it, or a command's message that
    // must take the slot. Dropped, like any message, while a popup is open.
    void show_notice(const QString& message);
    // Any thread; deferred. As dismiss_popup, but a notice stays.
    void dismiss_state_popup();
    Q_INVOKABLE void dismiss_dialog();
    // Any thread; deferred. A message that stays until it is released: neither the monitor,
    // nor the operator, nor a click outside it closes it, and it takes the slot from an
    // ordinary message. A second call replaces its text.
    void hold_popup(const QString& message);
    void release_held_popup();

    // UI thread. The view closed the popup itself (a click outside an information message):
    // emptied at once.
    Q_INVOKABLE void popup_closed_by_view();
    // UI thread. An input dialog takes the dialog slot.
    void open_dialog();

    // UI thread.
    bool popup_open() const { return popup_open_; }
    QString popup_message() const { return popup_message_; }
    bool popup_show_btn() const { return popup_show_btn_; }
    bool popup_held() const { return popup_held_; }
    // A notice of a file the station could not use looks like the error it is.
    bool popup_error() const { return popup_error_ || notice_; }
    bool dialog_open() const { return dialog_open_; }

signals:
    void popup_changed();
    // A message has taken the popup slot (a dropped one does not), or a held one has a new
    // text.
    void popup_opened(const QString& message);
    void dialog_changed();

private:
    void open(const QString& message, bool show_btn, bool error, bool notice);
    // Shows `message` over whatever is open.
    void show(const QString& message, bool show_btn, bool error, bool notice);
    void close();

    bool popup_open_ = false;
    QString popup_message_;
    bool popup_show_btn_ = true;
    bool popup_held_ = false;
    bool popup_error_ = false;
    bool notice_ = false;
    bool dialog_open_ = false;
};

} // namespace tolvar
