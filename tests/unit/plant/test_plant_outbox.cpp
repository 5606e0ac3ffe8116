// The outbox in the history database, the plant's row of a run and its JSON, and the
// throttle of the live state.
#include "history/history_store.h"
#include "plant/plant_outbox.h"
#include "plant/state_throttle.h"
#include "screens/image_loader/plant_room.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace tolvar;

namespace {

// Builds a run that ended 61.5 s after its start. run_id and expected_checkpoints are left
// untouched: PlantOutbox::add gives the id, and a test that needs either one sets it itself.
PlantRun run_of(const QString& station, int program) {
    PlantRun r;
    r.station = station;
    r.program = program;
    // A name outside ASCII, so the round trip through JSON text also has to carry multi-byte
    // UTF-8.
    r.product_name = "ブラケット";
    r.line = "P300";
    // 1'800'000'000 s is 2027-01-15T08:00:00Z. With the 125 ms and the 61'500 ms added below, the
    // end is 08:01:01.625, the text json_round_trip expects, so a time cut to whole seconds would
    // show.
    r.started = QDateTime::fromMSecsSinceEpoch(1'800'000'000'125LL, Qt::UTC);
    r.ended = r.started->addMSecs(61'500);
    r.duration_s = 61.5;
    r.result = "OK";
    r.passed_checkpoints = {1, 2, 5};
    r.ok_bit = 1;
    r.ng_bit = 0;
    return r;
}

// A history database with its outbox, made by the history store.
struct History {
    // The members are initialised before this body runs, so path is ready here. The store is local
    // and is gone before a test opens its outbox on the file; only the tables it made stay. A
    // failure ends the whole program, as no test could go on without the database.
    History() {
        HistoryStore store;
        if (!store.open(path))
            qFatal("history: %s", qPrintable(store.error()));
    }
    QTemporaryDir dir;
    // Has to stay declared after dir: members are initialised in order of declaration, and this
    // one calls dir.
    QString path = dir.filePath("history.sqlite");
};

} // namespace

// Each test that needs a database makes its own in a temporary directory, so the tests share no
// rows and may run in any order.
class TestPlantOutbox : public QObject {
    Q_OBJECT

private slots:
    void json_round_trip_data() {
        QTest::addColumn<bool>("unknowns");
        QTest::newRow("every field") << false;
        QTest::newRow("start, duration and bits unknown") << true;
    }
    // Turns a run into JSON, the JSON into text, and the text back into a run that must equal the
    // first in every compared field, once with the optional fields filled and once with them
    // empty.
    void json_round_trip() {
        QFETCH(bool, unknowns);
        PlantRun run = run_of("P110-1", 512);
        run.run_id = 42;
        if (unknowns) {
            run.started.reset();
            run.duration_s.reset();
            run.ok_bit.reset();
            run.ng_bit.reset();
            run.passed_checkpoints.clear();
        } else {
            // run_of leaves this one empty, so the row with every field has to fill it; the other
            // row keeps it unknown.
            run.expected_checkpoints = 20;
        }
        const auto json = plant_run_json(run);
        QCOMPARE(json["ended"].get<std::string>(), std::string("2027-01-15T08:01:01.625Z"));
        // An unknown start is written as a null and its key is not left out. The object is const,
        // and reading a key that is not there from a const JSON object is not allowed.
        QCOMPARE(json["started"].is_null(), unknowns);
        // Goes through dump and parse, so the comparison covers the text form and not just the
        // object in memory.
        QCOMPARE(plant_run_of_json(nlohmann::ordered_json::parse(json.dump())), run);
    }

    void json_refused_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("not a run") << QByteArray(R"({"station":"x"})");
        // Here ended is a string, as it should be, but not a time: the type alone is not enough to
        // accept it.
        QTest::newRow("a bad time") << QByteArray(
            R"({"station":"x","run_id":1,"program":1,"product_name":"","line":"","started":null,"ended":"yesterday","duration_s":null,"result":"OK","expected_checkpoints":null,"passed_checkpoints":[],"ok":null,"ng":null})");
        QTest::newRow("a text for a number") << QByteArray(
            R"({"station":"x","run_id":"one","program":1,"product_name":"","line":"","ended":"2027-01-15T08:01:01.625Z","result":"OK","passed_checkpoints":[]})");
    }
    void json_refused() {
        QFETCH(QByteArray, text);
        // Each text is well-formed JSON, since parse would throw otherwise. The refusal under test
        // is the empty optional that plant_run_of_json gives back, not an exception.
        QVERIFY(!plant_run_of_json(nlohmann::ordered_json::parse(text.toStdString())));
    }

