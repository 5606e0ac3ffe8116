// The marks file's reader: what it reads and what it refuses (nesting, size), the keys given
// twice that it names, and an allocation that fails, which is no fault of the file: it
// leaves the reader, and on the store's thread it takes the crash path.
#include "shell/file_locations.h"
#include "shell/task_runner.h"
#include "widgets/marks_file.h"
#include "widgets/marks_store.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

using namespace tolvar;

namespace {

// Allocations of at least this many bytes fail, on any thread but the test's own (0: none).
std::atomic<std::size_t> failing_size{0};
// Set during static initialisation, on the thread that goes on to run main and the test slots.
const std::thread::id test_thread = std::this_thread::get_id();

// The outer object counts as one level, so nested(64) is the object and 63 arrays. It needs at
// least 2 containers, because with 1 the key would have no value.
QByteArray nested(int containers) {
    return "{\"a\": " + QByteArray(containers - 1, '[') + QByteArray(containers - 1, ']') + "}";
}

// One checkpoint's points with x running from 0 to points - 1, so the last x tells whether the
// list was read to its end.
QByteArray long_list(int points) {
    QByteArray json = R"({"512": {"5": [)";
    for (int i = 0; i < points; ++i)
        json += (i ? ", " : "") + QByteArray(R"({"x": )") + QByteArray::number(i) + R"(, "y": 2})";
    return json + "]}}";
}

// Replaces what the file held. The QFile closes on return, so the bytes are written out before a
// reader opens the path.
void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class TestMarksParse : public QObject {
    Q_OBJECT

private slots:
    // An empty failure means the bytes must be read. Duplicates are given as the path of keys
    // leading to the repeated one, and they do not make the file unreadable.
    void reads_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QStringList>("duplicates");
        QTest::newRow("a list of 80,000 points") << long_list(80000) << "" << QStringList{};
        QTest::newRow("nested 64 deep") << nested(64) << "" << QStringList{};
        QTest::newRow("nested 65 deep")
            << nested(65) << "it nests more than 64 levels deep" << QStringList{};
        QTest::newRow("keys twice") << QByteArray(R"({"512": {"5": [{"x": 1, "y": 1}], )"
                                                  R"("5": [{"x": 2, "y": 2}]}, "7": {"1": []}, )"
                                                  R"("7": {"2": []}})")
                                    << "" << QStringList{R"("512" / "5")", R"("7")"};
        // Left open after twenty empty lists and a trailing comma; the row below adds a second "3"
        // and closes both objects.
        QByteArray many = R"({"512": {)";
        for (int c = 1; c <= 20; ++c)
            many += "\"" + QByteArray::number(c) + "\": [], ";
        QTest::newRow("a key twice among many") << many + R"("3": [{"x": 2, "y": 2}]}})"
                                                << "" << QStringList{R"("512" / "3")"};
        QTest::newRow("not JSON") << QByteArray(R"({"512": {"5": [{"x": 1,)") << "syntax error"
                                  << QStringList{};
        QTest::newRow("not UTF-8")
            << QByteArray("{\"\xff\": {}}") << "ill-formed UTF-8" << QStringList{};
    }
    void reads() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, failure);
        QFETCH(QStringList, duplicates);
        const MarksParse parse = parse_marks(bytes);
        // Marks must be there exactly when no failure is expected. The text check after it matters
        // for the refused rows only, since every string contains the empty one.
        QCOMPARE(parse.marks.has_value(), failure.isEmpty());
        QVERIFY2(parse.failure.contains(failure), qPrintable(parse.failure));
        QCOMPARE(parse.duplicates, duplicates);
        if (!parse.marks)
            return;
        // What the station's own reader made of the same text, where it reads it.
        if (bytes.size() < 100000)
            QVERIFY(*parse.marks == nlohmann::ordered_json::parse(bytes.toStdString()));
        // In the "keys twice" row the first "5" has x 1 and the second x 2, so x >= 2 holds only
        // if the later value is kept. The nested rows start with "a" and are passed over here.
        const auto marks = product_marks(*parse.marks, "512");
        if (bytes.startsWith("{\"512\"") && marks && !marks->checkpoints.isEmpty()) {
            const CheckpointPoints& last = marks->checkpoints.back();
            QVERIFY(last.points.isEmpty() || last.points.back().x >= 2);
        }
    }

    void at_most_32_mib_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("read");
        QTest::newRow("32 MiB") << marks_max_bytes << true;
        QTest::newRow("a byte more") << marks_max_bytes + 1 << false;
    }
    void at_most_32_mib() {
        QFETCH(qint64, size);
        QFETCH(bool, read);
        QTemporaryDir folder;
        const QString path = folder.filePath("drawings.json");
        QByteArray bytes = R"({"512": {"5": [{"x": 1, "y": 2}]}})";
        // JSON allows trailing spaces, so the padding changes the size and nothing else: a refusal
        // can only be about the limit, which itself still counts as allowed.
        bytes += QByteArray(size - bytes.size(), ' ');
        write(path, bytes);
        const MarksRead got = MarksFile(path).read();
        QCOMPARE(!got.failure, read);
        if (!read)
            QCOMPARE(got.failure->reason,
                     QString("it is larger than 32 MiB: %1 bytes").arg(marks_max_bytes + 1));
        else
            QVERIFY(got.marks.contains("512"));
    }

    // The file holds a string of 2 MiB; allocations of 1 MiB fail on other threads.
    void an_allocation_that_fails_takes_the_crash_path() {
        QTemporaryDir folder;
        const QString path = folder.filePath("drawings.json");
        write(path, R"({"512": {"5": [{"x": 1, "y": 2, "note": ")" + QByteArray(2 << 20, 'a') +
                        R"("}]}})");
        // Read once while no allocation is made to fail, to show that the file itself is good;
        // what goes wrong below is then due to the allocation.
        QVERIFY(!MarksFile(path).read().failure);
        const QString report = config_path(QStringLiteral("error.log"));
        // A report left by an earlier run would end the wait below at once.
        QFile::remove(report);

        // 1 MiB, half the length of the note, so holding that string in one block is over the
        // threshold while small allocations still succeed.
        failing_size = std::size_t(1) << 20;
        std::exception_ptr thrown;
        std::thread reader([&] {
            try {
                MarksFile(path).read();
            } catch (...) {
                // An exception leaving a std::thread's function would end the process, so it is
                // carried over to the test's thread. The join comes before it is looked at.
                thrown = std::current_exception();
            }
        });
        reader.join();
        QVERIFY_THROWS_EXCEPTION(std::bad_alloc, std::rethrow_exception(thrown));

        TaskRunner tasks;
        MarksStore store(path, tasks);
        store.refresh();
        // The failing size has to stay set during the wait, since the store's read happens on
        // another thread. It is reset before the first check, because a failed QVERIFY returns
        // from the slot at once.
        const bool reported = QTest::qWaitFor([&] { return QFile::exists(report); }, 10000);
        failing_size = 0;
        QVERIFY(reported);
        QFile file(report);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(file.readAll().contains("bad_alloc"), qPrintable(report));
        // The failed read must not leave the store with marks for the product.
        QVERIFY(store.product("512") == nullptr);
    }
};

// Also reached through new[]: the library's own forwards to these.
void* operator new(std::size_t size) {
    // Loaded once, so both tests use the same value even if the test's thread changes it
    // meanwhile. Zero ends the condition first, which also covers allocations made before
    // test_thread is set.
    const std::size_t failing = failing_size.load();
    if (failing && size >= failing && std::this_thread::get_id() != test_thread)
        throw std::bad_alloc();
    // malloc(0) may return null, but operator new must give a non-null pointer for size 0, so one
    // byte is asked for.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// Must be replaced together with operator new: the memory came from malloc, so it has to go back
// through free.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

QTEST_GUILESS_MAIN(TestMarksParse)
#include "test_marks_parse.moc"
