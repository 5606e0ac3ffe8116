#pragma once
// The files the station could not use (config.ini, plc.ini, the workbook), told on the
// operator screen: each refusal goes into the message line, and into a notice popup once,
// with the file, the line, the reason and what to do. A notice waits while another message
// holds the popup, and the machine's state changes leave it open. UI thread.
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

namespace tolvar {

class MessageLine;
class PopupSlot;

class FileNotices : public QObject {
    Q_OBJECT

public:
    FileNotices(PopupSlot* popups, MessageLine* line, QObject* parent = nullptr);

    void set_language(const QString& language) { language_ = language; }
    // `file` ("config.ini") could not be used: `why`. Said again with the same words, it goes
    // into the message line, not into a popup again.
    void refused(const QString& file, const QString& why);
    // plc.ini is used, but its settings keep the station from writing to the machine: `why`.
    void faulty_plc_settings(const QString& why);

private:
    void tell(const QString& said, const QString& text);
    void show_next();

    PopupSlot* popups_;
    MessageLine* line_;
    QString language_;
    QSet<QString> told_;
    QStringList waiting_; // notices not shown yet, oldest first
};

} // namespace tolvar
