// The real operator screen layout, offscreen: named items, keys through the window, the
// picture shown, the popup closed by a click outside it, every control on the window at the
// window sizes the station runs in, the entry ready for the next scan, accessible names and
// the layout's own texts in every language.
#include "app/station_window.h"
#include "quick_items.h"
#include "screen_fixture.h"
#include "screens_loaded.h"

#include <QDir>
#include <QElapsedTimer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(TolvarPlugin)

using namespace tolvar;
using namespace tolvar::testing;

namespace {

// The station with its layouts in an offscreen window of a given size.
struct OperatorView {
    ScreenFixture f;
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;

    // Starts the station with the pictures `images` in English and shows the window.
    void open(QSize size, const QStringList& images = {"512.png"}) {
        for (const QString& image : images)
            f.add_image(image);
        f.start();
        f.app->set_lang("English");
        window = build(engine, *f.app);
        QVERIFY(window);
        window->resize(size);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(screens_loaded(window));
        f.screen().on_enter();
        QTRY_VERIFY(item("image_name")->hasActiveFocus());
    }

    // By the item tree, which also holds the items a Repeater made.
    QQuickItem* item(const QString& name) const { return find_item(window->contentItem(), name); }
    QString text(const QString& name) const { return item(name)->property("text").toString(); }

