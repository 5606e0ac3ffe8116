#pragma once
// The operator screen: program lookup, setup image and QR code, keys, and the composition
// of its rooms: the popup and dialog slots, the run monitor, the program call and start,
// the settings dialog, the mark tools and the celebration. The view (ImageLoader.qml) binds
// to the properties below and to each room's. Everything here runs on the UI thread unless
// a comment says otherwise.
#include "plc/plc_settings.h"
#include "screens/image_loader/celebration.h"
#include "screens/image_loader/file_notices.h"
#include "screens/image_loader/history_room.h"
#include "screens/image_loader/interlock.h"
#include "screens/image_loader/mark_tools.h"
#include "screens/image_loader/message_line.h"
#include "screens/image_loader/operator_keys.h"
#include "screens/image_loader/plant_room.h"
#include "screens/image_loader/popup_slot.h"
#include "screens/image_loader/program_call.h"
#include "screens/image_loader/run_monitor.h"
#include "screens/image_loader/settings_room.h"
#include "widgets/zoomable_image.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace tolvar {

class Debouncer;
class Tolvar;

class ImageLoaderScreen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application object")
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString image_name READ image_name WRITE set_image_name NOTIFY image_name_changed)
    Q_PROPERTY(QString hint_text READ hint_text NOTIFY texts_changed)
    Q_PROPERTY(QString btn_load_text READ btn_load_text NOTIFY texts_changed)
    Q_PROPERTY(QString toolbar_title READ toolbar_title NOTIFY texts_changed)
    Q_PROPERTY(QString toolbar_font READ toolbar_font NOTIFY texts_changed)
    Q_PROPERTY(QString product_name READ product_name NOTIFY product_name_changed)
    Q_PROPERTY(
        tolvar::ZoomableImage* image_box_content READ image_box_content NOTIFY image_box_changed)
    Q_PROPERTY(QString qr_source READ qr_source NOTIFY qr_box_changed)
    Q_PROPERTY(double image_box_width MEMBER image_box_width_)
    Q_PROPERTY(double image_box_height MEMBER image_box_height_)
    Q_PROPERTY(tolvar::PopupSlot* popups READ popups CONSTANT)
    Q_PROPERTY(tolvar::RunMonitor* run_monitor READ run_monitor CONSTANT)
    Q_PROPERTY(tolvar::ProgramCall* program_call READ program_call CONSTANT)
    Q_PROPERTY(tolvar::SettingsRoom* settings_room READ settings_room CONSTANT)
    Q_PROPERTY(tolvar::MarkTools* mark_tools READ mark_tools CONSTANT)
    Q_PROPERTY(tolvar::Celebration* celebration READ celebration CONSTANT)
    Q_PROPERTY(tolvar::HistoryRoom* run_history READ run_history CONSTANT)
    Q_PROPERTY(tolvar::MessageLine* message_line READ message_line CONSTANT)

