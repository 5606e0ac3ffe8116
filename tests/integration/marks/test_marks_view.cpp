// The marked image and the drawing tools in the real layouts, offscreen, in a window of
// the smallest size the station allows: wheel zoom and its limits, where a press lands in
// the marks file, the adding flow with each way out of the save dialog, the eye, the
// remove dialog, and buttons that wait for the first image.
#include "app/station_window.h"
#include "marks_fixture.h"
#include "screens_loaded.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>
#include <nlohmann/json.hpp>

Q_IMPORT_QML_PLUGIN(TolvarPlugin)

using namespace tolvar;
using namespace tolvar::testing;

namespace {

struct ViewFixture : MarksFixture {
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;

    void open(const std::optional<QByteArray>& marks = std::nullopt) {
        add_image("512.png");
        start_with(marks);
        window = build(engine, *app);
        QVERIFY(window);
        window->resize(1024, 640);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(screens_loaded(window));
        screen().on_enter();
        rest();
    }

    QQuickItem* item(const char* name) const {
        auto* found = window->findChild<QQuickItem*>(QString::fromLatin1(name));
        if (!found)
            qWarning("no item %s", name);
        return found;
    }
    QObject* dialog() const { return window->findChild<QObject*>("checkpoint_dialog"); }
    QQuickItem* container() const { return item("marked_image"); }
    QPointF centre(const QQuickItem* of) const {
        return of->mapToScene({of->width() / 2, of->height() / 2});
    }
    // A point of the container's untransformed frame, on the screen.
    QPointF on_screen(QPointF in_container) const { return container()->mapToScene(in_container); }

    void click(QPointF at) const { QTest::mouseClick(window, Qt::LeftButton, {}, at.toPoint()); }
    void click(const char* name) const {
        QQuickItem* button = item(name);
        QVERIFY(button && button->isVisible());
        click(centre(button));
    }
    void wheel(QPointF at, QPoint delta) const {
        QWheelEvent event(at, window->mapToGlobal(at), {}, delta, Qt::NoButton, {},
                          Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(window, &event);
    }
    void drag(QPointF from, QPointF by) const {
        QTest::mousePress(window, Qt::LeftButton, {}, from.toPoint());
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(window, (from + by * step / 10).toPoint(), 10);
        QTest::mouseRelease(window, Qt::LeftButton, {}, (from + by).toPoint(), 10);
    }
    void type(const QString& text) const {
        QQuickItem* field = item("checkpoint_field");
        QTRY_VERIFY(field->hasActiveFocus());
        for (QChar c : text)
            QTest::keyClick(window, c.toLatin1());
    }

    // The point markers and the number labels drawn in the container.
    QList<QQuickItem*> drawn(const char* name) const {
        QList<QQuickItem*> found;
        for (QQuickItem* child : container()->childItems())
            if (child->objectName() == QLatin1String(name))
                found << child;
        return found;
    }
    QList<QQuickItem*> markers() const { return drawn("mark_point"); }

    // The first point stored for checkpoint `number` of product 512.
    QPointF stored(const char* number) {
        try {
            const auto marks = nlohmann::ordered_json::parse(read().value_or("{}").toStdString());
            const auto& p = marks.at("512").at(number).at(0);
            return {p.at("x").get<double>(), p.at("y").get<double>()};
        } catch (const nlohmann::ordered_json::exception&) {
            return {-1, -1};
        }
    }
};

void fuzzy_compare(QPointF actual, QPointF expected) {
    QVERIFY2((actual - expected).manhattanLength() < 1.0,
             qPrintable(QString("(%1, %2) is not near (%3, %4)")
                            .arg(actual.x())
                            .arg(actual.y())
                            .arg(expected.x())
                            .arg(expected.y())));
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
        const QPointF at = over_picture ? f.centre(f.container())
                                        : box->mapToScene({box->width() * 0.05, box->height() / 2});
        for (QPoint turn : turns)
            f.wheel(at, turn);
        QCOMPARE(qRound(f.container()->scale() * 1e4), qRound(scale * 1e4));
        QCOMPARE(f.container()->transformOrigin(), QQuickItem::Center);
    }