    // Program 512 from the catalogue with its picture and QR code, and the checkpoint row
    // of a run that has passed the first three of twenty checkpoints.
    void show_a_run() const {
        f.app->catalogue().replace(sample_catalogue());
        f.screen().filter_products("512");
        QTRY_COMPARE(item("setup_picture")->property("status").toInt(), 1); // Ready
        QTRY_VERIFY(item("qr_picture")->property("status").toInt() == 1);
        QList<int> passed(20, 0);
        passed[0] = passed[1] = passed[2] = 1;
        f.screen().run_monitor()->generate_checkpoint(20, passed, true);
        QTest::qWait(50); // the layouts settle
    }
};

// Keys typed into the window one by one, as a scanner does.
void type(QQuickWindow* window, const QString& text) {
    for (QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

// Every item below `root` that is drawn and has an accessible name.
void named_controls(QQuickItem* root, QList<QQuickItem*>& out) {
    for (QQuickItem* child : root->childItems()) {
        if (!child->isVisible())
            continue;
        if (!accessible_name(child).isEmpty())
            out.append(child);
        named_controls(child, out);
    }
}

QRectF on_window(const QQuickItem* item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

QString describe(const QQuickItem* item) {
    const QRectF r = on_window(item);
    return QStringLiteral("%1 (%2,%3 %4x%5)")
        .arg(item->objectName().isEmpty() ? accessible_name(item) : item->objectName())
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height());
}

} // namespace

class TestOperatorView : public QObject {
    Q_OBJECT

private slots:
    // A large JPEG is decoded at the decoder's own scale for its box and shown whole, with
    // its aspect, at the size the box gives it.
    void large_jpeg_shown_whole_at_its_box_size() {
        OperatorView v;
        QImage big(4000, 3000, QImage::Format_RGB32);
        for (int y = 0; y < big.height(); ++y)
            for (int x = 0; x < big.width(); ++x)
                big.setPixel(x, y, qRgb(x & 255, y & 255, (x ^ y) & 255));
        QDir().mkpath(v.f.images());
        QVERIFY(big.save(QDir(v.f.images()).filePath("777.jpg"), "JPEG", 90));
        v.open(QSize(1280, 800), {});
        if (QTest::currentTestFailed())
            return;
        v.f.screen().set_image_name("777");
        v.f.screen().load_image(false);
        QQuickItem* picture = v.item("setup_picture");
        QTRY_COMPARE(picture->property("status").toInt(), 1); // Ready
        const QSize load_size = v.f.screen().zoomable_image()->load_size();
        QVERIFY2(load_size.width() < 4000, "decoded at full size");
        QCOMPARE(QSize(int(picture->implicitWidth()), int(picture->implicitHeight())), load_size);
        const QSizeF painted(picture->property("paintedWidth").toDouble(),
                             picture->property("paintedHeight").toDouble());
        const QSizeF fit = QSizeF(4000, 3000).scaled(picture->size(), Qt::KeepAspectRatio);
        QVERIFY2(qAbs(painted.width() - fit.width()) < 1 &&
                     qAbs(painted.height() - fit.height()) < 1,
                 qPrintable(QString("shown at %1 x %2 in %3 x %4")
                                .arg(painted.width())
                                .arg(painted.height())
                                .arg(picture->width())
                                .arg(picture->height())));
        QVERIFY(load_size.width() >= painted.width() && load_size.height() >= painted.height());
    }

    // The screens are made after the window shows, a piece at a time; a lookup asked for
    // before the operator screen's layout exists (the machine's program, taken over at the
    // first poll) waits for it, so that the marked image has the frame of the image box
    // the window really has and not one the box never had.
    void lookup_before_the_layout_gets_the_box_size() {
        OperatorView v;
        v.f.add_image("512.png");
        QDir().mkpath(v.f.images());
        v.f.app = std::make_unique<Tolvar>(nullptr);
        QCoreApplication::processEvents();
        v.f.app->set_config("img_directory", v.f.images());
        v.window = build(v.engine, *v.f.app);
        QVERIFY(v.window);
        v.window->resize(1600, 1000);
        v.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(v.window));

        v.f.app->generate_screen();
        v.f.screen().set_image_name("512");
        v.f.screen().load_image(false);
        QVERIFY(screens_loaded(v.window));
        QTRY_VERIFY(v.f.screen().zoomable_image());
        const QQuickItem* box = v.item("image_box");
        const ZoomableImage* image = v.f.screen().zoomable_image();
        QCOMPARE(image->width(), 0.8 * box->width());
        QCOMPARE(image->height(), box->height());
        QCOMPARE(v.f.shown_file(), QStringLiteral("512.png"));
    }

    void layout_binds_to_the_screen() {
        OperatorView v;
        v.open(QSize(1280, 800));
        if (QTest::currentTestFailed())
            return;
        QQuickWindow* window = v.window;
        ScreenFixture& f = v.f;

        for (const char* name : {"image_name", "image_box", "qr_code", "product_name", "btn_load",
                                 "btn_run", "toolbar", "check_points", "container"})
            QVERIFY2(v.item(name), name);
        QCOMPARE(v.text("btn_load"), QString("Run PLC"));

        // Typing goes to the entry; Enter is the window's, whatever has the focus.
        type(window, "512");
        QCOMPARE(f.screen().image_name(), QString("512"));
        QTest::keyClick(window, Qt::Key_Return);
        QCOMPARE(f.shown_file(), QString("512.png"));
        QTRY_COMPARE(v.item("setup_picture")->property("status").toInt(), 1); // Ready
        QVERIFY(!v.item("qr_picture")->property("source").toString().isEmpty());
        // Enter asked for a program call, which fails without PLC settings: an error, which
        // a click outside leaves open; its OK button closes it.
        QTRY_COMPARE(f.screen().popups()->popup_message(), f.app->get_lang("plc_error"));
        QVERIFY(f.screen().popups()->popup_error());
        QTRY_VERIFY(window->findChild<QObject*>("popup")->property("opened").toBool());
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::qWait(50);
        QVERIFY(f.screen().popups()->popup_open());
        QQuickItem* ok = v.item("popup_ok");
        QTest::mouseClick(window, Qt::LeftButton, {}, on_window(ok).center().toPoint());
        QTRY_VERIFY(!f.screen().popups()->popup_open());

        // A click outside an information message closes it and empties the slot.
        f.screen().popups()->show_popup("message");
        QTRY_VERIFY(f.screen().popups()->popup_open());
        QTRY_VERIFY(window->findChild<QObject*>("popup")->property("opened").toBool());
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(!f.screen().popups()->popup_open());
        f.screen().popups()->show_popup("next");
        QTRY_COMPARE(f.screen().popups()->popup_message(), QString("next"));
    }

    // The large run state is shown, never pressed for: a tap on it sends nothing. The
    // touch panel's start control needs a press held half a second.
    void only_a_held_press_starts() {
        OperatorView v;
        v.open(QSize(1280, 800));
        if (QTest::currentTestFailed())
            return;
        const auto centre = [&](const char* name) {
            QQuickItem* item = v.item(name);
            return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        };
        // Without PLC settings a start request says "No PLC setting.": any request shows.
        QTest::mouseClick(v.window, Qt::LeftButton, {}, centre("btn_run"));
        QTest::qWait(700);
        QVERIFY(!v.f.screen().popups()->popup_open());
        QTest::mousePress(v.window, Qt::LeftButton, {}, centre("btn_start_run"));
        QTest::qWait(150);
        QTest::mouseRelease(v.window, Qt::LeftButton, {}, centre("btn_start_run"));
        QTest::qWait(700);
        QVERIFY(!v.f.screen().popups()->popup_open());
        QTest::mousePress(v.window, Qt::LeftButton, {}, centre("btn_start_run"));
        QTest::qWait(650);
        QTest::mouseRelease(v.window, Qt::LeftButton, {}, centre("btn_start_run"));
        QTRY_COMPARE(v.f.screen().popups()->popup_message(), QString("No PLC setting."));
        QCOMPARE(accessible_name(v.item("btn_start_run")), QString("Start run"));
    }

    void every_control_on_the_window_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("smallest window") << QSize(1024, 640);
        QTest::newRow("720p") << QSize(1280, 720);
        QTest::newRow("1080p") << QSize(1920, 1080);
    }
    // With a picture, a QR code and the checkpoint row shown, every named control lies
    // wholly inside the window, has a size, and covers no other; a picture lies inside
    // its own box only. The entry's caption and both lines of the product info show.
    void every_control_on_the_window() {
        QFETCH(QSize, size);
        OperatorView v;
        v.open(size);
        if (QTest::currentTestFailed())
            return;
        v.show_a_run();
        if (QTest::currentTestFailed())
            return;

        QList<QQuickItem*> controls;
        named_controls(v.item("container"), controls);
        controls << v.item("image_box") << v.item("qr_code");
        QStringList expected{"toolbar_title", "btn_lines",    "setup_picture", "qr_picture",
                             "product_name",  "search_field", "hint_caption",  "image_name",
                             "btn_load",      "btn_run",      "btn_prepare",   "btn_start_run",
                             "plc_link",      "plc_program",  "message_line"};
        for (int n = 1; n <= 20; ++n)
            expected << QStringLiteral("checkpoint_%1").arg(n);
        for (const QString& name : expected) {
            QQuickItem* control = v.item(name);
            QVERIFY2(control && controls.contains(control),
                     qPrintable(name + " is not drawn or has no accessible name"));
        }

        const QRectF window(QPointF(0, 0), QSizeF(size));
        for (QQuickItem* control : controls) {
            const QRectF r = on_window(control);
            QVERIFY2(!r.isEmpty(), qPrintable(describe(control) + " has no size"));
            QVERIFY2(window.contains(r), qPrintable(describe(control) + " leaves the window"));
        }
        for (qsizetype i = 0; i < controls.size(); ++i) {
            for (qsizetype j = i + 1; j < controls.size(); ++j) {
                QQuickItem* a = controls[i];
                QQuickItem* b = controls[j];
                if (a->isAncestorOf(b) || b->isAncestorOf(a))
                    continue;
                QVERIFY2(!on_window(a).intersects(on_window(b)),
                         qPrintable(describe(a) + " overlaps " + describe(b)));
            }
        }
        QCOMPARE(v.text("hint_caption"), QString("Enter Program number"));
        QVERIFY2(!v.item("product_name")->property("truncated").toBool(),
                 "the product info line is cut short");
    }

