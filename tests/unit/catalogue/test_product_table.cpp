// The catalogue held compactly: every record reads back as it went in, in order, whatever
// its texts (empty, long, other scripts, the same line or program many times), and a
// line's or a program's records are found exactly.
#include "catalogue/product_table.h"

#include <QTest>

using namespace tolvar;

namespace {

// Lines repeat every seven records while program and name are new each time: i = 8 gives line
// P100, program "8", name "Bracket 8".
ProductList many(int count) {
    ProductList records;
    for (int i = 0; i < count; ++i)
        records.append({QStringLiteral("P%1").arg(100 * (i % 7)), QString::number(i),
                        QStringLiteral("Bracket %1").arg(i)});
    return records;
}

} // namespace

class TestProductTable : public QObject {
    Q_OBJECT

private slots:
    void reads_back_data() {
        QTest::addColumn<ProductList>("records");
        QTest::newRow("none") << ProductList{};
        // Empty texts stand at the start, in the middle and at the end of a record, so a lost or
        // shifted boundary between fields shows up.
        QTest::newRow("empty texts") << ProductList{{"", "1", ""}, {"P300", "", ""}};
        // The program "0512" must keep its leading zero: programs are text, not numbers.
        QTest::newRow("other scripts")
            << ProductList{{"P300", "512", QString::fromUtf8("ブラケット Tiếng Việt")},
                           {QString::fromUtf8("ライン"), "0512", "x"}};
        QTest::newRow("duplicates") << ProductList{{"P300", "7", "A"}, {"P300", "7", "A"}};
        // 40000 characters is more than a signed 16-bit length can count (32767).
        QTest::newRow("a long name") << ProductList{{"P300", "7", QString(40000, 'n')}};
        QTest::newRow("thousands, seven lines") << many(5000);
    }

    void reads_back() {
        QFETCH(ProductList, records);
        const ProductTable table(records);
        QCOMPARE(table.size(), records.size());
        QCOMPARE(table.to_list(), records);
        ProductList iterated;
        // Iteration is checked apart from to_list(), and must give the same records in the same
        // order.
        for (const ProductRecord& r : table)
            iterated.append(r);
        QCOMPARE(iterated, records);
        // The second table is built separately, so equality has to come from the contents.
        QVERIFY(table == ProductTable(records));
    }

    void by_line_and_program_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("of_line");
        QTest::addColumn<QStringList>("of_program");
        QTest::newRow("a line, a program")
            << "P300"
            << "7" << QStringList{"7", "9", "7"} << QStringList{"A", "C"};
        // "P30" is only the start of "P300", and "0007" equals "7" only as a number; neither may
        // match.
        QTest::newRow("no such line") << "P30"
                                      << "0007" << QStringList{} << QStringList{};
        QTest::newRow("case counts") << "p300"
                                     << "7a" << QStringList{} << QStringList{};
    }

    // Matches come in table order with repeats kept: "P300" gives programs 7, 9, 7, passing over
    // the P110 records between them. Program "7" gives names A and C, but not D, whose program is
    // "7A".
    void by_line_and_program() {
        QFETCH(QString, line);
        QFETCH(QString, program);
        const ProductTable table(ProductList{{"P300", "7", "A"},
                                             {"P110", "8", "B"},
                                             {"P300", "9", "C0"},
                                             {"P300", "7", "C"},
                                             {"P110", "7A", "D"}});
        QStringList of_line;
        for (const ProductRecord& r : table.by_line(line))
            of_line << r.program;
        QTEST(of_line, "of_line");
        QStringList of_program;
        for (const ProductRecord& r : table.with_program(program))
            of_program << r.name;
        QTEST(of_program, "of_program");
    }

    void differs() {
        const ProductTable table(ProductList{{"P300", "7", "A"}});
        QVERIFY(!(table == ProductTable(ProductList{{"P300", "7", "B"}})));
        QVERIFY(!(table == ProductTable(ProductList{{"P110", "7", "A"}})));
        // Run together, "7" + "A" and "7A" + "" are the same characters, so equality must also
        // heed where each field ends.
        QVERIFY(!(table == ProductTable(ProductList{{"P300", "7A", ""}})));
        QVERIFY(!(table == ProductTable()));
    }
};

QTEST_GUILESS_MAIN(TestProductTable)
#include "test_product_table.moc"
