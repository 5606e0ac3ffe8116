// The catalogue held by the application object: loaded from the workbook the settings
// name, replaced only by a load that succeeds, looked up by machine line, and shown on the
// operator screen.
#include "screens/image_loader/image_loader_screen.h"
#include "shell/diagnostics.h"
#include "shell/tolvar.h"

#include <QDir>
#include <QtTest>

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

} // namespace

class TestCatalogue : public QObject {
    Q_OBJECT

private slots:
    void loads_at_start_up_and_shows_its_size() {
        write_settings(fixture("ordinary.xlsx"));
        Tolvar app(nullptr);
        QCoreApplication::processEvents();
        QVERIFY(app.products());
        const int size = int(app.products()->size());
        QVERIFY(size > 0);
        app.generate_screen();
        QCOMPARE(app.image_loader()->toolbar_title(), QString("Total Products:  %1").arg(size));
    }

    void failed_loads_keep_the_catalogue() {
        Tolvar app(nullptr);
        app.set_config("product_file_path", fixture("ordinary.xlsx"));
        app.get_list_products();
        const ProductList loaded = *app.products();
        for (const char* broken : {"missing_sheet.xlsx", "not_a_zip.xlsx", "malformed_sheet.xlsx",
                                   "zip_bomb.xlsx", "no_such_file.xlsx"}) {
            DiagnosticCapture diag;
            app.set_config("product_file_path", fixture(broken));
            app.get_list_products();
            QCOMPARE(*app.products(), loaded);
            QVERIFY2(diag.lines().join('\n').contains(broken), broken);
        }
        app.set_config("product_file_path", "");
        app.get_list_products();
        QCOMPARE(*app.products(), loaded);
        app.set_config("product_file_path", fixture("header_only.xlsx"));
        app.get_list_products();
        QVERIFY(app.products() && app.products()->isEmpty());
    }

    void lookup_by_line_is_exact() {
        Tolvar app(nullptr);
        QVERIFY(app.get_product_by_line("P300").isEmpty()); // no catalogue yet
        app.set_config("product_file_path", fixture("ordinary.xlsx"));
        app.get_list_products();
        const ProductList p1000 = app.get_product_by_line("P1000");
        QCOMPARE(p1000.size(), 2); // duplicates kept
        QCOMPARE(p1000[0].program, QString("513"));
        QCOMPARE(app.get_product_by_line("P300").size(), 1);
        QVERIFY(app.get_product_by_line("p300").isEmpty());
    }

    void operator_screen_filters_the_loaded_catalogue() {
        Tolvar app(nullptr);
        app.set_config("product_file_path", fixture("ordinary.xlsx"));
        app.get_list_products();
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
