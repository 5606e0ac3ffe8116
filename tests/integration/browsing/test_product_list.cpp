// The product list through its real layout, offscreen at 1024 x 640: the line's records in
// catalogue order, the search (debounced, lower-cased, anywhere in name or program), the
// texts of the current language, re-entry, and choosing a row. The list's model is checked
// by QAbstractItemModelTester throughout.
#include "browsing_fixture.h"
#include "shell/diagnostics.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QElapsedTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <algorithm>

// With a statically linked QML module nothing else refers to the plugin, so the linker may drop it
// and its types would be missing at run time. The macro has to stand at global scope, outside the
// namespaces below.
Q_IMPORT_QML_PLUGIN(TolvarPlugin)

using namespace tolvar;
using namespace tolvar::testing;

namespace {

// Twelve records of P300 among records of other lines, in catalogue order.
ProductList catalogue() {
    // Some records are there to be left out. "p300" differs from "P300" only in case, and its name
    // "Cable AB-9" would match the search "ab", so it shows both that lines are matched exactly
    // and that a search stays within the line. The last record has no program number, for the
    // choice that must do nothing.
    return {
        {"P300", "7", QString::fromUtf8("ブラケット A")},
        {"P400", "12", "Cover plate"},
        {"P300", "512", "Bracket"},
        {"P300", "7aB1", "Plate"},
        {"p300", "30", "Cable AB-9"},
        {"P300", "1205", QString::fromUtf8("ホルダー")},
        {"P300", "88", "Cable AB-2"},
        {"P300", "90", "Shaft"},
        {"P750", "57", QString::fromUtf8("取付金具")},
        {"P300", "91", "Cover"},
        {"P300", "92", "Hinge"},
        {"P300", "93", "Lid"},
        {"P300", "94", QString::fromUtf8("ÄRMEL Ö")},
        {"P300", "95", "Stay"},
        {"P300", "96", "Rail"},
        {"P400", "", "Unnumbered"},
    };
}

// Catalogue order, not sorted: 512 stands before 7aB1, and 1205 before 88. A change to the P300
// records above has to be repeated here and in the "Total: 12" titles.
const QStringList p300 = {"7",  "512", "7aB1", "1205", "88", "90",
                          "91", "92",  "93",   "94",   "95", "96"};

// An item without an accessible interface gives an empty string, so a comparison with the expected
// name fails instead of the test crashing.
QString accessible_name(QQuickItem* item) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(item);
    return face ? face->text(QAccessible::Name) : QString();
}

} // namespace

// Each test function builds its own fixture, so no search text or current line carries over from
// one data row to the next. Contents are checked on two levels: shown() reads the model,
// rows_in_sight() the items the view has created for it.
class TestProductList : public QObject {
    Q_OBJECT

    // Starts at 1024 x 640 and enters the product list of `line`.
    static void enter(BrowsingFixture& f, const QString& line,
                      const QString& language = "English") {
        f.start(catalogue(), language);
        f.app().set_current_line(line);
        f.go_to("products", "left");
        QCOMPARE(f.app().current_screen(), QString("products"));
    }

    // Read from the model, so rows scrolled out of sight are included.
    static QStringList shown(BrowsingFixture& f) {
        QStringList programs;
        for (const ProductRecord& r : f.products().product_list()->rows())
            programs << r.program;
        return programs;
    }

    // The row items the list view shows, top to bottom.
    static QList<QQuickItem*> rows_in_sight(BrowsingFixture& f) {
        QQuickItem* list = f.item("product_list");
        const QRectF sight = BrowsingFixture::scene_rect(list);
        QList<QQuickItem*> rows;
        // The view's content item can hold children that are not rows, such as a highlight. Only
        // items with a "program" property count, and a row cut by the edge of the view still
        // counts as in sight.
        const auto content = list->property("contentItem").value<QQuickItem*>();
        for (QQuickItem* child : content->childItems())
            if (child->isVisible() && child->property("program").isValid() &&
                sight.intersects(BrowsingFixture::scene_rect(child)))
                rows << child;
        // childItems() need not follow the position on screen, so the rows are put in order by
        // their y.
        std::sort(rows.begin(), rows.end(), [](auto* a, auto* b) { return a->y() < b->y(); });
        return rows;
    }

