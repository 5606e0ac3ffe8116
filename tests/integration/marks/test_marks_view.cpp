// The marked image and the drawing tools in the real layouts, offscreen, in a window of
// the smallest size the station allows: wheel zoom and its limits, where a press lands in
// the marks file, the adding flow with each way out of the save dialog, zoom and pan kept
// over the lookups the marks run, the eye, the remove dialog, what the message line
// confirms, points only on the picture, labels kept whole at the frame's edges, and
// buttons that wait for the first image.
#include "view_fixture.h"

#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>

// Drives the QML view with synthetic mouse, wheel and key events and checks the result on three
// sides: the items drawn, the state of the screen and its tools, and the marks file. ViewFixture
// puts a real window on top of MarksFixture; a test calls open() first, then show() to get an
// image, and only then can it press on the picture. Station work is partly deferred, so input is
// followed by rest() or a QTRY check before the outcome is read. The import links the static QML
// plugin into this executable, so that the engine can find the module's types.
Q_IMPORT_QML_PLUGIN(TolvarPlugin)

using namespace tolvar;
using namespace tolvar::testing;

namespace {

void near(QPointF actual, QPointF expected, double within = 1.0) {
    QVERIFY2(distance(actual, expected) < within,
             qPrintable(text_of(actual) + " is not near " + text_of(expected)));
}

QRectF scene_rect(const QQuickItem* item) {
    return item->mapRectToScene({0, 0, item->width(), item->height()});
}

// The local frame of the current image: origin bottom-left, y up, pixels at scale 1.
QPointF local_of(ViewFixture& f, QPointF scene) {
    return f.image()->frame().from_view(f.container()->mapFromScene(scene));
}

} // namespace

class TestMarksView : public QObject {
    Q_OBJECT

private slots:
    void wheel_zoom_data() {
        QTest::addColumn<QList<QPoint>>("turns");
        QTest::addColumn<bool>("over_picture");
        QTest::addColumn<double>("scale");
        const QPoint in(0, 120), out(0, -120);
        QTest::newRow("25 in reach about 10.83") << QList<QPoint>(25, in) << true << 10.8347;
        QTest::newRow("a 26th does nothing") << QList<QPoint>(26, in) << true << 10.8347;
        QTest::newRow("out at 1 does nothing") << QList<QPoint>{out} << true << 1.0;
        QTest::newRow("in, out") << QList<QPoint>{in, out} << true << 0.88;
        QTest::newRow("in, out, out") << QList<QPoint>{in, out, out} << true << 0.88;
        QTest::newRow("sideways") << QList<QPoint>{QPoint(120, 0)} << true << 1.0;
        QTest::newRow("a notch in eight parts") << QList<QPoint>(8, QPoint(0, 15)) << true << 1.1;
        QTest::newRow("beside the picture, in its box") << QList<QPoint>{in, in} << false << 1.21;
    }
    void wheel_zoom() {
        QFETCH(QList<QPoint>, turns);
        QFETCH(bool, over_picture);
        QFETCH(double, scale);
        ViewFixture f;
        f.open();
        f.show("512");
        QQuickItem* box = f.item("image_box");
        // The container is 0.8 of the box's width, centred: its left tenth is bare box.
        const QPointF at = over_picture ? ViewFixture::centre(f.container())
                                        : box->mapToScene({box->width() * 0.05, box->height() / 2});
        for (QPoint turn : turns)
            f.wheel(at, turn);
        QCOMPARE(qRound(f.container()->scale() * 1e4), qRound(scale * 1e4));
        QCOMPARE(f.container()->transformOrigin(), QQuickItem::Center);
    }

