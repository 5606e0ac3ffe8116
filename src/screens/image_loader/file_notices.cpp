#include "screens/image_loader/file_notices.h"

#include "screens/image_loader/message_line.h"
#include "screens/image_loader/popup_slot.h"
#include "shell/texts.h"

namespace tolvar {

FileNotices::FileNotices(PopupSlot* popups, MessageLine* line, QObject* parent)
    : QObject(parent)
    , popups_(popups)
    , line_(line)
    , language_(default_language()) {
    // A notice asked for while another message held the slot, or dropped because one took
    // it first, is tried again whenever the slot is free.
    connect(popups_, &PopupSlot::popup_changed, this, [this] {
        if (!popups_->popup_open())
            show_next();
    });
    connect(popups_, &PopupSlot::popup_opened, this, [this](const QString& message) {
        if (!waiting_.isEmpty() && waiting_.first() == message)
            waiting_.removeFirst();
    });
}

void FileNotices::refused(const QString& file, const QString& why) {
    tell(file + QLatin1Char('\n') + why,
         station_text(QStringLiteral("file_refused"), language_).arg(file, why));
}

void FileNotices::faulty_plc_settings(const QString& why) {
    tell(why, station_text(QStringLiteral("plc_ini_faulty"), language_).arg(why));
}

// `said` tells one notice from another whatever the language. Told again (a start request
// reads plc.ini again), it goes into the message line only.
void FileNotices::tell(const QString& said, const QString& text) {
    line_->keep(text);
    if (told_.contains(said))
        return;
    told_.insert(said);
    waiting_.append(text);
    show_next();
}

void FileNotices::show_next() {
    if (!waiting_.isEmpty() && !popups_->popup_open())
        popups_->show_notice(waiting_.first());
}

} // namespace tolvar
