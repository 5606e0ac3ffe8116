// The catalogue held by the application object: loaded on a task thread from the workbook
// the settings name, replaced in one assignment only by a load that succeeds, read once at
// start-up, looked up by machine line, and shown on the operator screen.
#include "app/tolvar.h"
#include "screens/image_loader/image_loader_screen.h"
#include "shell/diagnostics.h"

#include <QDir>
#include <QTest>

using namespace tolvar;

namespace {

QString fixture(const char* name) {
    return QStringLiteral(XLSX_FIXTURE_DIR "/") + name;
}

void write_settings(const QString& workbook) {
    const QString dir = QDir::home().filePath(".config/Brenvik/Tolvar/config");
    QDir().mkpath(dir);
    QFile file(dir + "/config.ini");
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(("[Settings]\nlanguage = English\nqr_type = program\nproduct_file_path = " +
                workbook + "\n")
                   .toUtf8());
}

// Requests a load and waits for its end.
void load(Tolvar& app) {
    app.get_list_products();
    QTRY_VERIFY_WITH_TIMEOUT(!app.catalogue().loading(), 10000);
}

// Lets the first frame pass, with the load it requests.
void settle(Tolvar& app) {
    QCoreApplication::processEvents();
    QTRY_VERIFY_WITH_TIMEOUT(!app.catalogue().loading(), 10000);
}

// The size of the catalogue at each assignment to it.
struct Assignments {
    explicit Assignments(Tolvar& app) {
        QObject::connect(&app, &Tolvar::products_changed, &app,
                         [this, &app] { sizes.append(int(app.products()->size())); });
    }
    QList<int> sizes;
};

} // namespace

class TestCatalogue : public QObject {
    Q_OBJECT

private slots:
    void loads_at_start_up_and_shows_its_size() {
        write_settings(fixture("ordinary.xlsx"));
        Tolvar app(nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(app.products(), 10000);
        const int size = int(app.products()->size());
        QVERIFY(size > 0);
        app.generate_screen();
        QCOMPARE(app.image_loader()->toolbar_title(), QString("Total Products:  %1").arg(size));
    }

    void failed_loads_keep_the_catalogue() {
        Tolvar app(nullptr);
        app.set_config("product_file_path", fixture("ordinary.xlsx"));
        load(app);
        const ProductTable loaded = *app.products();
        for (const char* broken : {"missing_sheet.xlsx", "not_a_zip.xlsx", "malformed_sheet.xlsx",
                                   "zip_bomb.xlsx", "no_such_file.xlsx"}) {
            DiagnosticCapture diag;
            app.set_config("product_file_path", fixture(broken));
            load(app);
            QCOMPARE(*app.products(), loaded);
            QVERIFY2(diag.lines().join('\n').contains(broken), broken);
        }
        app.set_config("product_file_path", "");
        load(app);
        QCOMPARE(*app.products(), loaded);
        app.set_config("product_file_path", fixture("header_only.xlsx"));
        load(app);
        QVERIFY(app.products() && app.products()->isEmpty());
    }

    // The read of a slow workbook runs while the UI thread goes on: a program number typed
    // meanwhile stays, and the records arrive in one assignment.
    void slow_read_leaves_the_ui_thread_free() {
        Tolvar app(nullptr);
        settle(app);
        const std::optional<ProductTable> before = app.products();
        app.set_config("product_file_path", fixture("slow.xlsx"));
        app.generate_screen();
        ImageLoaderScreen& screen = *app.image_loader();
        const Assignments assignments(app);
        int turns = 0;
        QTimer ticks;
        connect(&ticks, &QTimer::timeout, this, [&] { ++turns; });
        ticks.start(5);
        app.get_list_products();
        QTRY_VERIFY_WITH_TIMEOUT(turns >= 3, 5000);
        screen.set_image_name("3");
        QVERIFY2(app.catalogue().loading(), "the read ended before the UI thread turned");
        QCOMPARE(app.products(), before);
        // A bound for a read that never ends, wide enough for the ThreadSanitizer build,
        // which reads this workbook about ten times slower.
        QTRY_VERIFY_WITH_TIMEOUT(!app.catalogue().loading(), 90000);
        QCOMPARE(assignments.sizes, QList<int>{3});
        QCOMPARE(screen.image_name(), QString("3"));
    }

    // Of the reads requested at start-up (first frame, 0.3 s later), the second is made
    // only when it would not repeat the first.
    void start_up_reads_once_data() {
        QTest::addColumn<QString>("workbook");
        QTest::addColumn<int>("size");
        QTest::newRow("still being read at 0.3 s") << "slow.xlsx" << 3;
        QTest::newRow("read and unchanged at 0.3 s") << "large.xlsx" << 40000;
    }
    void start_up_reads_once() {
        QFETCH(QString, workbook);
        QFETCH(int, size);
        write_settings(fixture(workbook.toUtf8().constData()));
        Tolvar app(nullptr);
        const Assignments assignments(app);
        app.on_start();
        QTest::qWait(400);
        // A bound for a read that never ends, wide enough for the ThreadSanitizer build,
        // which reads this workbook about ten times slower.
        QTRY_VERIFY_WITH_TIMEOUT(!app.catalogue().loading(), 90000);
        QTest::qWait(100);
        QCOMPARE(assignments.sizes, QList<int>{size});
    }

    void a_read_of_another_workbook_voids_the_earlier_one() {
        Tolvar app(nullptr);
        settle(app);
        const Assignments assignments(app);
        app.set_config("product_file_path", fixture("slow.xlsx"));
        app.get_list_products();
        app.set_config("product_file_path", fixture("ordinary.xlsx"));
        load(app);
        const ProductTable ordinary = *app.products();
        QTest::qWait(2000); // the slow read ends meanwhile
        QCOMPARE(*app.products(), ordinary);
        QCOMPARE(assignments.sizes, QList<int>{int(ordinary.size())});
    }

    void lookup_by_line_is_exact() {
        Tolvar app(nullptr);
        QVERIFY(app.get_product_by_line("P300").isEmpty()); // no catalogue yet
        app.set_config("product_file_path", fixture("ordinary.xlsx"));
        load(app);
        const ProductList p1000 = app.get_product_by_line("P1000");
        QCOMPARE(p1000.size(), 2); // duplicates kept
        QCOMPARE(p1000[0].program, QString("513"));
        QCOMPARE(app.get_product_by_line("P300").size(), 1);
        QVERIFY(app.get_product_by_line("p300").isEmpty());
    }

    void operator_screen_filters_the_loaded_catalogue() {
        Tolvar app(nullptr);
        app.set_config("product_file_path", fixture("ordinary.xlsx"));
        load(app);
        app.generate_screen();
        ImageLoaderScreen& screen = *app.image_loader();
        screen.filter_products("007");
        QCOMPARE(screen.product_name(), QString("(007)     Gear  \nP400t"));
        QCOMPARE(screen.image_name(), QString("007"));
        screen.filter_products("513");
        QCOMPARE(screen.product_name(), QString());
    }
};

QTEST_MAIN(TestCatalogue)
#include "test_catalogue.moc"
