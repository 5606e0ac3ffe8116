// The marks file through the operator screen and its drawing tools (no window): what a
// save or a removal leaves in drawings.json, byte for byte, and which message it shows;
// files that cannot be read as marks are left untouched. Then the life of marked images
// over many lookups.
#include "marks_fixture.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <unistd.h>

using namespace tolvar;
using namespace tolvar::testing;

Q_DECLARE_METATYPE(std::optional<QByteArray>)

namespace {

const std::optional<QByteArray> no_file;

// Files given in short: the station writes them in its own layout (test_marks_writer), so
// a file written is compared with the short form written that way. "@" stands for the
// placement of a point placed, or first shown, in the windowless screen's frame.
QByteArray as_written(QByteArray compact) {
    compact.replace("@", R"("frame": "640x600", "picture": "64x60", "orientation": 1)");
    const MarksParse parse = parse_marks(compact);
    return parse.marks ? serialize_marks(*parse.marks, platform_line_ends()) : "<bad fixture>";
}

std::optional<QByteArray> file(const char* compact) {
    return QByteArray(compact);
}

const char* const one_point = R"({"123": {"5": [{"x": 1, "y": 2}]}})";
const char* const one_point_placed = R"({"123": {"5": [{"x": 1, "y": 2, @}]}})";
const char* const three_checkpoints =
    R"({"123": {"3": [{"x": 1, "y": 2}], "5": [{"x": 3.5, "y": 4}], "7": [{"x": 5, "y": 6}]}})";
const char* const two_products = R"({"123": {"5": [{"x": 1, "y": 2}]}, "9": {"1": []}})";
const char* const odd_members =
    R"({"meta": 5, "123": {"x": [], "5": [{"x": 1}, {"x": 2, "y": 3}], "6": "text"}})";

// The message of a marks file that is left alone.
QString refused(const QString& what, const char* change) {
    return QStringLiteral("The marks file .*drawings\\.json cannot be %1 \\(.+\\)\\. %2")
        .arg(what, QString::fromLatin1(change));
}
const QString unread_lookup = refused("read", "It was left as it is\\. No marks are shown\\.");
const QString unread_save = refused("read", "It was left as it is\\. The mark was not saved\\.");
const QString unread_remove = refused("read", "It was left as it is\\. No marks were removed\\.");

} // namespace

class TestMarksFile : public QObject {
    Q_OBJECT