    // Stored in the local frame, drawn where it was pressed, its label's bottom-left corner
    // at (x + 5, y + 2); zoomed and dragged, the press still lands where the picture was
    // pressed, and the save keeps the zoom and the drag.
    void a_press_is_stored_in_the_local_frame_and_drawn_where_it_was() {
        ViewFixture f;
        f.open();
        f.show_ready("512");
        const QPointF press = f.on_picture({0.3, 0.6});
        f.click("btn_add_mark");
        f.rest();
        f.click(press);
        f.type("5");
        f.click("dialog_confirm");
        f.rest();
        near(f.stored("5"), local_of(f, press), 1e-6);
        QTRY_VERIFY(!f.dialog()->property("visible").toBool());
        QTRY_COMPARE(f.markers().size(), 1);
        near(ViewFixture::centre(f.markers()[0]), press);
        const QList<QQuickItem*> labels = f.drawn("mark_label");
        QCOMPARE(labels.size(), 1);
        near(labels[0]->mapToScene({0, labels[0]->height()}), press + QPointF(5, -2));
        QCOMPARE(labels[0]->property("text").toString(), QString("5"));

        for (int i = 0; i < 3; ++i)
            f.wheel(ViewFixture::centre(f.container()), {0, 120});
        f.drag(f.on_picture({0.7, 0.7}), {40, 30});
        f.rest();
        QCOMPARE(qRound(f.container()->scale() * 1000), 1331);
        const double pan_x = f.image()->pan_x();
        const double pan_y = f.image()->pan_y();
        QVERIFY(pan_x != 0 && pan_y != 0);

        const QPointF second = f.on_picture({0.6, 0.4});
        const QPointF second_local = local_of(f, second);
        f.click("btn_add_mark");
        f.rest();
        f.click(second);
        QTRY_VERIFY(f.tools().dialog_shown());
        QCOMPARE(f.markers().size(), 1); // the stored marks' points give way to the new one
        near(ViewFixture::centre(f.markers()[0]), second);
        f.type("6");
        QTest::keyClick(f.window, Qt::Key_Return); // Enter is the dialog's SAVE
        f.rest();
        near(f.stored("6"), second_local, 1e-6);
        // The fresh image of the lookup after the save keeps the zoom and the drag.
        QCOMPARE(qRound(f.container()->scale() * 1000), 1331);
        QCOMPARE(f.image()->pan_x(), pan_x);
        QCOMPARE(f.image()->pan_y(), pan_y);
        QTRY_COMPARE(f.markers().size(), 2);
        near(ViewFixture::centre(f.markers()[1]), second);
        QVERIFY(f.screen().message_line()->text().endsWith("Checkpoint 6 saved for 512"));
    }

