#pragma once
// The operator screen: program lookup, setup image and QR code, keys, popups and dialogs,
// and the screen's side of the status monitor and the program call and start.
// The view (ImageLoader.qml) binds to the properties below and calls the invokables.
#include "screens/image_loader/run_state.h"
#include "shell/product_record.h"
#include "widgets/checkpoint_row.h"
#include "widgets/zoomable_image.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <atomic>
#include <optional>
#include <stop_token>
#include <vector>

namespace tolvar {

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
    Q_PROPERTY(QString btn_run_color READ btn_run_color NOTIFY btn_run_changed)
    Q_PROPERTY(QString btn_run_text READ btn_run_text NOTIFY btn_run_changed)
    Q_PROPERTY(bool popup_open READ popup_open NOTIFY popup_changed)
    Q_PROPERTY(QString popup_message READ popup_message NOTIFY popup_changed)
    Q_PROPERTY(bool popup_show_btn READ popup_show_btn NOTIFY popup_changed)
    Q_PROPERTY(bool dialog_open READ dialog_open NOTIFY dialog_changed)
    Q_PROPERTY(
        tolvar::CheckpointRow* checkpoint_row READ checkpoint_row NOTIFY checkpoint_row_changed)

public:
    ImageLoaderScreen(Tolvar* app, const QString& name, QObject* parent = nullptr);
    ~ImageLoaderScreen() override;

    QString name() const { return name_; }
    Tolvar* app() const { return app_; }

    // Entering the screen and its texts.
    Q_INVOKABLE bool on_enter();
    Q_INVOKABLE void update_language();

    // Keys of the whole window (key codes 13 Enter, 27 Escape, 273 Up, 274 Down).
    bool on_key_down(int key, const QString& codepoint, const QStringList& modifier);

    // The program lookup; with `plc` the PLC is asked to call the program too.
    Q_INVOKABLE void load_image(bool plc = false);
    Q_INVOKABLE void increment_number();
    Q_INVOKABLE void decrement_number();
    Q_INVOKABLE void searching(const QString& text = QString(), double delay = 0.5);
    Q_INVOKABLE void filter_products(const QString& search_text);

    // Popup and dialog slots (deferred).
    Q_INVOKABLE void show_popup(const QString& message, bool show_btn = true);
    Q_INVOKABLE void dismiss_popup();
    Q_INVOKABLE void dismiss_dialog();
    // The view closed the popup itself (a click outside it): the slot is emptied at once.
    Q_INVOKABLE void popup_closed_by_view();
    // The view could not decode the picture of the current lookup.
    Q_INVOKABLE void picture_failed();
    // The checkpoint dialogs fill the dialog slot through this.
    void open_dialog();

    // Status monitor.
    void load_plc_stats(std::stop_token stop = {});
    void check();
    void update_plc_ui(const std::optional<std::vector<int>>& stts, const QString& error);
    void normal_state();
    void ready_state();
    void running_state();
    void ok_state();
    void ng_state();
    void error_state();

    // Program call and start.
    void start_program_call(int program);
    void calling(int program, const QMap<QString, QString>& config, std::stop_token stop = {});
    void calling_state();
    Q_INVOKABLE void plc_run();
    Q_INVOKABLE void prepare_btn();

    // Checkpoint row glue.
    void generate_checkpoint(int n, const QList<int>& p_values, bool running);
    void show_checkpoints_pos(std::optional<int> prg = std::nullopt);
    // The celebration overlay starts here once it is part of the screen.
    void run_fireworks();

    // Values the tests and other screens read.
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
    QString btn_run_color() const { return btn_run_color_; }
    QString btn_run_text() const { return btn_run_text_; }
    bool popup_open() const { return popup_open_; }
    QString popup_message() const { return popup_message_; }
    bool popup_show_btn() const { return popup_show_btn_; }
    bool dialog_open() const { return dialog_open_; }
    int l() const { return l_; }
    bool eye_open() const { return eye_open_; }

    RunState load_state() const { return load_state_.load(); }
    void set_load_state(RunState state) { load_state_.store(state); }
    std::optional<RunState> last_state() const { return last_state_; }
    std::optional<int> prg() const { return prg_.load(); }
    void set_prg(int program) { prg_.store(program); }
    int total_cp() const { return total_cp_; }
    CheckpointRow* checkpoint_row() const { return checkpoint_row_; }
    const QMap<QString, QString>& plc_config() const { return plc_config_; }

signals:
    void image_name_changed();
    void texts_changed();
    void product_name_changed();
    void image_box_changed();
    void qr_box_changed();
    void btn_run_changed();
    void popup_changed();
    void dialog_changed();
    void checkpoint_row_changed();
    void focus_entry_requested();
    // Every program lookup has ended, whatever its outcome.
    void lookup_done();
    void marked_image_changed();
    void fireworks_requested();

private:
    void empty_boxes();
    void empty_image_box();
    void display(const QString& program, const QString& path, bool plc);
    void set_product_name(const QString& text);
    void set_run_button(const QString& color, const QString& text);
    void apply_state(RunState state, const QString& color, const QString& text);
    void read_plc_async();
    void take_over_program(int program);
    void queue_state_function(RunState state);
    // The "plc" section of plc.ini; without one, says so on the diagnostic output and in
    // the popup "No PLC setting.".
    std::optional<QMap<QString, QString>> read_plc_config();
    void show_title();

    Tolvar* app_;
    QString name_;
    QString image_name_;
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
    QString btn_run_color_ = QStringLiteral("gray");
    QString btn_run_text_ = QStringLiteral("Waiting...");
    bool popup_open_ = false;
    QString popup_message_;
    bool popup_show_btn_ = true;
    bool dialog_open_ = false;

    int l_ = 0;
    QMap<QString, QString> plc_config_;
    std::atomic<RunState> load_state_{RunState::normal};
    std::optional<RunState> last_state_;
    AtomicProgram prg_;
    int total_cp_ = 20;
    CheckpointRow* checkpoint_row_ = nullptr;
    bool eye_open_ = true;
    std::atomic<double> typing_time_{0};
    bool read_in_flight_ = false; // UI thread only
};

} // namespace tolvar