    // Runs one step of the operator: "show P", "place X Y", "save T", "remove T" (through the
    // remove button and its dialog) or "erase T" (the image's own removal).
    static void run(MarksFixture& f, const QString& step) {
        const QStringList words = step.split(' ');
        const QString& what = words[0];
        if (what == "show")
            f.show(words.value(1));
        else if (what == "place")
            f.place(words[1].toDouble(), words[2].toDouble());
        else if (what == "save")
            f.save(words.value(1));
        else if (what == "remove")
            f.remove(words.value(1));
        else if (what == "erase") {
            f.image()->remove_points_by_checkpoint(words.value(1));
            f.rest();
        } else
            QFAIL(qPrintable("unknown step " + step));
    }

private slots:
    void changes_data() {
        QTest::addColumn<std::optional<QByteArray>>("before");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<std::optional<QByteArray>>("after");
        QTest::addColumn<QStringList>("messages"); // patterns of the popups, in order
        QTest::addColumn<QString>("diagnostic");   // a pattern of one line, if any

        const QStringList save_5{"show 123", "place 10 20", "save 5"};
        const auto saved_5 = file(R"({"123": {"5": [{"x": 10.0, "y": 20.0, @}]}})");
        QTest::newRow("new file") << no_file << save_5 << saved_5 << QStringList{}
                                  << QStringLiteral("^Đã lưu điểm cho sản phẩm 123, checkpoint 5$");
        QTest::newRow("empty file")
            << file(" \n") << save_5 << saved_5 << QStringList{} << QString();
        // The points shown first take the placement of the frame they were shown in.
        QTest::newRow("saved again keeps its place")
            << file(three_checkpoints) << save_5
            << file(R"({"123": {"3": [{"x": 1, "y": 2, @}], "5": [{"x": 10.0, "y": 20.0, @}],)"
                    R"( "7": [{"x": 5, "y": 6, @}]}})")
            << QStringList{} << QString();
        QTest::newRow("saves drop leading zeros")
            << no_file << QStringList{"show 123", "place 10 20", "save 007"}
            << file(R"({"123": {"7": [{"x": 10.0, "y": 20.0, @}]}})") << QStringList{} << QString();
        QTest::newRow("product id from the redraw: 042 is 42")
            << no_file << QStringList{"show 042", "place 0.5 599.25", "save 5"}
            << file(R"({"42": {"5": [{"x": 0.5, "y": 599.25, @}]}})") << QStringList{} << QString();
        QTest::newRow("remove the last checkpoint of a product")
            << file(two_products) << QStringList{"show 123", "remove 5"}
            << file(R"({"9": {"1": []}})") << QStringList{} << QString();
        QTest::newRow("remove the last product")
            << file(one_point) << QStringList{"show 123", "remove 5"} << file("{}") << QStringList{}
            << QString();
        QTest::newRow("removal with a leading zero finds nothing")
            << file(one_point) << QStringList{"show 123", "remove 05"} << file(one_point_placed)
            << QStringList{"^No data found for checkpoint 05!$"} << QString();
        QTest::newRow("removal has no range")
            << file(one_point) << QStringList{"show 123", "remove 25"} << file(one_point_placed)
            << QStringList{"^No data found for checkpoint 25!$"} << QString();
        QTest::newRow("remove button, product without marks")
            << file(two_products) << QStringList{"show 77", "remove 5"} << file(two_products)
            << QStringList{"^No saved data found for product 77!$"} << QString();
        QTest::newRow("the image's removal, no file")
            << no_file << QStringList{"show 123", "erase 5"} << no_file
            << QStringList{"^No saved data found!$"} << QString();
        QTest::newRow("the image's removal, no product")
            << file(two_products) << QStringList{"show 77", "erase 5"} << file(two_products)
            << QStringList{"^No data found for product 77!$"} << QString();
        QTest::newRow("odd members: left out of the drawing, kept in the file")
            << file(odd_members) << QStringList{"show 123", "place 10 20", "save 7"}
            << file(R"({"meta": 5, "123": {"x": [], "5": [{"x": 1}, {"x": 2, "y": 3, @}], )"
                    R"("6": "text", "7": [{"x": 10.0, "y": 20.0, @}]}})")
            << QStringList{}
            << QStringLiteral(
                   R"(^Marks of product 123 left out of the drawing \(.*drawings\.json\): )"
                   R"(checkpoint "x" \(not a number\); checkpoint "5" point 1 \(no )"
                   R"(numbers "x" and "y"\); checkpoint "6" \(not a list of points\)$)");

        // Files that cannot be read as marks: never written over.
        const QByteArray broken = R"({"123": {"5": [{"x": 1,)";
        const QByteArray list = "[1, 2]";
        const QByteArray product_list = R"({"123": [1, 2]})";
        const QByteArray bad_utf8 = "{\"123\": {\"5\": [], \"\xff\": []}}";
        // Writing it back would take 400 MB, and more stack than a Windows UI thread has.
        const QByteArray nested = R"({"123": {"5": [], "meta": )" + QByteArray(10000, '[') +
                                  QByteArray(10000, ']') + "}}";
        for (const auto& [name, bytes] : {std::pair{"not JSON", broken},
                                          {"top level not an object", list},
                                          {"product not an object", product_list},
                                          {"not UTF-8", bad_utf8},
                                          {"nested 10000 levels deep", nested}}) {
            // Said at the lookup, unless the file reads and only the product is odd.
            const bool readable = bytes == product_list;
            const QStringList at_lookup = readable ? QStringList() : QStringList{unread_lookup};
            QTest::addRow("%s: save", name)
                << std::optional(bytes) << save_5 << std::optional(bytes)
                << at_lookup + QStringList{unread_save}
                << QStringLiteral("^Cannot read .*; the mark was not saved$");
            QTest::addRow("%s: remove", name)
                << std::optional(bytes) << QStringList{"show 123", "remove 5"}
                << std::optional(bytes) << at_lookup + QStringList{unread_remove} << QString();
        }
    }
    void changes() {
        QFETCH(std::optional<QByteArray>, before);
        QFETCH(QStringList, steps);
        QFETCH(std::optional<QByteArray>, after);
        QFETCH(QStringList, messages);
        QFETCH(QString, diagnostic);
        MarksFixture f;
        for (const char* name : {"123.png", "042.png", "77.png"})
            f.add_picture(name);
        f.start_with(before);
        DiagnosticCapture diag;
        QStringList shown;
        for (const QString& step : steps) {
            run(f, step);
            if (const QString message = f.take_popup(); !message.isEmpty())
                shown << message;
        }
        // A file refused or not changed is left byte for byte; one written is in the
        // station's layout.
        const bool unread = std::any_of(messages.begin(), messages.end(), [](const QString& m) {
            return m.contains("cannot be read");
        });
        const QByteArray expected = !after                      ? QByteArray("<no file>")
                                    : unread || after == before ? *after
                                                                : as_written(*after);
        QCOMPARE(f.read().value_or("<no file>"), expected);
        QCOMPARE(shown.size(), messages.size());
        for (int i = 0; i < messages.size(); ++i)
            QVERIFY2(QRegularExpression(messages[i]).match(shown[i]).hasMatch(),
                     qPrintable(shown[i]));
        if (!diagnostic.isEmpty()) {
            const QRegularExpression pattern(diagnostic);
            const QStringList lines = diag.lines();
            QVERIFY2(
                std::any_of(lines.begin(), lines.end(),
                            [&](const QString& line) { return pattern.match(line).hasMatch(); }),
                qPrintable(lines.join('\n')));
        }
        // The station carries on: the add button is back and no dialog is left open.
        QVERIFY(f.tools().add_enabled());
        QVERIFY(!f.screen().popups()->dialog_open());
    }