    // A product name longer than the line allows is cut short within the first line; the
    // machine line always shows on the second.
    void the_machine_line_always_shows() {
        OperatorView v;
        v.open(QSize(1024, 640));
        if (QTest::currentTestFailed())
            return;
        v.f.app->catalogue().replace(
            ProductList{{"BL600", "512", QString(60, QChar(0x30D6))}}); // sixty katakana letters
        v.f.screen().filter_products("512");
        QTRY_COMPARE(v.text("machine_line"), QString("BL600t"));
        QVERIFY(v.item("machine_line")->isVisible());
        QVERIFY(!v.item("machine_line")->property("truncated").toBool());
        QVERIFY(v.item("product_line")->property("truncated").toBool());
        QCOMPARE(v.item("product_line")->property("lineCount").toInt(), 1);
        QCOMPARE(accessible_name(v.item("product_name")), v.f.screen().product_name());
    }

    void entry_ready_for_the_next_scan_after_a_lookup_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("looked_up");
        QTest::newRow("stepped to a program with a picture") << "512" << int(Qt::Key_Up) << "513";
        QTest::newRow("stepped to one without") << "600" << int(Qt::Key_Up) << "601";
        QTest::newRow("not found") << "999" << int(Qt::Key_Return) << "999";
        QTest::newRow("failed") << "ABC" << int(Qt::Key_Return) << "ABC";
    }
    // Whatever the lookup found, the entry holds its text selected once any message is
    // closed, so that the next scan replaces it instead of adding to it.
    void entry_ready_for_the_next_scan_after_a_lookup() {
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(QString, looked_up);
        OperatorView v;
        v.open(QSize(1024, 640), {"513.png", "ABC.png"});
        if (QTest::currentTestFailed())
            return;
        QSignalSpy lookups(&v.f.screen(), &ImageLoaderScreen::lookup_done);
        type(v.window, typed);
        QTest::keyClick(v.window, Qt::Key(key));
        QTRY_VERIFY(!lookups.isEmpty());
        QTest::qWait(50); // a message of the lookup opens
        // Closed with Return: Escape also has the current marked image run the lookup
        // again, which brings a failure message back.
        if (v.f.screen().popups()->popup_open()) {
            QTest::keyClick(v.window, Qt::Key_Return);
            QTRY_VERIFY(!v.f.screen().popups()->popup_open());
        }
        QQuickItem* entry = v.item("image_name");
        QTRY_VERIFY(entry->hasActiveFocus());
        QTRY_COMPARE(entry->property("selectedText").toString(), looked_up);

        type(v.window, "514");
        QCOMPARE(v.f.screen().image_name(), QString("514"));
    }

    void entry_selects_its_text_when_it_takes_the_focus_data() {
        QTest::addColumn<bool>("by_click");
        QTest::newRow("clicked") << true;
        QTest::newRow("tabbed to") << false;
    }
    void entry_selects_its_text_when_it_takes_the_focus() {
        QFETCH(bool, by_click);
        OperatorView v;
        v.open(QSize(1024, 640));
        if (QTest::currentTestFailed())
            return;
        type(v.window, "512");
        QQuickItem* search = v.item("search_field");
        QQuickItem* entry = v.item("image_name");
        if (by_click) {
            QTest::mouseClick(v.window, Qt::LeftButton, {}, on_window(search).center().toPoint());
            QTRY_VERIFY(search->hasActiveFocus());
            QTest::mouseClick(v.window, Qt::LeftButton, {}, on_window(entry).center().toPoint());
        } else {
            v.item("btn_load")->forceActiveFocus(Qt::TabFocusReason);
            QTest::keyClick(v.window, Qt::Key_Backtab);
        }
        QTRY_VERIFY(entry->hasActiveFocus());
        QTRY_COMPARE(entry->property("selectedText").toString(), QString("512"));
    }

    // The entry has the focus all day: its cursor stays drawn where the next key goes, and
    // while nothing changes the window draws no frame (a blinking cursor redraws it twice
    // a second).
    void entry_cursor_steady_while_idle() {
        OperatorView v;
        v.open(QSize(1024, 640));
        if (QTest::currentTestFailed())
            return;
        type(v.window, "51");
        QQuickItem* cursor = v.item("entry_cursor");
        QVERIFY(cursor);
        QTRY_VERIFY(cursor->isVisible());
        QTest::qWait(300); // the typed keys are drawn
        bool drawn = false;
        connect(v.window, &QQuickWindow::frameSwapped, this, [&drawn] { drawn = true; });
        QElapsedTimer idle;
        idle.start();
        while (idle.elapsed() < 1300) {
            QVERIFY(cursor->isVisible());
            QCOMPARE(cursor->opacity(), 1.0);
            QTest::qWait(50);
        }
        QVERIFY2(!drawn, "the window drew a frame while nothing changed");
    }

    // The product line is named by what it shows; a checkpoint by its number and whether
    // the run has passed it (drawn green), following the run.
    void accessible_names_follow_the_screen() {
        OperatorView v;
        v.open(QSize(1024, 640));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(accessible_name(v.item("product_name")), QString("Product"));
        v.show_a_run();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(accessible_name(v.item("product_name")), QString("(512)   Bracket\nP300t"));
        QCOMPARE(accessible_name(v.item("checkpoint_3")), QString("Checkpoint 3 passed"));
        QCOMPARE(accessible_name(v.item("checkpoint_4")), QString("Checkpoint 4 not passed"));

        QList<int> passed(20, 0);
        passed[0] = passed[1] = passed[2] = passed[3] = 1;
        v.f.screen().run_monitor()->checkpoint_row()->update_items(passed);
        QTRY_COMPARE(accessible_name(v.item("checkpoint_4")), QString("Checkpoint 4 passed"));
        v.f.screen().run_monitor()->checkpoint_row()->update_items(std::nullopt,
                                                                   false); // grey once it ends
        QTRY_COMPARE(accessible_name(v.item("checkpoint_1")), QString("Checkpoint 1 not passed"));
    }

    void own_texts_in_every_language_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("texts");
        // search field, prepare button label and name, line button, QR code, checkpoint 1,
        // the entry's caption; the PLC link (no plc.ini here) and the PLC's program, the message
        // line
        QTest::newRow("English") << "English"
                                 << QStringList{"Search program",
                                                "Servo ON",
                                                "Auto mode and servo on",
                                                "Browse products by machine line",
                                                "QR code",
                                                "Checkpoint 1 passed",
                                                "Enter Program number",
                                                "PLC not set up",
                                                "PLC program unknown",
                                                "Last message"};
        QTest::newRow("Japanese")
            << "日本語"
            << QStringList{"プログラムを検索",     "サーボON",  "自動モードにしてサーボON",
                           "ライン別に製品を表示", "QRコード",  "チェックポイント1 通過",
                           "プログラム番号を入力", "PLC未設定", "PLCのプログラム不明",
                           "最新のメッセージ"};
        QTest::newRow("Vietnamese") << "Tiếng Việt"
                                    << QStringList{"Tìm chương trình",
                                                   "Bật servo",
                                                   "Chuyển sang chế độ tự động và bật servo",
                                                   "Xem mã hàng theo dây chuyền",
                                                   "Mã QR",
                                                   "Checkpoint 1 đã qua",
                                                   "Nhập mã số chương trình",
                                                   "Chưa cài đặt PLC",
                                                   "Chưa rõ chương trình PLC",
                                                   "Thông báo gần nhất"};
    }
    // The texts follow a change of language while the screen is shown.
    void own_texts_in_every_language() {
        QFETCH(QString, language);
        QFETCH(QStringList, texts);
        OperatorView v;
        v.open(QSize(1024, 640));
        if (QTest::currentTestFailed())
            return;
        v.show_a_run();
        if (QTest::currentTestFailed())
            return;
        v.f.app->set_lang(language);
        v.f.screen().update_language();
        const QStringList shown{v.item("search_field")->property("placeholderText").toString(),
                                v.text("btn_prepare"),
                                accessible_name(v.item("btn_prepare")),
                                accessible_name(v.item("btn_lines")),
                                accessible_name(v.item("qr_picture")),
                                accessible_name(v.item("checkpoint_1")),
                                v.text("hint_caption"),
                                accessible_name(v.item("plc_link")),
                                accessible_name(v.item("plc_program")),
                                accessible_name(v.item("message_line"))};
        QCOMPARE(shown, texts);
    }

    // A scanner types into whatever has the focus: its digits reach the entry and its Enter
    // looks the scan up with the PLC call (which fails here, without PLC settings, and says
    // so), from every screen, dialog and view; what was in the way closes.
    void a_scan_lands_wherever_the_focus_is_data() {
        QTest::addColumn<QString>("place");
        QTest::newRow("after Servo ON") << "servo";
        QTest::newRow("line selection") << "select_category";
        QTest::newRow("history view") << "history";
        QTest::newRow("settings dialog") << "settings";
        QTest::newRow("language menu") << "menu";
        QTest::newRow("an error") << "error";
    }
    void a_scan_lands_wherever_the_focus_is() {
        QFETCH(QString, place);
        OperatorView v;
        v.open(QSize(1024, 640), {"512.png", "1001.png"});
        if (QTest::currentTestFailed())
            return;
        ImageLoaderScreen& s = v.f.screen();
        s.set_image_name("512");
        const auto click = [&](const char* name) {
            QTest::mouseClick(v.window, Qt::LeftButton, {},
                              on_window(v.item(name)).center().toPoint());
        };
        if (place == "servo") {
            click("btn_prepare"); // fails without PLC settings: an error to close first
            QTRY_VERIFY(s.popups()->popup_open());
            QTest::keyClick(v.window, Qt::Key_Escape);
            QTRY_VERIFY(!s.popups()->popup_open());
        } else if (place == "select_category") {
            click("btn_lines");
        } else if (place == "history") {
            click("btn_history");
        } else if (place == "settings") {
            click("btn_settings");
        } else if (place == "menu") {
            click("btn_language");
        } else if (place == "error") {
            s.popups()->show_error("Image '7' not found.");
        }
        QTest::qWait(300);
        type(v.window, "1001");
        QCOMPARE(s.image_name(), QString("1001"));
        QTest::keyClick(v.window, Qt::Key_Return);
        QTRY_COMPARE(v.f.shown_file(), QString("1001.png"));
        QCOMPARE(s.image_name(), QString("1001"));
        QCOMPARE(v.f.app->current_screen(), QString("image_loader"));
        QTRY_COMPARE(s.popups()->popup_message(), v.f.app->get_lang("plc_error"));
        QVERIFY(!s.run_history()->view_open());
        QVERIFY(!s.settings_room()->menu_open());
        QCOMPARE(s.settings_room()->dialog_open(), place == "settings");
    }

    // After a control has done its work the entry has the keyboard again, so that the next
    // scan lands there without a click.
    void the_entry_takes_the_keyboard_back_data() {
        QTest::addColumn<QString>("control");
        QTest::newRow("Run PLC by the keyboard") << "btn_load";
        QTest::newRow("Servo ON by the keyboard") << "btn_prepare";
        QTest::newRow("the settings dialog") << "btn_settings";
        QTest::newRow("the language menu") << "btn_language";
        QTest::newRow("the history view") << "btn_history";
    }
    void the_entry_takes_the_keyboard_back() {
        QFETCH(QString, control);
        OperatorView v;
        v.open(QSize(1024, 640));
        if (QTest::currentTestFailed())
            return;
        QQuickItem* entry = v.item("image_name");
        v.item(control)->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(v.window, Qt::Key_Space); // pressed from the keyboard
        QTest::qWait(300);
        // Whatever it opened closes with Escape; a message it brought up too.
        for (int i = 0; i < 3 && !entry->hasActiveFocus(); ++i) {
            QTest::keyClick(v.window, Qt::Key_Escape);
            QTest::qWait(200);
        }
        QTRY_VERIFY(entry->hasActiveFocus());
    }
};

QTEST_MAIN(TestOperatorView)
#include "test_operator_view.moc"