    // Finds only rows in sight and returns null for one further down, so a test that clicks the
    // result needs a program near the top of its line.
    static QQuickItem* row_of(BrowsingFixture& f, const QString& program) {
        for (QQuickItem* row : rows_in_sight(f))
            if (row->property("program").toString() == program)
                return row;
        return nullptr;
    }

    // Replaces the whole text in one step without key events, so it needs no focus. The search
    // still runs only after its delay, and callers have to wait for the rows.
    static void type_search(BrowsingFixture& f, const QString& text) {
        f.item("search_bar")->setProperty("text", text);
    }

private slots:
    void entry_shows_the_whole_line_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("programs");
        QTest::addColumn<QString>("title");
        QTest::newRow("P300, 12 records") << "P300" << p300 << "P300 (Total: 12)";
        QTest::newRow("a line without products") << "P1300" << QStringList{} << "P1300 (Total: 0)";
    }
    void entry_shows_the_whole_line() {
        QFETCH(QString, line);
        QFETCH(QStringList, programs);
        QFETCH(QString, title);
        BrowsingFixture f;
        f.start(catalogue());
        // Attached before the line is entered, so that it watches the list being filled. It is
        // declared after the fixture and therefore destroyed before the model it observes.
        QAbstractItemModelTester checked(f.products().product_list(),
                                         QAbstractItemModelTester::FailureReportingMode::QtTest);
        f.app().set_current_line(line);
        f.go_to("products", "left");
        QCOMPARE(shown(f), programs);
        QCOMPARE(f.item("product_title")->property("title").toString(), title);
        QCOMPARE(f.item("product_title_text")->property("text").toString(), title);
        QCOMPARE(f.item("no_products")->isVisible(), programs.isEmpty());
        // The rows in sight are the first ones, named for assistive tools by program and name.
        const QList<QQuickItem*> rows = rows_in_sight(f);
        // Without this check a view that drew no rows would pass, since the loop below would have
        // nothing to compare.
        QCOMPARE(rows.isEmpty(), programs.isEmpty());
        // Row i on screen is compared with row i of the model, which holds only while the view is
        // at its top, as it must be after an entry.
        for (int i = 0; i < rows.size(); ++i) {
            const ProductRecord& r = f.products().product_list()->rows()[i];
            QCOMPARE(rows[i]->property("program").toString(), r.program);
            QCOMPARE(accessible_name(rows[i]), r.program + " " + r.name);
        }
    }

    void texts_of_the_language_at_entry_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("texts"); // hint, headers, list, back, empty list
        QTest::newRow("English") << "English" << QStringList{"Search Product",
                                                             "Programs",
                                                             "Products",
                                                             "Product list",
                                                             "Back to the machine lines",
                                                             "No products"};
        QTest::newRow("Japanese")
            << QString::fromUtf8("日本語")
            << QString::fromUtf8("製品を検索|プログラム番号|部品番号|部品リスト|ライン選択に戻る|"
                                 "製品がありません")
                   .split('|');
        // The compiler joins the adjacent literals before split() runs, so "Danh sách mã " and
        // "hàng" form one text. The six pieces follow the column order given above.
        QTest::newRow("Vietnamese")
            << QString::fromUtf8("Tiếng Việt")
            << QString::fromUtf8("Tìm kiếm mã hàng|Mã chương trình|Mã sản phẩm|Danh sách mã "
                                 "hàng|Quay lại chọn dây chuyền|Không có mã hàng")
                   .split('|');
    }
    void texts_of_the_language_at_entry() {
        QFETCH(QString, language);
        QFETCH(QStringList, texts);
        BrowsingFixture f;
        // P2500 has no records in the catalogue, so the list is empty here.
        enter(f, "P2500", language);
        QQuickItem* search = f.item("search_bar");
        QCOMPARE(search->property("placeholderText").toString(), texts[0]);
        QCOMPARE(accessible_name(search), texts[0]);
        QCOMPARE(f.item("program_header")->property("text").toString(), texts[1]);
        QCOMPARE(f.item("product_header")->property("text").toString(), texts[2]);
        QCOMPARE(accessible_name(f.item("product_list")), texts[3]);
        QCOMPARE(accessible_name(f.on_screen("products", "btn_back")), texts[4]);
        QCOMPARE(f.item("no_products")->property("text").toString(), texts[5]);
        // A language chosen while the list is shown shows at the next entry.
        const QString other = language == "English" ? QString::fromUtf8("日本語") : "English";
        // The hint must stay in the old language until go_to() enters the screen again, even
        // though that screen is already the current one.
        f.app().set_lang(other);
        QCOMPARE(search->property("placeholderText").toString(), texts[0]);
        f.go_to("products");
        QVERIFY(search->property("placeholderText").toString() != texts[0]);
    }

    void search_keeps_what_matches_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("programs");
        // 7aB1 matches by its program and 88 by its name, "Cable AB-2".
        QTest::newRow("ab: in a name and in a program") << "ab" << QStringList{"7aB1", "88"};
        QTest::newRow("AB: any case") << "AB" << QStringList{"7aB1", "88"};
        QTest::newRow("anywhere in the name") << "B-2" << QStringList{"88"};
        QTest::newRow("anywhere in the program")
            << "9" << QStringList{"90", "91", "92", "93", "94", "95", "96"};
        QTest::newRow("non-ASCII letters lower-cased")
            << QString::fromUtf8("ärmel ö") << QStringList{"94"};
        QTest::newRow("search text lower-cased") << QString::fromUtf8("ÄRMEL") << QStringList{"94"};
        QTest::newRow("Japanese") << QString::fromUtf8("ブラケット") << QStringList{"7"};
        QTest::newRow("blanks around dropped") << " ab " << QStringList{"7aB1", "88"};
        // Full-width letters have to find the same rows as plain "ab".
        QTest::newRow("full width") << QString::fromUtf8("ＡＢ") << QStringList{"7aB1", "88"};
        QTest::newRow("nothing matches") << "zz" << QStringList{};
    }
    void search_keeps_what_matches() {
        QFETCH(QString, search);
        QFETCH(QStringList, programs);
        BrowsingFixture f;
        enter(f, "P300");
        QAbstractItemModelTester checked(f.products().product_list(),
                                         QAbstractItemModelTester::FailureReportingMode::QtTest);
        type_search(f, search);
        // The rows change only once the search delay is over, so the comparison is retried.
        QTRY_COMPARE(shown(f), programs);
        // The title goes on counting the records of the line, not the matches.
        QCOMPARE(f.item("product_title")->property("title").toString(),
                 QString("P300 (Total: 12)"));
        QCOMPARE(f.item("no_products")->isVisible(), programs.isEmpty());
        QStringList in_sight;
        for (QQuickItem* row : rows_in_sight(f))
            in_sight << row->property("program").toString();
        // Holds only while all matches fit into the view. The longest result here has seven rows;
        // a case with more rows than fit would fail at this point.
        QCOMPARE(in_sight, programs);
    }

    void three_quick_keystrokes_filter_once() {
        BrowsingFixture f;
        enter(f, "P300");
        // Counted from after the entry, so the reset that filled the list is not included.
        int resets = 0;
        connect(f.products().product_list(), &QAbstractItemModel::modelReset, this,
                [&] { ++resets; });
        f.click(f.item("search_bar"));
        QTRY_VERIFY(f.item("search_bar")->hasActiveFocus());
        QElapsedTimer since_key;
        // The clock restarts with each key and ends up measuring from the last one. The 150 ms
        // pauses are shorter than the half-second delay, so each key has to put the search off
        // again.
        for (char c : QByteArray("ab1")) {
            QTest::keyClick(f.window, c);
            since_key.start();
            QTest::qWait(150);
        }
        QCOMPARE(f.item("search_bar")->property("text").toString(), QString("ab1"));
        // The last key is now about 400 ms old and the first about 700 ms. A delay counted from
        // the first key would already have reset the model, while one counted from the last key
        // has not run out.
        QTest::qWait(250);
        // Still waiting; on a machine too busy to look in time the check is left out.
        if (since_key.elapsed() < 450)
            QCOMPARE(resets, 0);
        QTRY_COMPARE(resets, 1);
        QVERIFY(since_key.elapsed() >= 500);
        QCOMPARE(shown(f), QStringList{"7aB1"});
        // Longer than the delay, so a second search still waiting would run and be counted.
        QTest::qWait(600);
        QCOMPARE(resets, 1);
    }

    void clearing_shows_the_whole_line_after_half_a_second() {
        BrowsingFixture f;
        enter(f, "P300");
        type_search(f, "ab");
        QTRY_COMPARE(shown(f), QStringList({"7aB1", "88"}));
        f.click(f.item("search_bar"));
        QElapsedTimer cleared;
        QTest::keyClick(f.window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(f.window, Qt::Key_Backspace);
        // Started after the key has been handled, so the time measured can fall a little short of
        // the full delay; the bound below is 450 ms for that reason.
        cleared.start();
        QCOMPARE(f.item("search_bar")->property("text").toString(), QString());
        QTRY_COMPARE(shown(f), p300);
        QVERIFY(cleared.elapsed() >= 450);
    }

    void re_entry_shows_the_whole_line_data() {
        QTest::addColumn<int>("stay_ms"); // how long the list stays after the search text
        // The search delay is half a second: after 800 ms the filter has been applied, after 100
        // ms it is still pending when the screen is left.
        QTest::newRow("after the search ran") << 800;
        QTest::newRow("while the search still waits") << 100;
    }
    void re_entry_shows_the_whole_line() {
        QFETCH(int, stay_ms);
        BrowsingFixture f;
        enter(f, "P300");
        type_search(f, "ab");
        QTest::qWait(stay_ms);
        f.click(f.on_screen("products", "btn_back"));
        QCOMPARE(f.app().current_screen(), QString("select_category"));
        f.lines().select_category("P300");
        f.settle();
        QCOMPARE(shown(f), p300);
        // The old search text stays in the field although the list is whole again.
        QCOMPARE(f.item("search_bar")->property("text").toString(), QString("ab"));
        // Outlasts the delay, so a search left pending from before the exit would have filtered
        // the list by now.
        QTest::qWait(800);
        QCOMPARE(shown(f), p300);
    }

    void choosing_a_row_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("popup");     // empty: none
        QTest::addColumn<QString>("screen");    // the screen afterwards
        QTest::addColumn<bool>("program_kept"); // current_program still set
        QTest::newRow("with its picture") << "P300"
                                          << "512"
                                          << ""
                                          << "image_loader" << false;
        QTest::newRow("without a picture") << "P300"
                                           << "90"
                                           << "Image '90' not found."
                                           << "image_loader" << true;
        QTest::newRow("empty program number") << "P400"
                                              << ""
                                              << ""
                                              << "products" << false;
    }
    void choosing_a_row() {
        QFETCH(QString, line);
        QFETCH(QString, program);
        QFETCH(QString, popup);
        QFETCH(QString, screen);
        QFETCH(bool, program_kept);
        BrowsingFixture f;
        f.station.add_image("512.png");
        enter(f, line);
        // A different name beforehand, so that the later comparison with the chosen program proves
        // a change.
        f.station.screen().set_image_name("7");
        // Created after the entry, so that it holds only what the click causes. The empty program
        // number must leave it without a single line.
        DiagnosticCapture diag;
        f.click(row_of(f, program));
        QCOMPARE(f.app().current_screen(), screen);
        // Only the program without a picture is still set afterwards; with its picture shown, it
        // has been cleared.
        QCOMPARE(f.app().current_program().has_value(), program_kept);
        if (screen == "products") {
            QVERIFY(diag.lines().isEmpty());
            return;
        }
        QCOMPARE(f.app().direction(), QString("right"));
        QVERIFY(diag.contains("Program chosen on the product list: " + program));
        QCOMPARE(f.station.screen().image_name(), program);
        QCOMPARE(f.item("image_name")->property("text").toString(), program);
        if (popup.isEmpty()) {
            QCOMPARE(f.station.shown_file(), program + ".png");
            QVERIFY(!f.station.screen().qr_box_empty());
            QTRY_COMPARE(f.item("setup_picture")->property("status").toInt(), 1); // Ready
            // The hand-over shows the program; it does not have the PLC call it (that
            // would fail here, without PLC settings, with a message).
            QTest::qWait(200);
            QVERIFY(!f.station.screen().popups()->popup_open());
        } else {
            QTRY_COMPARE(f.station.screen().popups()->popup_message(), popup);
        }
    }

    // The search field has the keyboard on every entry; the arrows go through the rows and
    // Enter opens the current row, or the only row left, at once (the search need not have
    // run yet). Typed keys, as the operator types them.
    void the_keyboard_chooses_a_row_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("downs");
        QTest::addColumn<QString>("chosen"); // empty: the list stays
        // No row is current at first: the first Down goes to 7, the second to 512.
        QTest::newRow("two rows down") << "" << 2 << "512";
        QTest::newRow("the only row left") << "hinge" << 0 << "92";
        // "ra" leaves 512 (Bracket) and 96 (Rail), so the second Down reaches 96. With no Down,
        // two rows are left and none is current, so Enter must do nothing.
        QTest::newRow("down in what is left") << "ra" << 2 << "96";
        QTest::newRow("several rows left, none current") << "ra" << 0 << "";
    }
    void the_keyboard_chooses_a_row() {
        QFETCH(QString, typed);
        QFETCH(int, downs);
        QFETCH(QString, chosen);
        BrowsingFixture f;
        enter(f, "P300");
        QQuickItem* search = f.item("search_bar");
        QTRY_VERIFY(search->hasActiveFocus());
        for (QChar c : typed)
            QTest::keyClick(f.window, c.toLatin1());
        if (downs > 0)
            QTest::qWait(700); // the rows the arrows go through are the search's
        for (int i = 0; i < downs; ++i)
            QTest::keyClick(f.window, Qt::Key_Down);
        // For "hinge" this follows the last letter without a pause, so Enter has to work from the
        // typed text and not from the rows still shown.
        QTest::keyClick(f.window, Qt::Key_Return);
        f.settle();
        if (chosen.isEmpty()) {
            QCOMPARE(f.app().current_screen(), QString("products"));
            return;
        }
        QCOMPARE(f.app().current_screen(), QString("image_loader"));
        QCOMPARE(f.station.screen().image_name(), chosen);
        // Time for a late message to appear. No pictures were added here, so the missing picture
        // is the one message accepted; any other fails the test.
        QTest::qWait(200);
        QVERIFY(!f.station.screen().popups()->popup_open() ||
                f.station.screen().popups()->popup_message() ==
                    QString("Image '%1' not found.").arg(chosen));
    }

    void the_search_field_has_the_keyboard_on_every_entry() {
        BrowsingFixture f;
        enter(f, "P300");
        QTRY_VERIFY(f.item("search_bar")->hasActiveFocus());
        // Leaves a text in the field, so that the second entry has something to select.
        QTest::keyClick(f.window, 'x');
        f.go_to("select_category", "right");
        f.go_to("products");
        QTRY_VERIFY(f.item("search_bar")->hasActiveFocus());
        // The next key replaces what is left there.
        QCOMPARE(f.item("search_bar")->property("selectedText").toString(), QString("x"));
    }

    // The smallest window holds the whole screen, the headers over their columns.
    void fits_the_smallest_window() {
        BrowsingFixture f;
        enter(f, "P300");
        const QRectF window(0, 0, 1024, 640);
        for (const char* name : {"product_title", "product_title_text", "search_bar",
                                 "program_header", "product_header", "product_list"})
            QVERIFY2(window.contains(BrowsingFixture::scene_rect(f.item(name))), name);
        QVERIFY2(window.contains(BrowsingFixture::scene_rect(f.on_screen("products", "btn_back"))),
                 "btn_back");
        const QList<QQuickItem*> rows = rows_in_sight(f);
        QVERIFY(rows.size() >= 5);
        // Only the sides are checked, since the last row in sight may be cut off at the bottom.
        for (QQuickItem* row : rows) {
            const QRectF r = BrowsingFixture::scene_rect(row);
            QVERIFY(r.left() >= 0 && r.right() <= 1024);
        }
        // Each header starts where the texts of its column start.
        QQuickItem* first = rows.first();
        // The first row's texts, found at any depth, with empty ones skipped. They are sorted by x
        // because the order of findChildren() says nothing about columns; exactly two must remain,
        // the program and then the name.
        QList<QQuickItem*> labels;
        for (QQuickItem* child : first->findChildren<QQuickItem*>())
            if (child->inherits("QQuickText") && !child->property("text").toString().isEmpty())
                labels << child;
        std::sort(labels.begin(), labels.end(), [](auto* a, auto* b) {
            return BrowsingFixture::scene_rect(a).x() < BrowsingFixture::scene_rect(b).x();
        });
        QCOMPARE(labels.size(), 2);
        QCOMPARE(BrowsingFixture::scene_rect(labels[0]).x(),
                 BrowsingFixture::scene_rect(f.item("program_header")).x());
        QCOMPARE(BrowsingFixture::scene_rect(labels[1]).x(),
                 BrowsingFixture::scene_rect(f.item("product_header")).x());
    }
};

// The class is declared in a .cpp file, so its meta-object code comes in through the .moc include,
// which has to follow the class.
QTEST_MAIN(TestProductList)
#include "test_product_list.moc"