public:
    // Starts the status monitor on a background task.
    ImageLoaderScreen(Tolvar* app, const QString& name, QObject* parent = nullptr);
    ~ImageLoaderScreen() override;

    QString name() const { return name_; }
    Tolvar* app() const { return app_; }

    PopupSlot* popups() const { return popups_; }
    RunMonitor* run_monitor() const { return monitor_; }
    ProgramCall* program_call() const { return program_call_; }
    SettingsRoom* settings_room() const { return settings_room_; }
    MarkTools* mark_tools() const { return mark_tools_; }
    MarksStore* marks() const { return marks_; }
    Celebration* celebration() const { return celebration_; }
    HistoryRoom* run_history() const { return run_history_; }
    PlantRoom* plant() const { return plant_; }
    MessageLine* message_line() const { return message_line_; }

    // Entering the screen and its texts.
    Q_INVOKABLE bool on_enter();
    Q_INVOKABLE void update_language();

    // Keys of the whole window (key codes 13 Enter, 27 Escape, 273 Up, 274 Down, digits),
    // by the rules of operator_keys.h.
    bool on_key_down(const KeyPress& press);
    // What is shown now, as those rules see it, with the focus at `focus`.
    KeyScene key_scene(KeyFocus focus) const;
    // The view's entry was edited by the operator: the text width-folded.
    Q_INVOKABLE void entry_edited(const QString& text);
    // Enter in the search field: a program number is taken as scanned into the entry;
    // other text is searched for at once.
    Q_INVOKABLE void search_entered(const QString& text);
    // A scan to act on: what is in the way closes (a message but a held one, the language
    // menu, the history view), the operator screen is shown and the program (`program`, or
    // the entry's) is looked up with its PLC call.
    void land_scan(const std::optional<QString>& program = std::nullopt);

    // The program lookup; with `plc` the PLC is asked to call the program too.
    Q_INVOKABLE void load_image(bool plc = false);
    // The view is being made: lookups wait for its layout, since the picture and its marks
    // are fitted to the image box and only the laid-out view knows the box's size.
    Q_INVOKABLE void view_coming();
    // The view has laid out its image box: the lookups that waited run, in their order.
    Q_INVOKABLE void view_laid_out();
    Q_INVOKABLE void increment_number();
    Q_INVOKABLE void decrement_number();
    // The debounced search: filter_products with the latest text once it is still.
    Q_INVOKABLE void searching(const QString& text = QString(), double delay = 0.5);
    Q_INVOKABLE void filter_products(const QString& search_text);
    // The view could not decode the picture of the current lookup.
    Q_INVOKABLE void picture_failed();

    // Deferred: the marks of program `prg` on the current marked image, while they are shown;
    // green by the checkpoint row's list.
    void show_checkpoints_pos(std::optional<int> prg = std::nullopt);

    // What the station knows of the machine and the screen, for the interlock tests.
    MachineView machine_view() const { return interlock_.view(); }

    // Values the view, the tests and other screens read.
    QString image_name() const { return image_name_; }
    void set_image_name(const QString& text);
    QString hint_text() const { return hint_text_; }
    QString btn_load_text() const { return btn_load_text_; }
    QString toolbar_title() const { return toolbar_title_; }
    QString toolbar_font() const { return toolbar_font_; }
    QString product_name() const { return product_name_; }
    ZoomableImage* image_box_content() const { return image_box_content_; }
    ZoomableImage* zoomable_image() const { return zoomable_image_; }
    QString qr_source() const { return qr_source_; }
    bool qr_box_empty() const { return qr_source_.isEmpty(); }
    int l() const { return l_; }

signals:
    void image_name_changed();
    void texts_changed();
    void product_name_changed();
    void image_box_changed();
    void qr_box_changed();
    void focus_entry_requested();
    // Every program lookup has ended, whatever its outcome.
    void lookup_done();
    void marked_image_changed();

private:
    void lookup(bool plc);
    bool enter_key(const KeyPress& press);
    bool escape_key();
    bool character_key(const KeyPress& press);
    // Where the operator's last act ends a scan being typed.
    void watch_typing();
    // A failure of the lookup: in a popup as an error when the slot is free, always in the
    // message line.
    void lookup_failed(const QString& message);
    void match_program(const QString& search_text);
    void step_number(int step);
    void empty_boxes();
    void empty_image_box();
    void display(const QString& program, const QString& path, bool plc);
    void set_product_name(const QString& text);
    void take_over_program(int program);
    // Tells the interlock what covers the screen; on every change of it.
    void watch_screen();
    void tell_file_refusals();
    void screen_covered();
    void say(const QString& message, bool popup);
    void run_interrupted(std::optional<int> program, QTime lost_at);
    void set_screen_program(const std::optional<QString>& text, std::optional<int> number);
    ZoomableImage::ScreenHooks marked_image_hooks();
    // The lookup that a mark change or the eye runs: the same picture keeps its zoom and pan.
    void load_image_keeping_view();
    void make_current(ZoomableImage* image);
    void show_title();

    Tolvar* app_;
    QString name_;
    Interlock interlock_; // before the rooms that keep a reference to it
    PopupSlot* popups_;
    RunMonitor* monitor_;
    ProgramCall* program_call_;
    SettingsRoom* settings_room_;
    MarksStore* marks_; // before the mark tools, which keep it
    MarkTools* mark_tools_;
    Celebration* celebration_;
    PlantRoom* plant_; // before the history room, which hands it the runs it stored
    HistoryRoom* run_history_;
    MessageLine* message_line_;
    FileNotices* file_notices_;
    Debouncer* search_;
    EntryTyping typing_;
    bool entering_for_scan_ = false; // on_enter leaves the lookup to the scan

    QString image_name_;
    QString last_lookup_; // the program text of the latest lookup
    QString hint_text_;
    QString btn_load_text_;
    QString toolbar_title_;
    QString toolbar_font_;
    QString product_name_;
    QPointer<ZoomableImage> image_box_content_;
    QPointer<ZoomableImage> zoomable_image_;
    QString qr_source_;
    double image_box_width_ = 800;
    double image_box_height_ = 600;
    bool view_coming_ = false;
    QList<bool> held_lookups_; // the `plc` of each lookup that waits for the view
    bool keep_view_ = false;
    int l_ = 0;
};

} // namespace tolvar