    // A folder in the way of the file, or no folder for it: the save says so and the station
    // carries on.
    void files_that_cannot_be_written_or_read_data() {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<QString>("message");
        QTest::newRow("no config folder")
            << "no folder" << refused("written", "The mark was not saved\\.");
        QTest::newRow("a folder named drawings.json")
            << "folder" << QStringLiteral("cannot be read \\(it is a folder\\)");
    }
    void files_that_cannot_be_written_or_read() {
        QFETCH(QString, obstacle);
        QFETCH(QString, message);
        MarksFixture f;
        f.add_picture("123.png");
        f.start_with(no_file);
        const QString folder = QFileInfo(f.drawings()).absolutePath();
        if (obstacle == "folder")
            QVERIFY(QDir().mkpath(f.drawings()));
        else
            QVERIFY(QDir(folder).removeRecursively());
        f.show("123");
        if (obstacle == "folder") // said at the lookup
            QVERIFY(QRegularExpression(unread_lookup).match(f.take_popup()).hasMatch());
        f.place(10, 20);
        f.save("5");
        QVERIFY(QRegularExpression(message).match(f.take_popup()).hasMatch());
        QCOMPARE(QFileInfo(f.drawings()).isDir(), obstacle == "folder");
        QVERIFY(f.tools().add_enabled());
        QVERIFY(f.image());
    }

    void marks_drawn_from_the_file_in_the_colours_of_the_green_list() {
        MarksFixture f;
        f.add_picture("123.png");
        f.start_with(QByteArray(three_checkpoints));
        f.show("123");
        const auto colours = [&] {
            QList<QColor> c;
            for (const Mark& m : f.image()->drawing_canvas()->marks())
                c << m.colour;
            return c;
        };
        QCOMPARE(colours(),
                 (QList<QColor>{ZoomableImage::red, ZoomableImage::red, ZoomableImage::red}));
        // Checkpoint k is passed when k - 1 is in the list: 5 and 7 here.
        f.image()->check_position(123, {4, 6, 0});
        f.rest();
        QCOMPARE(colours(),
                 (QList<QColor>{ZoomableImage::red, ZoomableImage::green, ZoomableImage::green}));
        const auto labels = f.image()->checkpoint_labels()->marks();
        QCOMPARE(labels.size(), 3);
        QCOMPARE(labels[1].text, QString("5"));
        QCOMPARE(labels[1].colour, ZoomableImage::green);
        // None and 0 leave what is drawn, and the product.
        f.image()->check_position(std::nullopt, {});
        f.image()->check_position(0, {});
        f.rest();
        QCOMPARE(colours().size(), 3);
        QCOMPARE(f.image()->product_id(), QString("123"));
        // Another program's redraw on the shown image takes its product.
        f.image()->check_position(9, {});
        f.rest();
        QVERIFY(colours().isEmpty());
        QCOMPARE(f.image()->product_id(), QString("9"));
    }

