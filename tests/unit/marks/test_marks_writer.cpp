// The bytes the marks file is written with, through the writer the station saves with:
// 4 spaces a level, ASCII only, LF or CR LF line ends, no line end after the last brace.
#include "widgets/marks_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tolvar;

// Saves two points for one checkpoint into a fresh temporary folder, compares the raw file with
// the expected bytes, then loads the drawing through the same object. The table varies the line
// ends and the product key while the points stay the same, so the rows derive their expectation
// from one LF text. This declaration lets the line end type travel through the test table as a
// column.
Q_DECLARE_METATYPE(tolvar::LineEnds)

class TestMarksWriter : public QObject {
    Q_OBJECT

private slots:
    void bytes_data() {
        QTest::addColumn<LineEnds>("ends");
        QTest::addColumn<QString>("product");
        QTest::addColumn<QByteArray>("expected");
        // Whole numbers keep a decimal, 412 as 412.0 and -7 as -7.0, and 0.1 is written in its
        // short form without binary rounding digits.
        const QByteArray lf = "{\n"
                              "    \"512\": {\n"
                              "        \"3\": [\n"
                              "            {\n"
                              "                \"x\": 412.0,\n"
                              "                \"y\": 233.5\n"
                              "            },\n"
                              "            {\n"
                              "                \"x\": 0.1,\n"
                              "                \"y\": -7.0\n"
                              "            }\n"
                              "        ]\n"
                              "    }\n"
                              "}";
        QTest::newRow("LF") << LineEnds::lf << "512" << lf;
        // QByteArray::replace edits in place, so it works on a copy and lf stays usable for the
        // next row.
        QTest::newRow("CR LF") << LineEnds::crlf << "512" << QByteArray(lf).replace("\n", "\r\n");
        QTest::newRow("ASCII only") << LineEnds::lf << QString::fromUtf8("部品7")
                                    << QByteArray(lf).replace("\"512\"", "\"\\u90e8\\u54c17\"");
    }
    void bytes() {
        QFETCH(LineEnds, ends);
        QFETCH(QString, product);
        QFETCH(QByteArray, expected);
        QTemporaryDir folder;
        const QString path = folder.filePath("drawings.json");
        const MarksFile file(path, ends);
        QCOMPARE(file.save(product, "3", {{412, 233.5}, {0.1, -7}}).status,
                 MarksFile::Status::done);
        QFile written(path);
        // Opened without the Text flag, since that would turn CR LF into LF on reading and hide a
        // wrong line end.
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), expected);
        // Read back whatever its line ends: the same marks.
        const auto drawing = file.drawing(product);
        QCOMPARE(drawing.checkpoints.size(), 1);
        QCOMPARE(drawing.checkpoints[0].points, (QList<MarkPoint>{{412, 233.5}, {0.1, -7}}));
    }
};

QTEST_GUILESS_MAIN(TestMarksWriter)
#include "test_marks_writer.moc"
