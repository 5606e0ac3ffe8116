// The celebration on the real operator screen: the standing display and the success shows,
// the window's keys reaching them on every screen, and the overlay over the real layout.
#include "app/station_window.h"
#include "integration/operator_screen/screen_fixture.h"
#include "screens/image_loader/celebration.h"
#include "screens_loaded.h"
#include "widgets/fireworks_item.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(TolvarPlugin)

using namespace tolvar;
using namespace tolvar::testing;

namespace {

// A key of the window as the station hands it round; true if a handler took it.
bool press(Tolvar& app, char key) {
    return app.dispatch_key(key, QString(QChar::fromLatin1(key)), {});
}

} // namespace

class TestCelebration : public QObject {
    Q_OBJECT

private slots:
    void the_standing_display_answers_the_keys_on_every_screen() {
        ScreenFixture f;
        f.start();
        Celebration& c = *f.screen().celebration();
        QTRY_VERIFY(c.fw());
        FireworksDisplay* fw = c.fw();
        QCOMPARE(fw->particles_per_firework(), 100);
        QVERIFY(!fw->started()); // only the key starts it

        f.app->go_to("products");
        QVERIFY2(!press(*f.app, 's'), "the key goes on to the focused field");
        QTRY_VERIFY(fw->started());
        QVERIFY(!press(*f.app, 'q'));
        QTRY_VERIFY(!fw->started());
        QCOMPARE(c.fw(), fw);
    }

    void one_success_show_at_a_time_data() {
        QTest::addColumn<bool>("stopped_by_q");
        QTest::newRow("left to run") << false;
        QTest::newRow("stopped by q after 1 s") << true;
    }

    void one_success_show_at_a_time() {
        QFETCH(bool, stopped_by_q);
        ScreenFixture f;
        f.start();
        Celebration& c = *f.screen().celebration();
        QElapsedTimer since_asked;
        since_asked.start();
        c.run_fireworks();
        QPointer<FireworksDisplay> show = c.success_show();
        QVERIFY(show && c.fireworks_running());
        QCOMPARE(show->particles_per_firework(), 50);
        QTRY_VERIFY(show->started());

        QTest::qWait(1000);
        c.run_fireworks(); // a second good finish during the show gets none of its own
        QCOMPARE(c.success_show(), show.data());
        if (stopped_by_q) {
            press(*f.app, 'q');
            QTRY_VERIFY(!show->started());
            QVERIFY(show->particles().empty());
            QCOMPARE(c.success_show(), show.data()); // stopped, but still on the screen
        }

        QTRY_VERIFY_WITH_TIMEOUT(!c.fireworks_running(), 4000);
        const qint64 removed_after = since_asked.elapsed();
        QVERIFY2(removed_after >= 3000 && removed_after < 4500, QByteArray::number(removed_after));
        QVERIFY2(!show, "a removed show is discarded");
        QVERIFY(!c.success_show());

        c.run_fireworks(); // the next good finish after the removal has its show
        QVERIFY(c.success_show() && c.fireworks_running());
        QTRY_VERIFY(c.success_show()->started());
    }

    void the_overlay_covers_the_screen_and_lets_presses_through() {
        ScreenFixture f;
        f.add_image("512.png");
        f.start();
        f.app->set_lang("English");
        QQmlApplicationEngine engine;
        QQuickWindow* window = build(engine, *f.app);
        QVERIFY(window);
        window->resize(1280, 800);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(screens_loaded(window));
        f.screen().on_enter();
        auto item = [window](const char* name) {
            return window->findChild<QQuickItem*>(QString::fromLatin1(name));
        };
        Celebration& c = *f.screen().celebration();

        c.run_fireworks();
        auto* success = window->findChild<FireworksItem*>("success_show");
        QVERIFY(success);
        QTRY_COMPARE(success->display(), c.success_show());
        QTRY_VERIFY(!c.success_show()->particles().empty());
        QCOMPARE(c.success_show()->area_width(), 1280.0);
        QCOMPARE(c.success_show()->area_height(), 800.0);

        f.screen().set_image_name("512");
        QQuickItem* load = item("btn_load");
        const QPointF centre = load->mapToScene({load->width() / 2, load->height() / 2});
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
        QTRY_COMPARE(f.shown_file(), QString("512.png"));
        f.screen().popups()->acknowledge_popup(); // the program call fails without PLC settings

        // An "s" typed into a field is the field's: no show over the screen.
        QQuickItem* search = item("search_field");
        search->forceActiveFocus();
        QTest::keyClick(window, 's');
        QCOMPARE(search->property("text").toString(), QString("s"));
        QTest::qWait(50);
        QVERIFY(c.fw() && !c.fw()->started());
        // With the focus on a control that is no text field, "s" starts the standing display.
        item("btn_load")->forceActiveFocus();
        QTest::keyClick(window, 's');
        QTRY_VERIFY(c.fw()->started());

        QQuickItem* overlay = item("celebration");
        QVERIFY(overlay->isVisible());
        f.app->go_to("products");
        QTRY_VERIFY(!overlay->isVisible());
    }
};

QTEST_MAIN(TestCelebration)
#include "test_celebration.moc"