    void adding_flow_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("message");
        QTest::newRow("Escape") << ""
                                << "escape"
                                << "";
        QTest::newRow("CANCEL") << "3"
                                << "dialog_cancel"
                                << "";
        QTest::newRow("SAVE 7") << "7"
                                << "dialog_confirm"
                                << "";
        QTest::newRow("Enter 7") << "7"
                                 << "enter"
                                 << "";
        QTest::newRow("SAVE 0") << "0"
                                << "dialog_confirm"
                                << "Checkpoint number must be between 1 and 20!";
        QTest::newRow("Enter 21") << "21"
                                  << "enter"
                                  << "Checkpoint number must be between 1 and 20!";
        QTest::newRow("SAVE nothing") << ""
                                      << "dialog_confirm"
                                      << "Please enter a valid checkpoint number!";
        QTest::newRow("SAVE -3") << "-3"
                                 << "dialog_confirm"
                                 << "Please enter a valid checkpoint number!";
    }
    void adding_flow() {
        QFETCH(QString, typed);
        QFETCH(QString, answer);
        QFETCH(QString, message);
        ViewFixture f;
        f.open();
        f.show_ready("512");
        QQuickItem* add = f.item("btn_add_mark");
        f.click("btn_add_mark");
        QTRY_VERIFY(!add->isEnabled());
        QVERIFY(f.image()->is_adding_point());
        // A press beside the picture places nothing and leaves the adding on.
        QQuickItem* box = f.item("image_box");
        f.click(box->mapToScene({box->width() * 0.05, box->height() / 2}));
        f.rest();
        QVERIFY(!f.tools().dialog_shown());
        QVERIFY(f.image()->is_adding_point());

        const QPointF press = f.on_picture({0.2, 0.3});
        f.click(press);
        QTRY_VERIFY(f.dialog()->property("opened").toBool());
        QCOMPARE(f.dialog()->property("title").toString(), QString("Save Checkpoint"));
        QCOMPARE(f.item("checkpoint_field")->property("placeholderText").toString(),
                 QString("Enter checkpoint number"));
        if (!typed.isEmpty())
            f.type(typed);
        // A press beside the dialog (the second click of a double-click, a re-aim on the
        // picture) keeps it, with the point placed.
        f.click(QPointF(5, f.window->height() - 5));
        f.rest();
        QVERIFY(f.dialog()->property("opened").toBool());
        QCOMPARE(f.image()->points_data().size(), 1);

        QSignalSpy lookups(&f.screen(), &ImageLoaderScreen::lookup_done);
        if (answer == "escape")
            QTest::keyClick(f.window, Qt::Key_Escape);
        else if (answer == "enter")
            QTest::keyClick(f.window, Qt::Key_Return);
        else
            f.click(qPrintable(answer));
        f.rest();
        QTRY_VERIFY(!f.dialog()->property("visible").toBool());
        QTRY_VERIFY(!f.screen().popups()->dialog_open());

        if (!message.isEmpty()) {
            // Rejected: the red point and the disabled button stay until Escape.
            QTRY_COMPARE(f.screen().popups()->popup_message(), message);
            QVERIFY(f.screen().popups()->popup_open());
            QCOMPARE(lookups.size(), 0);
            QCOMPARE(f.markers().size(), 1);
            QCOMPARE(f.markers()[0]->property("color").value<QColor>(), QColor(255, 0, 0));
            QVERIFY(!add->isEnabled());
            QVERIFY(!f.read());
            QTest::keyClick(f.window, Qt::Key_Escape);
            f.rest();
            QVERIFY(!f.screen().popups()->popup_open());
        }
        QTRY_VERIFY(add->isEnabled());
        QVERIFY(!lookups.isEmpty());
        QVERIFY(!f.image()->is_adding_point());
        QVERIFY(f.image()->points_data().isEmpty());
        const bool saved = (answer == "dialog_confirm" || answer == "enter") && message.isEmpty();
        QCOMPARE(f.read().has_value(), saved);
        QTRY_COMPARE(f.markers().size(), saved ? 1 : 0);
        // Enter ends the dialog and nothing else: no program call.
        QVERIFY(!f.screen().popups()->popup_open() || !message.isEmpty());
        if (saved)
            near(ViewFixture::centre(f.markers()[0]), press);
    }

    // Saving over a checkpoint that has a mark says so before SAVE and after it; a removal
    // is confirmed; neither changes the zoom.
    void replacing_and_removing_are_said() {
        ViewFixture f;
        f.open();
        f.show_ready("512");
        f.wheel(ViewFixture::centre(f.container()), {0, 120});
        for (const char* number : {"4", "4"}) {
            f.click("btn_add_mark");
            f.rest();
            f.click(f.on_picture({0.5, 0.5}));
            QTRY_VERIFY(f.tools().dialog_shown());
            f.type(number);
            QQuickItem* notice = f.item("checkpoint_notice");
            const bool has_mark = f.marks().product("512") != nullptr;
            QCOMPARE(notice->isVisible(), has_mark);
            if (has_mark)
                QCOMPARE(notice->property("text").toString(),
                         QString("Checkpoint 4 has a mark: SAVE replaces it."));
            QTest::keyClick(f.window, Qt::Key_Return);
            f.rest();
            QTRY_VERIFY(!f.dialog()->property("visible").toBool());
            QTRY_VERIFY(f.screen().message_line()->text().contains("saved"));
            QVERIFY2(f.screen().message_line()->text().endsWith(
                         has_mark ? "Checkpoint 4 saved for 512, in place of its earlier mark"
                                  : "Checkpoint 4 saved for 512"),
                     qPrintable(f.screen().message_line()->text()));
        }
        QCOMPARE(qRound(f.container()->scale() * 100), 110);
        f.click("btn_remove_marks");
        QTRY_VERIFY(f.dialog()->property("opened").toBool());
        f.type("4");
        QTest::keyClick(f.window, Qt::Key_Return);
        f.rest();
        QTRY_VERIFY(f.screen().message_line()->text().endsWith("Checkpoint 4 removed for 512"));
        QCOMPARE(f.markers().size(), 0);
        QCOMPARE(qRound(f.container()->scale() * 100), 110);
    }

    // A portrait picture leaves bands beside it in the frame: a press there places nothing.
    void a_point_is_taken_only_on_the_picture() {
        ViewFixture f;
        QDir().mkpath(f.images());
        QVERIFY(picture_with_feature({300, 600}, {0.5, 0.5}).save(f.images() + "/512.png"));
        f.open();
        f.show_ready("512");
        const QRectF picture = scene_rect(f.picture());
        const QRectF frame = scene_rect(f.container());
        QVERIFY(picture.left() > frame.left() + 20);
        f.click("btn_add_mark");
        f.rest();
        f.click({(frame.left() + picture.left()) / 2, picture.center().y()});
        f.click({(frame.right() + picture.right()) / 2, picture.center().y()});
        f.rest();
        QVERIFY(!f.tools().dialog_shown());
        QVERIFY(f.image()->is_adding_point());
        f.click(picture.topLeft() + QPointF(2, 2));
        QTRY_VERIFY(f.tools().dialog_shown());
    }

    // Labels of marks at the picture's corners stay inside the frame.
    void labels_near_an_edge_stay_whole() {
        ViewFixture f;
        f.open();
        f.show_ready("512");
        const double w = f.image()->width();
        const double h = f.image()->height();
        f.write(QStringLiteral(R"({"512": {"1": [{"x": %1, "y": %2}], "2": [{"x": 1, "y": 1}],
                                  "3": [{"x": 1, "y": %2}], "4": [{"x": %1, "y": 1}]}})")
                    .arg(w - 1)
                    .arg(h - 1)
                    .toUtf8());
        f.show_ready("512");
        QTRY_COMPARE(f.drawn("mark_label").size(), 4);
        const QRectF frame(0, 0, w, h);
        for (const QQuickItem* label : f.drawn("mark_label")) {
            const QRectF at(label->x(), label->y(), label->width(), label->height());
            QVERIFY2(frame.contains(at), qPrintable(label->property("text").toString()));
        }
    }

    void eye_toggled_twice() {
        ViewFixture f;
        f.open(R"({"512": {"4": [{"x": 10, "y": 10}]}})");
        f.show("512");
        QQuickItem* eye = f.item("btn_eye");
        QTRY_COMPARE(f.markers().size(), 1);
        QCOMPARE(eye->property("accessible_name").toString(), QString("Hide marks"));
        QSignalSpy lookups(&f.screen(), &ImageLoaderScreen::lookup_done);
        f.click("btn_eye");
        f.rest();
        QCOMPARE(lookups.size(), 1);
        QCOMPARE(eye->property("icon_name").toString(), QString("eye-off"));
        QCOMPARE(eye->property("accessible_name").toString(), QString("Show marks"));
        QCOMPARE(f.markers().size(), 0);
        QCOMPARE(f.image()->product_id(), QString("512"));
        f.click("btn_eye");
        f.rest();
        QCOMPARE(lookups.size(), 2);
        QCOMPARE(eye->property("icon_name").toString(), QString("eye"));
        QTRY_COMPARE(f.markers().size(), 1);
    }

    void remove_dialog() {
        ViewFixture f;
        f.open();
        f.show("512");
        // No marks for the product: a message, no dialog.
        f.click("btn_remove_marks");
        QTRY_COMPARE(f.screen().popups()->popup_message(),
                     QString("No saved data found for product 512!"));
        QVERIFY(!f.screen().popups()->dialog_open());
        f.take_popup();
        QTRY_VERIFY(!f.window->findChild<QObject*>("popup")->property("visible").toBool());

        f.write(R"({"512": {"4": [{"x": 10, "y": 10}], "5": [{"x": 30, "y": 10}]}})");
        f.show("512");
        f.image()->check_position(512, {3}); // checkpoint 4 passed
        f.rest();
        f.click("btn_remove_marks");
        QTRY_VERIFY(f.dialog()->property("opened").toBool());
        QCOMPARE(f.dialog()->property("title").toString(), QString("Remove Checkpoint"));
        QCOMPARE(f.item("dialog_confirm")->property("text").toString(), QString("REMOVE"));
        f.type("5");
        QSignalSpy lookups(&f.screen(), &ImageLoaderScreen::lookup_done);
        f.click("dialog_confirm");
        f.rest();
        // What is left is drawn again, red even for a passed checkpoint; no lookup follows.
        QTRY_COMPARE(f.markers().size(), 1);
        QCOMPARE(f.markers()[0]->property("color").value<QColor>(), QColor(255, 0, 0));
        QCOMPARE(lookups.size(), 0);
        QVERIFY(!f.screen().popups()->dialog_open());
    }

    void buttons_wait_for_the_first_image() {
        ViewFixture f;
        f.open();
        QSignalSpy lookups(&f.screen(), &ImageLoaderScreen::lookup_done);
        for (const char* name : {"btn_add_mark", "btn_remove_marks", "btn_eye"}) {
            QVERIFY(!f.item(name)->isEnabled());
            f.click(name);
        }
        f.rest();
        QVERIFY(!f.screen().popups()->popup_open());
        QVERIFY(!f.screen().popups()->dialog_open());
        QVERIFY(f.tools().eye_open());
        QCOMPARE(lookups.size(), 0);
        // Each has a name that says what it does, and fits the window.
        f.show("512");
        for (const auto& [name, text] : {std::pair{"btn_add_mark", "Add checkpoint mark"},
                                         {"btn_remove_marks", "Remove checkpoint marks"},
                                         {"btn_eye", "Hide marks"}}) {
            QQuickItem* button = f.item(name);
            QVERIFY(button->isEnabled());
            QCOMPARE(button->property("accessible_name").toString(), QString(text));
            QVERIFY(QRectF(0, 0, 1024, 640).contains(scene_rect(button)));
        }
    }
};

QTEST_MAIN(TestMarksView)
#include "test_marks_view.moc"