    // Local frame: origin bottom-left, y up, pixels at scale 1.
    void a_press_is_stored_in_the_local_frame_and_drawn_where_it_was() {
        ViewFixture f;
        f.open();
        f.show("512");
        const double h = f.image()->height();
        const QPoint press = f.on_screen({100, 50}).toPoint();
        const QPointF pressed = f.container()->mapFromScene(press); // Qt's frame: y down
        f.click("btn_add_mark");
        MarksFixture::rest();
        f.click(press);
        f.type("5");
        f.click("dialog_confirm");
        MarksFixture::rest();
        QCOMPARE(f.stored("5"), QPointF(pressed.x(), h - pressed.y()));
        QTRY_VERIFY(!f.dialog()->property("visible").toBool());
        QTRY_COMPARE(f.markers().size(), 1);
        fuzzy_compare(f.centre(f.markers()[0]), press);
        // Its label's bottom-left corner at (x + 5, y + 2).
        const QList<QQuickItem*> labels = f.drawn("mark_label");
        QCOMPARE(labels.size(), 1);
        fuzzy_compare(labels[0]->mapToScene({0, labels[0]->height()}), press + QPointF(5, -2));
        QCOMPARE(labels[0]->property("text").toString(), QString("5"));

        // Zoomed and dragged: the pending point sits under the press, and is stored where
        // the picture was pressed.
        for (int i = 0; i < 3; ++i)
            f.wheel(f.centre(f.container()), {0, 120});
        f.drag(f.on_screen({300, 200}), {40, 30});
        MarksFixture::rest();

        QCOMPARE(qRound(f.container()->scale() * 1000), 1331);
        const QPointF picture_point(200, 150);
        const QPointF second = f.on_screen(picture_point);
        f.click("btn_add_mark");
        MarksFixture::rest();
        f.click(second);
        QTRY_VERIFY(f.tools().dialog_shown());
        QCOMPARE(f.markers().size(), 1); // the stored marks' points give way to the new one
        fuzzy_compare(f.centre(f.markers()[0]), second);
        f.type("6");
        f.click("dialog_confirm");
        MarksFixture::rest();

        fuzzy_compare(f.stored("6"), {picture_point.x(), h - picture_point.y()});
        // The fresh image starts at scale 1, centred, with both marks.
        QCOMPARE(f.container()->scale(), 1.0);
        QTRY_COMPARE(f.markers().size(), 2);
        fuzzy_compare(f.centre(f.markers()[1]), f.on_screen(picture_point));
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
        QTest::newRow("a press outside the dialog") << "3"
                                                    << "outside"
                                                    << "";
        QTest::newRow("SAVE 7") << "7"
                                << "dialog_confirm"
                                << "";
        QTest::newRow("SAVE 0") << "0"
                                << "dialog_confirm"
                                << "Checkpoint number must be between 1 and 20!";
        QTest::newRow("SAVE 21") << "21"
                                 << "dialog_confirm"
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
        f.show("512");
        QQuickItem* add = f.item("btn_add_mark");
        f.click("btn_add_mark");
        QTRY_VERIFY(!add->isEnabled());
        QVERIFY(f.image()->is_adding_point());
        // A press beside the picture places nothing and leaves the adding on.
        QQuickItem* box = f.item("image_box");
        f.click(box->mapToScene({box->width() * 0.05, box->height() / 2}));
        MarksFixture::rest();
        QVERIFY(!f.tools().dialog_shown());
        QVERIFY(f.image()->is_adding_point());

        const QPointF press = f.on_screen({120, 80});
        f.click(press);
        QTRY_VERIFY(f.dialog()->property("opened").toBool());
        QCOMPARE(f.dialog()->property("title").toString(), QString("Save Checkpoint"));
        QCOMPARE(f.item("checkpoint_field")->property("placeholderText").toString(),
                 QString("Enter checkpoint number"));
        if (!typed.isEmpty())
            f.type(typed);
        QSignalSpy lookups(&f.screen(), &ImageLoaderScreen::lookup_done);
        if (answer == "escape")
            QTest::keyClick(f.window, Qt::Key_Escape);
        else if (answer == "outside")
            f.click(QPointF(5, f.window->height() - 5));
        else
            f.click(qPrintable(answer));
        MarksFixture::rest();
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
            MarksFixture::rest();
            QVERIFY(!f.screen().popups()->popup_open());
        }
        QTRY_VERIFY(add->isEnabled());
        QVERIFY(!lookups.isEmpty());
        QVERIFY(!f.image()->is_adding_point());
        QVERIFY(f.image()->points_data().isEmpty());
        const bool saved = answer == "dialog_confirm" && message.isEmpty();
        QCOMPARE(f.read().has_value(), saved);
        QTRY_COMPARE(f.markers().size(), saved ? 1 : 0);
        if (saved)
            fuzzy_compare(f.centre(f.markers()[0]), press);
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
        MarksFixture::rest();
        QCOMPARE(lookups.size(), 1);
        QCOMPARE(eye->property("icon_name").toString(), QString("eye-off"));
        QCOMPARE(eye->property("accessible_name").toString(), QString("Show marks"));
        QCOMPARE(f.markers().size(), 0);
        QCOMPARE(f.image()->product_id(), QString("512"));
        f.click("btn_eye");
        MarksFixture::rest();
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
        MarksFixture::rest();
        f.click("btn_remove_marks");
        QTRY_VERIFY(f.dialog()->property("opened").toBool());
        QCOMPARE(f.dialog()->property("title").toString(), QString("Remove Checkpoint"));
        QCOMPARE(f.item("dialog_confirm")->property("text").toString(), QString("REMOVE"));
        f.type("5");
        QSignalSpy lookups(&f.screen(), &ImageLoaderScreen::lookup_done);
        f.click("dialog_confirm");
        MarksFixture::rest();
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
        MarksFixture::rest();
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
            const QRectF rect = button->mapRectToScene({0, 0, button->width(), button->height()});
            QVERIFY(QRectF(0, 0, 1024, 640).contains(rect));
        }
    }
};

QTEST_MAIN(TestMarksView)
#include "test_marks_view.moc"
