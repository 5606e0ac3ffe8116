// The real operator screen layout, offscreen: named items, keys through the window,
// the picture shown, and the popup closed by a click outside it.
#include "screen_fixture.h"
#include "shell/station_window.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(TolvarPlugin)

using namespace tolvar;
using namespace tolvar::testing;

class TestOperatorView : public QObject {
    Q_OBJECT

    QQuickItem* item(QQuickWindow* window, const char* name) {
        return window->findChild<QQuickItem*>(QString::fromLatin1(name));
    }

private slots:
    void layout_binds_to_the_screen() {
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
        f.screen().on_enter();

        for (const char* name : {"image_name", "image_box", "qr_code", "product_name", "btn_load",
                                 "btn_run", "toolbar", "check_points", "container"})
            QVERIFY2(item(window, name), name);
        QCOMPARE(item(window, "btn_load")->property("text").toString(), QString("Run PLC"));
        QTRY_VERIFY(item(window, "image_name")->hasActiveFocus());

        // Typing goes to the entry; Enter is the window's, whatever has the focus.
        for (char c : QByteArray("512"))
            QTest::keyClick(window, c);
        QCOMPARE(f.screen().image_name(), QString("512"));
        QTest::keyClick(window, Qt::Key_Return);
        QCOMPARE(f.shown_file(), QString("512.png"));
        QTRY_COMPARE(item(window, "setup_picture")->property("status").toInt(), 1); // Ready
        QVERIFY(!item(window, "qr_picture")->property("source").toString().isEmpty());
        // Enter asked for a program call, which fails without PLC settings.
        QTRY_COMPARE(f.screen().popup_message(), f.app->get_lang("plc_error"));

        // A click outside the popup closes it and empties the slot.
        f.screen().show_popup("message");
        QTRY_VERIFY(f.screen().popup_open());
        QTRY_VERIFY(window->findChild<QObject*>("popup")->property("opened").toBool());
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(!f.screen().popup_open());
        f.screen().show_popup("next");
        QTRY_COMPARE(f.screen().popup_message(), QString("next"));
    }
};

QTEST_MAIN(TestOperatorView)
#include "test_operator_view.moc"