    // Every run the history records goes to the plant as it was recorded, also those whose
    // verdict or start the station did not see.
    void history_run_to_plant_row_data() {
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("start_seen");
        QTest::addColumn<QString>("text");
        QTest::newRow("OK") << int(RunResult::ok) << true << "OK";
        QTest::newRow("interrupted") << int(RunResult::interrupted) << true << "interrupted";
        QTest::newRow("verdict not seen, start unknown")
            << int(RunResult::verdict_not_seen) << false << "verdict not seen";
        QTest::newRow("error") << int(RunResult::error) << true << "error";
    }
    // Fills a history record, converts it with plant_run_of and compares field by field. The
    // result column is an int, cast back to RunResult below.
    void history_run_to_plant_row() {
        QFETCH(int, result);
        QFETCH(bool, start_seen);
        QFETCH(QString, text);
        RunRecord r;
        r.uid = new_run_uid();
        r.station = "BL600";
        r.program = 512;
        r.product_name = "Bracket";
        r.line = "P300";
        r.ended = QDateTime::fromMSecsSinceEpoch(1'800'000'012'500LL, Qt::UTC);
        // Without a seen start both started and duration_ms stay unset. With one, the start lies
        // 12'500 ms before the end, so that the two agree.
        if (start_seen) {
            r.started = r.ended.addMSecs(-12'500);
            r.duration_ms = 12'500;
        }
        r.result = RunResult(result);
        r.checkpoints = {1, 3};
        r.expected_checkpoints = 4;
        r.ok_bit = 0;
        r.ng_bit = 0;
        const PlantRun p = plant_run_of(r, "BL600");
        QCOMPARE(p.station, QString("BL600"));
        QCOMPARE(p.result, text);
        QCOMPARE(p.started, r.started);
        QCOMPARE(p.ended, r.ended);
        // Milliseconds become seconds: 12'500 gives 12.5. An unknown duration stays empty and does
        // not turn into 0, which would read as a run that took no time.
        QCOMPARE(p.duration_s, start_seen ? std::optional<double>(12.5) : std::nullopt);
        QCOMPARE(p.expected_checkpoints, std::optional<int>(4));
        QCOMPARE(p.passed_checkpoints, (QList<int>{1, 3}));
        // The key is the record's uid, not the run_id. The outbox knows a run again by its key, so
        // it has to be the same each time the same record is handed over.
        QCOMPARE(plant_key_of(r), r.uid);
        // Its JSON, as the outbox keeps it, gives the same run back.
        QCOMPARE(plant_run_of_json(plant_run_json(p)), std::optional<PlantRun>(p));
    }

    // Each station's runs are numbered on from its highest, in the order they were added;
    // a delivered run leaves the waiting ones and keeps its standing.
    void runs_wait_in_order() {
        // Declared before the outbox, so it is destroyed after it: the directory is removed only
        // once the outbox is gone.
        History h;
        PlantOutbox outbox;
        QVERIFY2(outbox.open(h.path), qPrintable(outbox.error()));
        const auto first = outbox.add({{"a", run_of("P110-1", 1)}, {"b", run_of("P110-1", 2)}}, 10);
        QVERIFY(first);
        QCOMPARE(first->at(1).run_id, qint64(2));
        // Numbers are counted per station: BL600 starts at 1 although P110-1 already has two runs,
        // and P110-1 goes on with 3 in the same call.
        const auto renamed =
            outbox.add({{"c", run_of("BL600", 3)}, {"d", run_of("P110-1", 4)}}, 20);
        QCOMPARE(renamed->at(0).run_id, qint64(1));
        QCOMPARE(renamed->at(1).run_id, qint64(3));
        QList<PlantOutbox::Waiting> waiting = outbox.waiting(10);
        QCOMPARE(waiting.size(), 4);
        // Waiting runs come in the order they were added, across stations: a, b, c, d, so index 2
        // is the BL600 run.
        QCOMPARE(waiting[2].run.station, QString("BL600"));
        QCOMPARE(waiting[3].run, renamed->at(1));
        // Takes out a and c, from two stations and not next to each other. With b set aside on the
        // next line, only d, program 4, still waits.
        QVERIFY(outbox.mark_delivered({waiting[0].seq, waiting[2].seq}, 30));
        QVERIFY(outbox.set_aside(waiting[1].seq, "value too long (22001)", 40));
        waiting = outbox.waiting(10);
        QCOMPARE(waiting.size(), 1);
        QCOMPARE(waiting[0].run.program, 4);
        const PlantOutbox::Summary s = outbox.summary();
        QCOMPARE(s.waiting, 1);
        // The time given when d was added. The runs added at 10 no longer wait and so do not
        // count.
        QCOMPARE(s.oldest_waiting_ms, std::optional<qint64>(20));
        QCOMPARE(s.set_aside, 1);
        QCOMPARE(s.latest_set_aside.first().reason, QString("value too long (22001)"));
        const auto standings = outbox.standings({"a", "b", "d", "unknown"});
        QCOMPARE(standings["a"].delivery, PlantOutbox::Delivery::delivered);
        QCOMPARE(standings["a"].at_ms, qint64(30));
        QCOMPARE(standings["b"].delivery, PlantOutbox::Delivery::set_aside);
        QCOMPARE(standings["d"].delivery, PlantOutbox::Delivery::waiting);
        // A key the outbox has never held is left out of the answer, not reported as waiting.
        QVERIFY(!standings.contains("unknown"));
        // A delivered run keeps no copy.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "look");
        db.setDatabaseName(h.path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec("SELECT count(*) FROM plant_outbox WHERE payload IS NULL") && q.next());
        // The two are a and c. The run set aside does not count here: its payload is still in the
        // table.
        QCOMPARE(q.value(0).toInt(), 2);
        q.finish();
        db.close();
        QSqlDatabase::removeDatabase("look");
    }

    // The history hands its runs over again when it tried its spool once more (stored
    // before a crash, or a spool it could not clear): a run the outbox holds, waiting or
    // delivered, is added once.
    void a_run_handed_over_again_is_added_once() {
        History h;
        PlantOutbox outbox;
        QVERIFY(outbox.open(h.path));
        QVERIFY(outbox.add({{"a", run_of("P110-1", 1)}}, 1));
        // The answer lists just the runs that were new, so b stands at index 0 although it was
        // handed over second. The repeated a uses up no number either: b gets 2, not 3.
        const auto again = outbox.add({{"a", run_of("P110-1", 1)}, {"b", run_of("P110-1", 2)}}, 2);
        QVERIFY(again);
        QCOMPARE(again->size(), 1);
        QCOMPARE(again->first().program, 2);
        QCOMPARE(again->first().run_id, qint64(2));
        QVERIFY(outbox.mark_delivered({outbox.waiting(1).first().seq}, 3));
        // Delivery does not make the outbox forget the key, so a is still recognised. Nothing to
        // add is a success with an empty list; a failure would be an empty optional.
        QCOMPARE(outbox.add({{"a", run_of("P110-1", 1)}}, 4)->size(), 0);
        QCOMPARE(outbox.waiting(10).size(), 1);
        QCOMPARE(outbox.summary().waiting, 1);
    }

    // Renumbered after the plant's highest: the order stays, ids of delivered runs stay.
    void renumbering_keeps_the_order() {
        History h;
        PlantOutbox outbox;
        QVERIFY(outbox.open(h.path));
        QVERIFY(outbox.add(
            {{"a", run_of("P110-1", 1)}, {"b", run_of("P110-1", 2)}, {"c", run_of("P110-1", 3)}},
            1));
        QVERIFY(outbox.mark_delivered({outbox.waiting(1).first().seq}, 2));
        // The second argument is the first id to give, not the highest one in use: b and c change
        // from 2 and 3 to 500 and 501. Run a is delivered and is not touched.
        QVERIFY(outbox.renumber_waiting("P110-1", 500));
        const QList<PlantOutbox::Waiting> waiting = outbox.waiting(10);
        QCOMPARE(waiting[0].run.run_id, qint64(500));
        QCOMPARE(waiting[1].run.run_id, qint64(501));
        // Numbering goes on from the new highest id, 501, and not from the three runs that were
        // added.
        QCOMPARE(outbox.add({{"d", run_of("P110-1", 4)}}, 3)->first().run_id, qint64(502));
    }

    // The outbox is the history database's step 4: a file of an earlier format (here as
    // the station made format 1, and format 3, the one before the outbox) gains it when the
    // store opens it, its runs kept; a station that has recorded nothing yet has no outbox to
    // open.
    void outbox_comes_with_the_history_data() {
        QTest::addColumn<QStringList>("tables");
        QTest::addColumn<int>("format");
        QTest::newRow("format 1")
            << QStringList{"CREATE TABLE runs (id INTEGER PRIMARY KEY, program INTEGER NOT NULL,"
                           " product_name TEXT NOT NULL, line TEXT NOT NULL, started_at INTEGER"
                           " NOT NULL, ended_at INTEGER NOT NULL, duration_ms INTEGER NOT NULL,"
                           " result TEXT NOT NULL, checkpoints TEXT NOT NULL)"}
            << 1;
        // Joins the statements of the store's own upgrade steps, so this row follows them, while
        // the format 1 table is written out by hand.
        QTest::newRow("format 3") << history_upgrade_to(1) + history_upgrade_to(2) +
                                         history_upgrade_to(3)
                                  << 3;
    }
    void outbox_comes_with_the_history() {
        QFETCH(QStringList, tables);
        QFETCH(int, format);
        QTemporaryDir dir;
        const QString path = dir.filePath("history.sqlite");
        PlantOutbox outbox;
        // There is no file yet. The outbox refuses and says so, and leaves making the database to
        // the history store.
        QVERIFY(!outbox.open(path));
        QVERIFY(outbox.error().contains("no history database"));
        {
            // The block ends q and db before removeDatabase is called: Qt wants no query or handle
            // left on a connection that is removed.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "old");
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery q(db);
            for (const QString& statement : tables)
                QVERIFY2(q.exec(statement), qPrintable(statement));
            // The same insert serves both rows, so it names only columns that format 1 already
            // has.
            QVERIFY(q.exec("INSERT INTO runs (id, program, product_name, line, started_at,"
                           " ended_at, duration_ms, result, checkpoints) VALUES (1, 7, 'Cover',"
                           " 'P110', 1000, 41000, 40000, 'NG', '1 2')"));
            QVERIFY(q.exec(QString("PRAGMA user_version=%1").arg(format)));
            db.close();
        }
        QSqlDatabase::removeDatabase("old");
        // The outbox does not upgrade the file itself: it stays refused until the store has opened
        // it.
        QVERIFY(!outbox.open(path));
        QVERIFY2(outbox.error().contains("has no outbox yet"), qPrintable(outbox.error()));
        HistoryStore store;
        QVERIFY2(store.open(path), qPrintable(store.error()));
        QCOMPARE(store.format(), history_format);
        // The run inserted above has to survive the upgrade.
        QCOMPARE(store.latest(5).size(), 1);
        QVERIFY2(outbox.open(path), qPrintable(outbox.error()));
        QVERIFY(outbox.add({{"a", run_of("P110-1", 7)}}, 10));
        QCOMPARE(outbox.waiting(5).size(), 1);
    }

    // (time in ms, state offered or "", expected publish or "")
    void throttle_data() {
        // In a step "-" stands for nothing offered or nothing published, and "!" for a call of
        // republish().
        QTest::addColumn<QStringList>("steps");
        // State b comes 200 ms after a went out, so it is held until the full second is over and
        // then goes out once.
        QTest::newRow("first state at once, a change a second later")
            << QStringList{"0 a a", "200 b -", "900 - -", "1000 - b", "1100 - -"};
        QTest::newRow("the latest of many changes wins")
            << QStringList{"0 a a", "100 b -", "200 c -", "300 d -", "1000 - d"};
        // The 30 s count from the last publish, so the second heartbeat is due at 60000.
        QTest::newRow("heartbeat without a change")
            << QStringList{"0 a a", "5000 - -", "29999 - -", "30000 - a", "59999 - -", "60000 - a"};
        QTest::newRow("the same state again is no change")
            << QStringList{"0 a a", "1500 a -", "2000 - -"};
        QTest::newRow("a change after a quiet while goes at once")
            << QStringList{"0 a a", "10000 b b"};
        // republish() overrides both rules: the unchanged state goes out again, 100 ms after the
        // last time.
        QTest::newRow("reconnected: at once") << QStringList{"0 a a", "100 ! a", "300 - -"};
    }
    void throttle() {
        QFETCH(QStringList, steps);
        StateThrottle t(std::chrono::milliseconds(1000), std::chrono::milliseconds(30000));
        // Step 0 is placed an hour after the clock's zero, so it cannot be mistaken for a
        // default-made time point.
        const auto zero = StateThrottle::Clock::time_point() + std::chrono::hours(1);
        for (const QString& step : steps) {
            const QStringList part = step.split(' ');
            const auto now = zero + std::chrono::milliseconds(part[0].toInt());
            if (part[1] == "!")
                t.republish();
            else if (part[1] != "-")
                t.offer(part[1].toStdString());
            // Time is passed in, so no step has to wait. take is called on every step, also when
            // nothing is offered, because a held state or a heartbeat falls due by time alone.
            const auto taken = t.take(now);
            QCOMPARE(taken ? QString::fromStdString(*taken) : QString("-"), part[2]);
        }
    }
};

// Starts a QCoreApplication without a GUI; Qt's SQL drivers need an application object.
QTEST_GUILESS_MAIN(TestPlantOutbox)
#include "test_plant_outbox.moc"
