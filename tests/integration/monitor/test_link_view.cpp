// The title bar's PLC link and the message line on the real operator screen, offscreen,
// against a simulated PLC: online, offline since the simulator stopped, online again; the
// PLC's program beside the screen's; a popup's text kept until the next lookup.
#include "app/station_window.h"
#include "monitor_fixture.h"
#include "quick_items.h"
#include "screens_loaded.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QRegularExpression>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(TolvarPlugin)

using namespace tolvar;
using namespace tolvar::testing;

namespace {

struct LinkView {
    MonitorFixture f;
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;

    void open() {
        f.screen.add_image("512.png");
        f.screen.add_image("513.png");
        f.set("program_data", 512);
        f.start();
        window = build(engine, *f.screen.app);
        QVERIFY(window);
        window->resize(1024, 640);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(screens_loaded(window));
    }
    QQuickItem* item(const char* name) const { return find_item(window->contentItem(), name); }
    QString text(const char* name) const { return item(name)->property("text").toString(); }
    QString address() const { return "127.0.0.1:" + QString::number(f.plc.sim.port()); }
};

} // namespace

class TestLinkView : public QObject {
    Q_OBJECT

private slots:
    void online_offline_online() {
        LinkView v;
        v.open();
        const QString address = QRegularExpression::escape(v.address());
        const QRegularExpression online("^PLC " + address + " online, under \\d+ ms$");
        QTRY_VERIFY_WITH_TIMEOUT(online.match(v.text("plc_link")).hasMatch(), 5000);
        QCOMPARE(accessible_name(v.item("plc_link")), v.text("plc_link"));

        const std::uint16_t port = v.f.plc.sim.port();
        v.f.plc.sim.stop();
        const QRegularExpression offline(
            "^PLC " + address + " offline since (\\d\\d:\\d\\d:\\d\\d): connection error$");
        QTRY_VERIFY_WITH_TIMEOUT(offline.match(v.text("plc_link")).hasMatch(), 5000);
        const QString since = offline.match(v.text("plc_link")).captured(1);
        QVERIFY(qAbs(QTime::fromString(since, "HH:mm:ss").secsTo(QTime::currentTime())) <= 3);
        QCOMPARE(accessible_name(v.item("plc_link")), v.text("plc_link"));
        // Later failures keep the time the link went down.
        QTest::qWait(2100);
        QCOMPARE(offline.match(v.text("plc_link")).captured(1), since);

        plcsim::SimulatorOptions options;
        options.port = port;
        plcsim::PlcSimulator again(options);
        again.start();
        QTRY_VERIFY_WITH_TIMEOUT(online.match(v.text("plc_link")).hasMatch(), 5000);
    }

    void plc_program_beside_the_screens() {
        LinkView v;
        v.open();
        // The PLC's program is taken over by the screen: the two agree.
        QTRY_COMPARE_WITH_TIMEOUT(v.text("plc_program"), QString("PLC program 512, on screen 512"),
                                  5000);
        QVERIFY(!v.f.s().run_monitor()->link_status()->programs_differ());
        // A lookup shows another program without calling it.
        v.f.s().set_image_name("513");
        v.f.s().load_image(false);
        QTRY_COMPARE(v.text("plc_program"), QString("PLC program 512 differs from 513 on screen"));
        QVERIFY(v.f.s().run_monitor()->link_status()->programs_differ());
        QCOMPARE(accessible_name(v.item("plc_program")), v.text("plc_program"));
    }

    void message_line_keeps_the_latest_popup() {
        LinkView v;
        v.open();
        QTRY_VERIFY_WITH_TIMEOUT(v.f.s().run_monitor()->link_status()->online(), 5000);
        QCOMPARE(accessible_name(v.item("message_line")), QString("Last message"));
        v.f.s().set_image_name("999");
        v.f.s().load_image(false);
        const QRegularExpression kept("^\\d\\d:\\d\\d:\\d\\d  Image '999' not found\\.$");
        QTRY_VERIFY(kept.match(v.text("message_line")).hasMatch());
        QCOMPARE(accessible_name(v.item("message_line")),
                 "Last message: " + v.text("message_line"));
        // An error stays over applied poll results until the operator closes it; the line
        // keeps its text.
        QTest::qWait(1500);
        QVERIFY(v.f.s().popups()->popup_error());
        v.f.screen.app->dispatch_key(13, QString(), {});
        QTRY_VERIFY(!v.f.s().popups()->popup_open());
        QVERIFY(kept.match(v.text("message_line")).hasMatch());
        // Escape redraws the program shown, its message again: no new lookup.
        v.f.screen.app->dispatch_key(27, QString(), {});
        QTest::qWait(200);
        QVERIFY(kept.match(v.text("message_line")).hasMatch());
        v.f.s().popups()->acknowledge_popup();
        // Until the next lookup.
        v.f.s().set_image_name("512");
        v.f.s().load_image(false);
        QTRY_COMPARE(v.text("message_line"), QString());
        // A lookup with a call keeps the call's message.
        v.f.s().set_image_name("513");
        v.f.s().load_image(true);
        QTRY_VERIFY_WITH_TIMEOUT(v.text("message_line").endsWith("  Calling PLC program..."), 3000);
    }
};

QTEST_MAIN(TestLinkView)
#include "test_link_view.moc"
