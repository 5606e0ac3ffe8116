#include "screens/image_loader/image_loader_screen.h"

#include "app/tolvar.h"
#include "catalogue/program_text.h"
#include "shell/debouncer.h"
#include "shell/diagnostics.h"
#include "shell/station_constants.h"
#include "shell/task_runner.h"
#include "shell/texts.h"
#include "shell/view_guard.h"
#include "widgets/qr_code.h"
#include "widgets/qr_image_provider.h"
#include "widgets/zoomable_image.h"

#include <QFileInfo>
#include <QTimer>
#include <climits>
#include <exception>
#include <utility>

namespace tolvar {

ImageLoaderScreen::ImageLoaderScreen(Tolvar* app, const QString& name, QObject* parent)
    : QObject(parent)
    , app_(app)
    , name_(name)
    , popups_(new PopupSlot(this))
    , monitor_(new RunMonitor(
          app, popups_, interlock_,
          {.take_over = [this](int program) { take_over_program(program); },
           .redraw_marks = [this] { show_checkpoints_pos(monitor_->prg()); },
           .celebrate = [this] { celebration_->run_fireworks(); },
           .state_applied = [this](RunState state,
                                   RunMonitor::ResultBits) { run_history_->state_applied(state); },
           .run_interrupted = [this](std::optional<int> program, QTime lost_at,
                                     RunMonitor::ResultBits) { run_interrupted(program, lost_at); },
           .plc_ini_refused =
               [this](const QString& why, bool file_refused) {
                   defer(this, [this, why, file_refused] {
                       if (file_refused)
                           file_notices_->refused(QStringLiteral("plc.ini"), why);
                       else
                           file_notices_->faulty_plc_settings(why);
                   });
               },
           .poll_applied =
               [this](const std::optional<StatusSnapshot>& snapshot) {
                   run_history_->poll_applied(snapshot);
               }},
          this))
    , program_call_(new ProgramCall(
          app, monitor_, popups_, interlock_,
          [this](const QString& message, bool popup) { say(message, popup); }, this))
    , settings_room_(new SettingsRoom(app, popups_,
                                      {.update_language = [this] { update_language(); },
                                       .focus_entry = [this] { emit focus_entry_requested(); }},
                                      this))
    , marks_(new MarksStore(app->config_path(QStringLiteral("config/drawings.json")), app->tasks(),
                            this))
    , mark_tools_(new MarkTools(
          app, popups_, marks_,
          {.current_image = [this] { return zoomable_image(); },
           .load_image = [this] { load_image_keeping_view(); },
           .say = [this](const QString& message, bool popup) { say(message, popup); }},
          this))
    , celebration_(new Celebration(app, this))
    , plant_(new PlantRoom(app, monitor_, this))
    , run_history_(new HistoryRoom(
          app,
          {.screen_program = [this] { return interlock_.view().screen_program; },
           .say = [this](const QString& line) { message_line_->keep(line); },
           .stored = plant_->stored_hook(),
           .plant = [this](const QList<RunRecord>& runs) { return plant_->standings(runs); }},
          this))
    , message_line_(new MessageLine(this))
    , file_notices_(new FileNotices(popups_, message_line_, this))
    , search_(new Debouncer([this](const QString& text) { filter_products(text); }, this)) {
    app_->register_key_handler(this, [this](const KeyPress& press) { return on_key_down(press); });
    connect(popups_, &PopupSlot::popup_opened, message_line_, &MessageLine::keep);
    connect(marks_, &MarksStore::unreadable_at_lookup, mark_tools_, &MarkTools::marks_unreadable);
    connect(marks_, &MarksStore::placing_refused, this,
            [](const QString& product, const MarksFailure& failure) {
                diag(QStringLiteral("The marks of product %1 that have no size yet are taken as "
                                    "placed at the size shown now; %2 cannot keep it: %3")
                         .arg(product, failure.path, failure.reason));
            });
    watch_screen();
    watch_typing();
    PlcLinkStatus* link = monitor_->link_status();
    link->set_language(app_->lang());
    connect(app_, &Tolvar::lang_changed, link, [this, link] {
        link->set_language(app_->lang());
        interlock_.set_language(app_->lang());
    });
    interlock_.set_language(app_->lang());
    tell_file_refusals();
    app_->tasks().start([this](std::stop_token stop) { monitor_->load_plc_stats(stop); });
}

ImageLoaderScreen::~ImageLoaderScreen() = default;

void ImageLoaderScreen::set_image_name(const QString& text) {
    // Also a property the view writes: nothing here can fail.
    if (image_name_ == text)
        return;
    image_name_ = text;
    const auto number = parse_whole_number(text);
    interlock_.set_entry(text, number && *number >= INT_MIN && *number <= INT_MAX
                                   ? std::optional<int>(int(*number))
                                   : std::nullopt);
    emit image_name_changed();
}

// The files refused before the screen was made, and those refused from now on.
void ImageLoaderScreen::tell_file_refusals() {
    file_notices_->set_language(app_->lang());
    connect(app_, &Tolvar::lang_changed, file_notices_,
            [this] { file_notices_->set_language(app_->lang()); });
    for (const Tolvar::FileRefusal& refusal : app_->file_refusals())
        file_notices_->refused(refusal.file, refusal.why);
    connect(app_, &Tolvar::file_refused, file_notices_, &FileNotices::refused);
}

// Whatever covers the operator screen keeps the machine from being started from it.
void ImageLoaderScreen::watch_screen() {
    const auto covered = [this] { screen_covered(); };
    connect(app_, &Tolvar::current_screen_changed, this, covered);
    connect(popups_, &PopupSlot::popup_changed, this, covered);
    connect(popups_, &PopupSlot::dialog_changed, this, covered);
    connect(settings_room_, &SettingsRoom::dialog_changed, this, covered);
    connect(settings_room_, &SettingsRoom::menu_changed, this, covered);
    connect(run_history_, &HistoryRoom::view_changed, this, covered);
    screen_covered();
}

void ImageLoaderScreen::screen_covered() {
    const bool overlay = popups_->dialog_open() || settings_room_->dialog_open() ||
                         settings_room_->menu_open() || run_history_->view_open();
    interlock_.set_screen(app_->current_screen() == name_, overlay, popups_->popup_open());
}

// A message takes the operator's eyes; a change of screen or of what is over it, or a
// lookup, ends the scan being typed.
void ImageLoaderScreen::watch_typing() {
    connect(popups_, &PopupSlot::popup_opened, this, [this] { typing_.message_opened(); });
    const auto acted = [this] { typing_.acted(); };
    connect(app_, &Tolvar::current_screen_changed, this, acted);
    connect(popups_, &PopupSlot::dialog_changed, this, acted);
    connect(settings_room_, &SettingsRoom::dialog_changed, this, acted);
    connect(settings_room_, &SettingsRoom::menu_changed, this, acted);
    connect(run_history_, &HistoryRoom::view_changed, this, acted);
    connect(this, &ImageLoaderScreen::lookup_done, this, [this] { typing_.looked_up(); });
}

void ImageLoaderScreen::set_screen_program(const std::optional<QString>& text,
                                           std::optional<int> number) {
    monitor_->link_status()->set_screen_program(text);
    interlock_.set_screen_program(number);
}

// Any thread. In a popup when asked for and the slot is free; always in the message line.
void ImageLoaderScreen::say(const QString& message, bool popup) {
    defer(this, [this, message, popup] {
        if (popup && !popups_->popup_open())
            popups_->show_error(message); // the message line keeps it when it opens
        else
            message_line_->keep(message);
    });
}

void ImageLoaderScreen::run_interrupted(std::optional<int> program, QTime lost_at) {
    const QString text = station_text(QStringLiteral("run_interrupted"), app_->lang())
                             .arg(program ? QString::number(*program) : QStringLiteral("?"),
                                  lost_at.toString(QStringLiteral("HH:mm:ss")));
    diag(text);
    message_line_->keep(text);
    run_history_->interruption_said();
}

void ImageLoaderScreen::set_product_name(const QString& text) {
    product_name_ = text;
    emit product_name_changed();
}

// ---- entering the screen and its texts -------------------------------------------------

bool ImageLoaderScreen::on_enter() {
    return for_view([this] {
        update_language();
        emit focus_entry_requested();
        if (auto program = app_->current_program(); program && !program->isEmpty())
            set_image_name(*program);
        if (!image_name_.isEmpty() && !entering_for_scan_) {
            try {
                load_image(false);
            } catch (const std::exception& e) {
                diag(QString::fromUtf8(e.what()));
            }
        }
        const auto& products = app_->products();
        if (!products) {
            diag(QStringLiteral("No product catalogue has been read"));
        } else if (!products->isEmpty()) {
            l_ = int(products->size());
            show_title();
        }
        return true;
    });
}

// The title bar: the catalogue size after the `total_product` text, in the station's font.
void ImageLoaderScreen::show_title() {
    toolbar_title_ = app_->get_lang(QStringLiteral("total_product")) + ' ' + QString::number(l_);
    toolbar_font_ = app_->f();
    emit texts_changed();
}

void ImageLoaderScreen::update_language() {
    for_view([this] {
        try {
            // The picture stays: a change of language must not take away what the start of
            // the machine is checked against.
            hint_text_ = app_->get_lang(QStringLiteral("hint_text"));
            emit texts_changed();
            btn_load_text_ = app_->get_lang(QStringLiteral("button_text"));
            show_title();
        } catch (const std::exception& e) {
            emit texts_changed();
            diag(QString::fromUtf8(e.what()));
        }
    });
}

// ---- keys ---------------------------------------------------------------------------------

KeyScene ImageLoaderScreen::key_scene(KeyFocus focus) const {
    return {.operator_screen = app_->current_screen() == name_,
            .popup_open = popups_->popup_open(),
            .popup_held = popups_->popup_held(),
            .mark_dialog = popups_->dialog_open(),
            .settings = settings_room_->dialog_open(),
            .chooser = settings_room_->chooser_open(),
            .menu = settings_room_->menu_open(),
            .history = run_history_->view_open(),
            .scan_typed = typing_.scan_typed(),
            .scan_routed = typing_.routing(),
            .focus = focus};
}

bool ImageLoaderScreen::on_key_down(const KeyPress& press) {
    switch (press.key) {
    case key_enter:
        return enter_key(press);
    case key_escape:
        return escape_key();
    case key_up:
    case key_down:
        if (!steps_entry(key_scene(press.focus)))
            return false;
        press.key == key_up ? increment_number() : decrement_number();
        return true;
    default:
        return character_key(press);
    }
}

bool ImageLoaderScreen::enter_key(const KeyPress& press) {
    const EnterAction action = enter_action(key_scene(press.focus), press.ctrl());
    if (action != EnterAction::not_mine && action != EnterAction::start)
        typing_.acted();
    switch (action) {
    case EnterAction::not_mine:
        return false;
    case EnterAction::start:
        diag(QStringLiteral("Ctrl+Enter triggered"));
        program_call_->plc_run();
        return true;
    case EnterAction::acknowledge:
        popups_->acknowledge_popup();
        return true;
    case EnterAction::nothing:
        return true;
    case EnterAction::look_up:
        load_image(true);
        return true;
    case EnterAction::land_scan:
        land_scan();
        return true;
    case EnterAction::show_scan:
        load_image(false);
        return true;
    }
    return false;
}

bool ImageLoaderScreen::escape_key() {
    switch (escape_action(key_scene(KeyFocus::none))) {
    case EscapeAction::acknowledge:
        popups_->acknowledge_popup();
        break;
    case EscapeAction::close_chooser:
        settings_room_->close_chooser();
        break;
    case EscapeAction::close_settings:
        settings_room_->cancel_settings_dialog();
        break;
    case EscapeAction::close_menu:
        settings_room_->menu_closed();
        break;
    case EscapeAction::close_history:
        run_history_->close_view();
        emit focus_entry_requested();
        break;
    case EscapeAction::leave_screen:
        app_->go_to(name_, QStringLiteral("right"));
        break;
    case EscapeAction::nothing:
        break;
    }
    return true;
}

// A digit typed while no text field has the focus goes to the entry.
bool ImageLoaderScreen::character_key(const KeyPress& press) {
    if (press.codepoint.size() != 1 || press.ctrl())
        return false;
    const QChar c = press.codepoint.front();
    switch (route_character(key_scene(press.focus), c)) {
    case KeyRoute::to_entry:
        set_image_name(typing_.route(image_name_, c));
        return true;
    case KeyRoute::dropped:
        return true;
    case KeyRoute::not_mine:
        return false;
    }
    return false;
}

void ImageLoaderScreen::entry_edited(const QString& text) {
    for_view([&] {
        typing_.typed();
        const QString folded = fold_width(text);
        set_image_name(folded);
        // The view shows the folded text even where the station already held it.
        if (folded != text)
            emit image_name_changed();
    });
}

void ImageLoaderScreen::search_entered(const QString& text) {
    for_view([&] {
        if (is_scanned_number(text)) {
            land_scan(program_input(text));
            return;
        }
        search_->cancel();
        match_program(program_input(text));
        emit focus_entry_requested();
    });
}

void ImageLoaderScreen::land_scan(const std::optional<QString>& program) {
    for_view([&] {
        typing_.acted();
        if (program)
            set_image_name(*program);
        if (!popups_->popup_held())
            popups_->acknowledge_popup();
        settings_room_->menu_closed();
        if (run_history_->view_open())
            run_history_->close_view();
        // The scan replaces a product picked on the list whose picture was not found.
        app_->set_current_program(std::nullopt);
        if (app_->current_screen() != name_) {
            entering_for_scan_ = true;
            app_->go_to(name_, QStringLiteral("right"));
            entering_for_scan_ = false;
        }
        emit focus_entry_requested();
        load_image(!popups_->popup_held());
    });
}

// ---- stepping the program number ------------------------------------------------------

void ImageLoaderScreen::increment_number() {
    for_view([this] { step_number(+1); });
}

void ImageLoaderScreen::decrement_number() {
    for_view([this] { step_number(-1); });
}

// Up and Down: the next or previous program, looked up 0.1 s later. Down stops at 1, Up
// at the largest number the entry holds.
void ImageLoaderScreen::step_number(int step) {
    if (image_name_.isEmpty()) {
        set_image_name(QStringLiteral("1"));
    } else if (auto value = parse_whole_number(image_name_)) {
        if (step > 0 && *value < LLONG_MAX)
            set_image_name(QString::number(*value + 1));
        else if (step < 0 && *value > 1)
            set_image_name(QString::number(*value - 1));
    } else {
        return; // not a whole number: nothing to step
    }
    QTimer::singleShot(100, this, [this] { load_image(false); });
}

// ---- the program lookup -----------------------------------------------------------------

void ImageLoaderScreen::empty_image_box() {
    // A picture that never became the current marked image has no other owner.
    if (image_box_content_ && image_box_content_ != zoomable_image_)
        image_box_content_->deleteLater();
    image_box_content_ = nullptr;
    emit image_box_changed();
    set_screen_program(std::nullopt, std::nullopt);
}

void ImageLoaderScreen::empty_boxes() {
    empty_image_box();
    qr_source_.clear();
    emit qr_box_changed();
}

void ImageLoaderScreen::load_image_keeping_view() {
    keep_view_ = true;
    load_image(false);
}

void ImageLoaderScreen::load_image(bool plc) {
    if (view_coming_) {
        held_lookups_.append(plc);
        return;
    }
    for_view([this, plc] {
        lookup(plc);
        keep_view_ = false;
        emit lookup_done();
    });
}

void ImageLoaderScreen::view_coming() {
    view_coming_ = true;
}

void ImageLoaderScreen::view_laid_out() {
    // Outside the window's frame pass, in which the view tells it.
    defer(this, [this] {
        view_coming_ = false;
        for (const bool plc : std::exchange(held_lookups_, {}))
            load_image(plc);
    });
}

void ImageLoaderScreen::lookup(bool plc) {
    const QString program = image_name_.trimmed();
    // A new lookup ends the kept message; the same program shown again (Escape, a mark
    // change, a language change redraw it) is no new lookup.
    if (plc || program != last_lookup_)
        message_line_->clear();
    last_lookup_ = program;
    empty_boxes();
    const auto folder = app_->img_directory();
    if (!folder || folder->isEmpty()) {
        lookup_failed(QStringLiteral("Image directory is not set."));
        return;
    }
    // The program text names a file inside the image folder and nothing else.
    if (const auto path = setup_image_path(*folder, program)) {
        display(program, *path, plc);
        return;
    }
    lookup_failed(QStringLiteral("Image '%1' not found.").arg(program));
}

void ImageLoaderScreen::lookup_failed(const QString& message) {
    defer(this, [this, message] {
        if (popups_->popup_open())
            message_line_->keep(message);
        else
            popups_->show_error(message); // the message line keeps it when it opens
    });
}

void ImageLoaderScreen::display(const QString& program, const QString& path, bool plc) {
    try {
        auto* image =
            new ZoomableImage(marks_, path, 0.8 * image_box_width_, image_box_height_, this);
        if (const ZoomableImage* earlier = zoomable_image_.data();
            keep_view_ && earlier && earlier->source_path() == path)
            image->take_view_of(*earlier);
        image->set_product_id(program);
        image->set_sc(marked_image_hooks());
        image_box_content_ = image;
        emit image_box_changed();

        const QString info = product_name_;
        const QString qr_text = app_->qr_type() == QLatin1String("program") ? program : info;
        qr_source_ = QrImageStore::instance().put(name_, generate_qr(qr_text));
        emit qr_box_changed();

        app_->set_current_program(std::nullopt);
        make_current(image);
        mark_tools_->bind_drawing_tool_events(image);

        // A number too large for the station's program numbers must not wrap round into
        // another program.
        const auto number = parse_whole_number(program);
        if (!number || *number < INT_MIN || *number > INT_MAX)
            throw std::invalid_argument(
                QStringLiteral("'%1' is not a program number").arg(program).toStdString());
        set_screen_program(program, int(*number));
        marks_->check_at_lookup();
        show_checkpoints_pos(int(*number));
        if (plc)
            program_call_->start_program_call(int(*number));
    } catch (const std::exception& e) {
        diag(QString::fromUtf8(e.what()));
        lookup_failed(QStringLiteral("Failed to load image: %1").arg(program));
    }
}

void ImageLoaderScreen::picture_failed() {
    for_view([this] {
        if (!image_box_content_)
            return;
        diag(QStringLiteral("%1: the picture could not be decoded")
                 .arg(image_box_content_->source_path()));
        // What is not shown cannot be what the machine is started for.
        interlock_.set_screen_program(std::nullopt);
        lookup_failed(
            QStringLiteral("Failed to load image: %1").arg(image_box_content_->product_id()));
    });
}

// ---- debounced search and the catalogue filter ----------------------------------------

void ImageLoaderScreen::searching(const QString& text, double delay) {
    for_view([&] { search_->request(text, std::chrono::milliseconds(qRound64(delay * 1000))); });
}

void ImageLoaderScreen::filter_products(const QString& search_text) {
    for_view([&] { match_program(search_text); });
}

void ImageLoaderScreen::match_program(const QString& search_text) {
    const auto& products = app_->products();
    if (!products) {
        diag(QStringLiteral("No product catalogue has been read"));
        return;
    }
    // As typed in full width, or scanned with blanks around it.
    const QString wanted = program_input(search_text).toLower();
    qsizetype match = -1;
    int matches = 0;
    for (qsizetype i = 0; i < products->size(); ++i) {
        if (products->program(i).toString().toLower() == wanted) {
            match = i;
            ++matches;
        }
    }
    if (matches != 1) {
        set_product_name(QString());
        return;
    }
    const ProductRecord found = (*products)[match];
    set_product_name('(' + found.program + QStringLiteral(")   ") + found.name + '\n' + found.line +
                     't');
    set_image_name(found.program);
    load_image(false);
}

// ---- the status monitor's take-over and the marks ------------------------------------

void ImageLoaderScreen::take_over_program(int program) {
    set_image_name(QString::number(program));
    load_image(false);
    diag(QStringLiteral("image loaded using plc program"));
    defer(this, [this, program] { show_checkpoints_pos(program); });
}

// Deferred, so that the redraws requested during one update of the checkpoint row see every
// indicator that turned green in it.
void ImageLoaderScreen::show_checkpoints_pos(std::optional<int> prg) {
    defer(this, [this, prg] {
        if (!zoomable_image_ || !mark_tools_->eye_open())
            return;
        const CheckpointRow* row = monitor_->checkpoint_row();
        zoomable_image_->check_position(prg, row ? row->green() : QList<int>());
    });
}

// ---- the current marked image ------------------------------------------------------------

ZoomableImage::ScreenHooks ImageLoaderScreen::marked_image_hooks() {
    return {
        .show_popup = [this](const QString& message) { popups_->show_popup(message); },
        .dismiss_dialog = [this] { popups_->dismiss_dialog(); },
        .load_image = [this] { load_image_keeping_view(); },
        .show_add_checkpoint_popup = [this] { mark_tools_->show_add_checkpoint_popup(); },
        .marks_refused =
            [this](const MarksFailure& failure, MarksChange change) {
                mark_tools_->marks_refused(failure, change);
            },
        .mark_saved = [this](const QString& product, const QString& number,
                             bool replaced) { mark_tools_->mark_saved(product, number, replaced); },
        .marks_removed =
            [this](const QString& product, const QString& number) {
                mark_tools_->marks_removed(product, number);
            },
        .nothing_to_save =
            [this](const QString& product, const QString& number) {
                mark_tools_->nothing_to_save(product, number);
            },
    };
}

// The new image takes the window's Escape key while it has a mark to cancel, or when there
// is nothing else for Escape to close (its Escape shows the entry's program again, which
// would bring back the message of a program not found that the Escape closes); the one it
// replaces reacts to no key and no button any more, and goes once the calls it had
// already requested have run (the cancel that ends a save is one of them).
void ImageLoaderScreen::make_current(ZoomableImage* image) {
    // Queued on the old image itself: a call that no longer finds it is dropped.
    if (ZoomableImage* old = zoomable_image_.data(); old && old != image)
        defer(old, [old] { old->deleteLater(); });
    zoomable_image_ = image;
    app_->register_key_handler(image, [this, image](const KeyPress& press) {
        const bool mark_pending = image->is_adding_point() || !image->points_data().isEmpty();
        if (press.key == key_escape && !mark_pending &&
            escape_action(key_scene(press.focus)) != EscapeAction::nothing)
            return false;
        return image == zoomable_image_ && image->on_key_down(press.key);
    });
    emit marked_image_changed();
}

} // namespace tolvar