    // What a lookup makes of the file, and what a save then does with it.
    void files_at_the_lookup_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("read_only");
        QTest::addColumn<QString>("at_lookup"); // the popup's pattern, if one opens
        QTest::addColumn<QString>("diagnostic");
        QTest::addColumn<int>("drawn");
        QTest::addColumn<QString>("after_save"); // the popup's pattern, if one opens
        QByteArray list = R"({"123": {"5": [)";
        for (int i = 0; i < 80000; ++i)
            list += (i ? ", " : "") + QByteArray(R"({"x": 1, "y": )") +
                    QByteArray::number(i % 600) + "}";
        list += "]}}";
        QTest::newRow("a list of 80,000 points") << list << false << ""
                                                 << "" << 80000 << "";
        const QByteArray large = QByteArray(one_point) + QByteArray(marks_max_bytes, ' ');
        QTest::newRow("over 32 MiB")
            << large << false << refused("read", "It was left as it is\\. No marks are shown\\.")
            << "^Cannot read .*larger than 32 MiB: \\d+ bytes; no marks are shown$" << 0
            << unread_save;
        QTest::newRow("keys twice")
            << QByteArray(R"({"123": {"5": [{"x": 1, "y": 1}], "5": [{"x": 2, "y": 2}]}})") << false
            << ""
            << R"(gives keys twice; the last of each is used: "123" / "5"$)" << 1 << "";
        QTest::newRow(::geteuid() == 0 ? "read-only, as root" : "read-only")
            << QByteArray(one_point) << true << ""
            << "are taken as placed at the size shown now; .* cannot keep it: it is read-only$" << 1
            << refused("written", "The mark was not saved\\.");
    }
    void files_at_the_lookup() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, read_only);
        QFETCH(QString, at_lookup);
        QFETCH(QString, diagnostic);
        QFETCH(int, drawn);
        QFETCH(QString, after_save);
        MarksFixture f;
        f.add_picture("123.png");
        f.start_with(bytes);
        const QFileDevice::Permissions mode = QFile::permissions(f.drawings());
        if (read_only)
            QVERIFY(QFile::setPermissions(f.drawings(), QFileDevice::ReadOwner |
                                                            QFileDevice::ReadGroup |
                                                            QFileDevice::ReadOther));
        const QFileDevice::Permissions kept = QFile::permissions(f.drawings());
        DiagnosticCapture diag;
        f.show("123");
        const QString popup = f.take_popup();
        QVERIFY2(at_lookup.isEmpty() ? popup.isEmpty()
                                     : QRegularExpression(at_lookup).match(popup).hasMatch(),
                 qPrintable(popup));
        if (!at_lookup.isEmpty())
            QVERIFY(f.screen().message_line()->text().contains(popup));
        QTRY_COMPARE(f.image()->drawing_canvas()->marks().size(), drawn);
        if (drawn == 1)
            QCOMPARE(f.image()->drawing_canvas()->marks()[0].at.x(),
                     bytes.contains("\"x\": 2") ? 2.0 : 1.0);
        if (!diagnostic.isEmpty()) {
            const QRegularExpression pattern(diagnostic);
            const QStringList lines = diag.lines();
            QCOMPARE(
                std::count_if(lines.begin(), lines.end(),
                              [&](const QString& line) { return pattern.match(line).hasMatch(); }),
                1);
        }

        f.place(10, 20);
        f.save("6");
        const QString saved = f.take_popup();
        QVERIFY2(after_save.isEmpty() ? saved.isEmpty()
                                      : QRegularExpression(after_save).match(saved).hasMatch(),
                 qPrintable(saved));
        const QByteArray now = f.read().value_or("");
        if (after_save.isEmpty()) {
            QVERIFY(now.contains(R"("6")"));
            QCOMPARE(now.count("\"x\""), qsizetype(drawn + 1));
        } else {
            QCOMPARE(now, bytes);
            QCOMPARE(QFile::permissions(f.drawings()), kept);
        }
        QFile::setPermissions(f.drawings(), mode);
    }

    // An unreadable file is said at every lookup on the message line, and in a popup once
    // for each state of the file.
    void an_unreadable_file_is_said_once_per_change() {
        MarksFixture f;
        for (const char* name : {"123.png", "77.png"})
            f.add_picture(name);
        f.start_with(QByteArray("{\"123\": "));
        const auto look = [&](const char* program) {
            f.show(program);
            return f.take_popup();
        };
        const QRegularExpression unread(unread_lookup);
        QVERIFY(unread.match(look("123")).hasMatch());
        for (const char* program : {"123", "77"}) {
            QCOMPARE(look(program), QString());
            QVERIFY(unread.match(f.screen().message_line()->text()).hasMatch());
        }
        f.write("[1, 2]");
        QVERIFY(unread.match(look("123")).hasMatch());
        QCOMPARE(look("123"), QString());
        f.write(one_point);
        QCOMPARE(look("77"), QString());
        QVERIFY(f.screen().message_line()->text().isEmpty());
        QCOMPARE(look("123"), QString());
        QTRY_COMPARE(f.image()->drawing_canvas()->marks().size(), 1);
    }

    // Up leaves the picture alone while the save dialog is open; when the picture changes
    // under the dialog all the same (a lookup made from elsewhere), its SAVE has no point to
    // save and says so, in a popup and on the message line.
    void save_after_up() {
        MarksFixture f;
        for (const char* name : {"123.png", "124.png"})
            f.add_picture(name);
        f.start_with(no_file);
        f.show("123");
        f.place(10, 20);
        QVERIFY(!f.app->dispatch_key(273, "", {}));
        QCOMPARE(f.image()->product_id(), QString("123"));
        f.show("124");
        QTRY_COMPARE(f.image()->product_id(), QString("124"));
        f.rest();
        QVERIFY(f.tools().dialog_shown());
        f.save("5");
        const QString said = QStringLiteral(
            "Nothing was saved for checkpoint 5: the picture changed to 124 while the dialog was "
            "open, and no point is placed on it. Place the point again.");
        QCOMPARE(f.take_popup(), said);
        QVERIFY(f.screen().message_line()->text().endsWith(said));
        QVERIFY(!f.read());
        QVERIFY(f.tools().add_enabled());
        QVERIFY(!f.screen().popups()->dialog_open());
    }

    void remove_button_without_an_image() {
        MarksFixture f;
        f.start_with(no_file);
        f.tools().show_remove_point_popup();
        QCOMPARE(f.take_popup(), QString("No image loaded!"));
        QVERIFY(!f.screen().popups()->dialog_open());
    }

    // Every lookup makes a new image: the ones it replaces go, with their key handlers, so
    // that Escape still runs one cancel and one lookup.
    void a_thousand_lookups_leave_one_route_for_escape() {
        MarksFixture f;
        f.add_picture("123.png");
        f.start_with(QByteArray(one_point));
        for (int i = 0; i < 1000; ++i) {
            f.screen().set_image_name("123");
            f.screen().load_image(false);
            if (i % 100 == 0)
                QCoreApplication::processEvents();
        }
        f.rest();
        QSignalSpy lookups(&f.screen(), &ImageLoaderScreen::lookup_done);
        QVERIFY(f.app->dispatch_key(27, "", {}));
        f.rest();
        QCOMPARE(lookups.size(), 1);
        // The replaced image goes by a deferred call and then a deferred delete, and the new
        // one's marks are drawn once its view exists; on a busy machine the rest above can
        // end before they have happened.
        QTRY_COMPARE(f.screen().findChildren<ZoomableImage*>().size(), 1);
        QTRY_COMPARE(f.image()->drawing_canvas()->marks().size(), 1);
    }
};

QTEST_MAIN(TestMarksFile)
#include "test_marks_file.moc"
