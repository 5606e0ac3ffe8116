// The run history over the real operator screen, offscreen at the smallest window: opened
// from the title bar, the day's runs per hour and the latest runs from the database,
// everything inside the window with its accessible name, its texts in the station's
// language, and a database that cannot be read named as such and left untouched.
#include "history/history_spool.h"
#include "history/history_store.h"
#include "integration/browsing/browsing_fixture.h"
#include "quick_items.h"
#include "screens/image_loader/history_room.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(TolvarPlugin)

using namespace tolvar;
using namespace tolvar::testing;

namespace {

void store_runs(const QList<std::pair<QTime, bool>>& runs) {
    HistoryStore store;
    QVERIFY2(store.open(history_path()), qPrintable(store.error()));
    for (const auto& [time, ok] : runs) {
        RunRecord r;
        r.program = 512;
        r.product_name = "Bracket";
        r.line = "P300";
        r.uid = new_run_uid();
        r.started = QDateTime(QDate::currentDate(), time).toUTC();
        r.ended = r.started->addSecs(ok ? 40 : 80);
        r.duration_ms = (ok ? 40 : 80) * 1000;
        r.result = ok ? RunResult::ok : RunResult::ng;
        r.checkpoints = {1, 2};
        QVERIFY(store.append(r));
    }
}

// The view's own item: the popup item holding its list.
QQuickItem* view_item(QQuickWindow* window) {
    QQuickItem* item = find_item(window->contentItem(), "history_list");
    while (item && !item->inherits("QQuickPopupItem"))
        item = item->parentItem();
    return item;
}

// The status words of a poll: running or idle, the verdict, program 512.
StatusSnapshot words(bool running, int ok = 0, int ng = 0) {
    StatusSnapshot s;
    s.program = 512;
    s.running = running ? 1 : 2;
    s.ok = ok;
    s.ng = ng;
    s.total = 2;
    s.p[0] = 1;
    return s;
}

// A run as the run monitor hands its polls to the room.
void a_run(HistoryRoom* room, bool ok) {
    room->poll_applied(words(false));
    room->poll_applied(words(true));
    room->poll_applied(words(false, ok ? 1 : 0, ok ? 0 : 1));
    room->poll_applied(words(false));
}

void click(QQuickWindow* window, QQuickItem* item) {
    QTest::mouseClick(window, Qt::LeftButton, {},
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

} // namespace

class TestHistoryView : public QObject {
    Q_OBJECT

private slots:
    void init() {
        for (const char* part : {"", "-wal", "-shm", "-waiting.jsonl"})
            QFile::remove(history_path() + part);
        QFile::remove(history_spool_path(history_path()));
    }

    void opens_from_the_title_bar_with_the_days_runs() {
        store_runs({{QTime(9, 5), true},
                    {QTime(9, 30), true},
                    {QTime(9, 50), false},
                    {QTime(14, 0), true}});
        BrowsingFixture f;
        f.start(sample_catalogue());
        QQuickItem* button = f.item("btn_history");
        QVERIFY(button);
        QCOMPARE(accessible_name(button), QString("Run history"));
        click(f.window, button);
        QTRY_VERIFY(view_item(f.window));
        QQuickItem* list = find_item(f.window->contentItem(), "history_list");
        QVERIFY(list);
        QTRY_COMPARE(list->property("count").toInt(), 4);

        QStringList hours;
        QList<QQuickItem*> bars;
        all_items(find_item(f.window->contentItem(), "history_runs_chart"), bars);
        for (QQuickItem* bar : bars)
            if (const QString name = accessible_name(bar); name.contains(":00 "))
                hours << name; // a bar; the labels under and over it have their texts
        QCOMPARE(hours.size(), 24);
        QCOMPARE(hours[9], QString("09:00 2 OK, 1 NG"));
        QCOMPARE(hours[14], QString("14:00 1 OK, 0 NG"));
        QCOMPARE(hours[8], QString("08:00 0 OK, 0 NG"));
        QCOMPARE(f.app().image_loader()->run_history()->hours()[9].toMap()["cycle"].toDouble(),
                 53.333); // the mean of 40, 40 and 80 s, to the millisecond

        // Everything of the view lies inside the 1024 x 640 window.
        const QRectF window_rect(0, 0, f.window->width(), f.window->height());
        QList<QQuickItem*> items;
        all_items(view_item(f.window), items);
        for (QQuickItem* item : items) {
            if (!item->isVisible() || item->width() <= 0 || accessible_name(item).isEmpty())
                continue;
            const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            QVERIFY2(window_rect.contains(r), qPrintable(accessible_name(item)));
        }

        click(f.window, find_item(f.window->contentItem(), "history_close"));
        QTRY_VERIFY(!f.app().image_loader()->run_history()->view_open());
        QTRY_VERIFY(f.item("image_name")->hasActiveFocus());
    }

    void texts_follow_the_language() {
        BrowsingFixture f;
        f.start(sample_catalogue(), QString::fromUtf8("日本語"));
        f.app().image_loader()->run_history()->open_view();
        QTRY_VERIFY(view_item(f.window));
        QCOMPARE(accessible_name(find_item(f.window->contentItem(), "history_close")),
                 QString::fromUtf8("閉じる"));
        QCOMPARE(find_item(f.window->contentItem(), "history_list")->property("count").toInt(), 0);
        QVERIFY(f.app().image_loader()->run_history()->error().isEmpty());
    }

    // While the view is open each run is added as it is stored; while runs wait for a
    // locked database the view and the message line say so, and the runs come once the
    // lock is gone.
    void runs_are_added_while_the_view_is_open() {
        BrowsingFixture f;
        f.start(sample_catalogue());
        HistoryRoom* room = f.app().image_loader()->run_history();
        room->open_view();
        QTRY_VERIFY(view_item(f.window));
        QQuickItem* list = find_item(f.window->contentItem(), "history_list");
        QQuickItem* waiting = find_item(f.window->contentItem(), "history_waiting");
        QVERIFY(list && waiting);
        QCOMPARE(list->property("count").toInt(), 0);
        a_run(room, true);
        room->flush();
        QTRY_COMPARE(list->property("count").toInt(), 1);
        QCOMPARE(room->runs()[0].toMap()["name"].toString(), QString("Bracket"));
        QVERIFY(!waiting->isVisible());

        QSqlDatabase lock = QSqlDatabase::addDatabase("QSQLITE", "lock");
        lock.setDatabaseName(history_path());
        QVERIFY(lock.open());
        QVERIFY(QSqlQuery(lock).exec("BEGIN EXCLUSIVE"));
        a_run(room, false);
        room->flush();
        const QString says = "Run history cannot be written: " + history_path() +
                             ": locked by another program; "
                             "1 runs waiting";
        QTRY_COMPARE(room->waiting(), says);
        QTRY_VERIFY(waiting->isVisible());
        QCOMPARE(waiting->property("text").toString(), says);
        QVERIFY2(f.app().image_loader()->message_line()->text().endsWith(says),
                 qPrintable(f.app().image_loader()->message_line()->text()));
        QCOMPARE(list->property("count").toInt(), 1);

        QSqlQuery(lock).exec("ROLLBACK");
        lock.close();
        lock = QSqlDatabase();
        QSqlDatabase::removeDatabase("lock");
        a_run(room, true); // the next run takes the one that waited with it
        room->flush();
        QTRY_COMPARE(list->property("count").toInt(), 3);
        QTRY_VERIFY(!waiting->isVisible());
        QVERIFY(f.app().image_loader()->message_line()->text().endsWith(
            "The run history is written again: 2 waiting runs stored."));
        QStringList results;
        for (const QVariant& run : room->runs())
            results << run.toMap()["result_text"].toString();
        QCOMPARE(results, QStringList({"OK", "NG", "OK"}));
    }

    void unreadable_history_is_named_and_kept() {
        QFile file(history_path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a database at all\n");
        file.close();
        BrowsingFixture f;
        f.start(sample_catalogue());
        HistoryRoom* room = f.app().image_loader()->run_history();
        room->open_view();
        QTRY_VERIFY(view_item(f.window));
        QVERIFY(!room->error().isEmpty());
        QCOMPARE(room->hours().size(), 24);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("not a database at all\n"));
    }
};

QTEST_MAIN(TestHistoryView)
#include "test_history_view.moc"
