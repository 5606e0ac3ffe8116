// The screen manager with the real layouts, offscreen: screen switches that follow each
// other faster than the fall-out transition leave the current screen alone on the window,
// whole, and the one that takes the clicks.
#include "app/station_window.h"
#include "integration/operator_screen/screen_fixture.h"
#include "screens_loaded.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(TolvarPlugin)

using namespace tolvar;
using namespace tolvar::testing;

namespace {

const QStringList screen_names{"image_loader", "select_category", "products"};

QQuickItem* screen_item(QQuickWindow* window, const QString& name) {
    auto* manager = window->findChild<QQuickItem*>("sm");
    QVariant item;
    QMetaObject::invokeMethod(manager, "screenItem", Q_RETURN_ARG(QVariant, item),
                              Q_ARG(QVariant, name));
    return item.value<QQuickItem*>();
}

} // namespace

class TestScreenManager : public QObject {
    Q_OBJECT

private slots:
    void quick_switches_leave_the_current_screen_alone_data() {
        QTest::addColumn<QStringList>("switches");
        QTest::newRow("on to a third screen") << QStringList{"select_category", "products"};
        QTest::newRow("there and back") << QStringList{"select_category", "image_loader"};
        QTest::newRow("three") << QStringList{"products", "select_category", "image_loader"};
    }
    void quick_switches_leave_the_current_screen_alone() {
        QFETCH(QStringList, switches);
        ScreenFixture f;
        f.start();
        QQmlApplicationEngine engine;
        QQuickWindow* window = build(engine, *f.app);
        QVERIFY(window);
        window->resize(1024, 640);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(screens_loaded(window));
        QTRY_VERIFY(screen_item(window, "image_loader"));

        // Each switch 50 ms after the one before, within the 200 ms of the transition.
        for (const QString& name : switches) {
            f.app->go_to(name, "left");
            QTest::qWait(50);
        }
        QTest::qWait(400);

        const QString current = switches.last();
        QTRY_VERIFY(screen_item(window, current));
        for (const QString& name : screen_names) {
            // A screen is made when it is first shown.
            QQuickItem* screen = screen_item(window, name);
            QCOMPARE(screen && screen->isVisible(), name == current);
        }
        QQuickItem* shown = screen_item(window, current);
        QCOMPARE(shown->opacity(), 1.0);
        QCOMPARE(shown->scale(), 1.0);
        QCOMPARE(shown->z(), 0.0);

        // A press where the operator screen's search field lies (shrunk, had that screen
        // been left half faded on top) goes to the current screen.
        QQuickItem* search = window->findChild<QQuickItem*>("search_field");
        const QPoint spot =
            search->mapToScene(QPointF(search->width(), search->height()) / 2).toPoint();
        QTest::mousePress(window, Qt::LeftButton, {}, spot);
        QQuickItem* grabber = window->mouseGrabberItem();
        QTest::mouseRelease(window, Qt::LeftButton, {}, spot);
        const QString taker = grabber ? grabber->objectName() : QString();
        QVERIFY2(!grabber || shown->isAncestorOf(grabber),
                 qPrintable("the press went to '" + taker + "' of another screen"));
        QCOMPARE(search->hasActiveFocus(), current == "image_loader");
    }

    // The line selection and the product list are made when first shown, not at start,
    // and kept once made.
    void screens_made_when_first_shown() {
        ScreenFixture f;
        f.start();
        QQmlApplicationEngine engine;
        QQuickWindow* window = build(engine, *f.app);
        QVERIFY(window);
        window->resize(1024, 640);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(screens_loaded(window));
        QTest::qWait(500);
        QVERIFY(screen_item(window, "image_loader"));
        QVERIFY(!screen_item(window, "select_category"));
        QVERIFY(!screen_item(window, "products"));
        f.app->go_to("select_category", "left");
        QTRY_VERIFY(screen_item(window, "select_category"));
        QVERIFY(!screen_item(window, "products"));
        f.app->go_to("products", "left");
        QTRY_VERIFY(screen_item(window, "products"));
        QQuickItem* lines = screen_item(window, "select_category");
        f.app->go_to("image_loader", "right");
        QTest::qWait(400);
        QCOMPARE(screen_item(window, "select_category"), lines);
        QVERIFY(screen_item(window, "products"));
    }
};

QTEST_MAIN(TestScreenManager)
#include "test_screen_manager.moc"
