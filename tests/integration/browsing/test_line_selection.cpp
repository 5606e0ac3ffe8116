// The machine line selection through its real layout, offscreen at 1024 x 640: the title
// counts the whole catalogue, the ten line buttons are rebuilt on every entry, a line
// button opens the products of exactly that line, and the back control keeps the line.
#include "browsing_fixture.h"
#include "shell/diagnostics.h"

#include <QAccessible>
#include <QPointer>
#include <QtQml/qqmlextensionplugin.h>

// Enters the line selection as an operator would, then compares the application object's state
// with what the items on screen show. Each test slot builds its own BrowsingFixture, so no
// catalogue, line or window carries over from one test to the next. start() has to come first,
// because the window and the items looked up by object name exist only after it. The helpers find
// the grid's buttons, read their texts and scroll to one before clicking it. The import below
// links in the QML plugin when it is built statically; without it the engine could not find the
// module's types.
Q_IMPORT_QML_PLUGIN(TolvarPlugin)

using namespace tolvar;
using namespace tolvar::testing;

namespace {

// In the order the grid must show them: the tests compare the whole list with the buttons' texts,
// and take the last button to be BL600.
const QStringList ten_lines = {"P110",  "P300",  "P400",  "P750",  "P1000",
                               "P1300", "P2500", "P2800", "BL300", "BL600"};

QString accessible_name(QQuickItem* item) {
    // An item without an accessible interface gives an empty name, so the comparison fails with a
    // readable message instead of dereferencing null.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(item);
    return face ? face->text(QAccessible::Name) : QString();
}

} // namespace

class TestLineSelection : public QObject {
    Q_OBJECT

    static QList<QQuickItem*> line_buttons(BrowsingFixture& f) {
        // Asked of the grid anew on each call, since an entry to the screen destroys the buttons
        // found before.
        return BrowsingFixture::buttons_in(f.item("grid_layout"));
    }

    // Keeps the order of the buttons, so one comparison with ten_lines checks their number, order
    // and labels.
    static QStringList texts(const QList<QQuickItem*>& buttons) {
        QStringList out;
        for (QQuickItem* b : buttons)
            out << b->property("text").toString();
        return out;
    }

    // Scrolls the grid as far as needed to bring the button of `line` into sight, then
    // clicks it.
    static void click_line(BrowsingFixture& f, const QString& line) {
        QQuickItem* scroller = f.item("line_scroller");
        for (QQuickItem* button : line_buttons(f)) {
            if (button->property("text").toString() != line)
                continue;
            // Measured in the content item, which moves with the scrolling, so the result does not
            // depend on how far the grid is scrolled already.
            const double top =
                button
                    ->mapToItem(scroller->property("contentItem").value<QQuickItem*>(),
                                QPointF(0, 0))
                    .y();
            // The furthest the grid can scroll; negative when the content is shorter than the
            // view, hence the qMax below, as qBound needs its lower bound not above its upper one.
            const double last = scroller->property("contentHeight").toDouble() - scroller->height();
            // Leaves 16 pixels above the button unless the end of the grid comes first: with a top
            // of 900 and a last of 700, 884 is cut to 700.
            scroller->setProperty("contentY", qBound(0.0, top - 16, qMax(0.0, last)));
            // Lets the scrolled position take effect before click() works out where the button's
            // middle is.
            QTest::qWait(20);
            f.click(button);
            return;
        }
        QFAIL(qPrintable("no button for " + line));
    }

private slots:
    void title_counts_the_whole_catalogue_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("earlier"); // size of a catalogue at an earlier entry; -1: none
        QTest::addColumn<int>("size");    // -1: no catalogue read
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("diagnostic");
        QTest::newRow("57 over several lines")
            << "English" << -1 << 57 << "Select Machine Line (Total: 57)"
            << "Products in the catalogue: 57";
        QTest::newRow("no catalogue") << "English" << -1 << -1 << "Select Machine Line"
                                      << "No product catalogue has been read";
        // The title follows the language, while the diagnostic is expected in English in the
        // translated rows too.
        QTest::newRow("no catalogue, Japanese")
            << QString::fromUtf8("日本語") << -1 << -1 << QString::fromUtf8("ラインを選択")
            << "No product catalogue has been read";
        QTest::newRow("no catalogue, Vietnamese")
            << QString::fromUtf8("Tiếng Việt") << -1 << -1
            << QString::fromUtf8("Chọn dây chuyền máy") << "No product catalogue has been read";
        QTest::newRow("empty catalogue") << "English" << -1 << 0 << "Select Machine Line"
                                         << "Products in the catalogue: 0";
        // The title keeps the 57 counted at the earlier entry although the diagnostic reports 0;
        // the row above, with no earlier count, shows no total.
        QTest::newRow("emptied since a count")
            << "English" << 57 << 0 << "Select Machine Line (Total: 57)"
            << "Products in the catalogue: 0";
    }
    void title_counts_the_whole_catalogue() {
        QFETCH(QString, language);
        QFETCH(int, earlier);
        QFETCH(int, size);
        QFETCH(QString, title);
        QFETCH(QString, diagnostic);
        BrowsingFixture f;
        // Lines outside the ten count too: the size is the catalogue's, not a line's.
        const QStringList spread = {"P300", "P750", "BL600", "P9999"};
        f.start(earlier >= 0 ? std::optional(records_over_lines(spread, earlier)) : std::nullopt,
                language);
        if (earlier >= 0) {
            // An earlier entry and exit, so that the title has a count to remember.
            // exit_category() is called directly and, unlike go_to(), needs settle() after it.
            f.go_to("select_category");
            f.lines().exit_category();
            f.settle();
        }
        // A size of 0 puts in an empty catalogue, which differs from none read. With 57 records
        // over the four lines, P300 gets 15 and the others 14 each, so a count that left out P9999
        // would give 43.
        if (size >= 0)
            f.app().catalogue().replace(records_over_lines(spread, size));
        DiagnosticCapture diag;
        f.click(f.item("btn_lines"));
        QCOMPARE(f.app().current_screen(), QString("select_category"));
        QCOMPARE(f.item("top_bar")->property("title").toString(), title);
        // The label is checked apart from the bar's property, so a title that is set but not
        // displayed fails as well.
        QCOMPARE(f.item("top_bar_title")->property("text").toString(), title);
        QVERIFY2(diag.contains(diagnostic), qPrintable(diag.lines().join('\n')));
        QCOMPARE(texts(line_buttons(f)), ten_lines);
    }

    // Every entry drops the buttons and builds ten new ones, each an outlined button of the
    // size the operator's finger needs, named for assistive tools by its line.
    void buttons_are_rebuilt_on_every_entry() {
        BrowsingFixture f;
        f.start(records_over_lines({"P300"}, 5));
        f.go_to("select_category");
        // QPointer turns null when its item is destroyed, which a plain pointer could not tell.
        QList<QPointer<QQuickItem>> first;
        for (QQuickItem* b : line_buttons(f))
            first << b;
        // Without this, an empty list would pass the all_of below with nothing checked.
        QCOMPARE(first.size(), 10);
        // Looked up within its screen, because the products screen has a btn_back too.
        f.click(f.on_screen("select_category", "btn_back"));
        QCOMPARE(f.app().current_screen(), QString("image_loader"));
        f.click(f.item("btn_lines"));
        // Retried while events are processed, since items may be deleted only in a later turn of
        // the event loop.
        QTRY_VERIFY(std::all_of(first.begin(), first.end(), [](auto& b) { return b.isNull(); }));
        const QList<QQuickItem*> buttons = line_buttons(f);
        QCOMPARE(texts(buttons), ten_lines);
        const double grid_width = f.item("grid_layout")->width();
        for (QQuickItem* b : buttons) {
            const QString line = b->property("text").toString();
            QCOMPARE(b->width(), 0.3 * grid_width);
            QCOMPARE(b->height(), 300.0);
            QCOMPARE(b->property("font").value<QFont>().pixelSize(), 48);
            QVERIFY2(b->property("flat").toBool(), qPrintable(line));
            QCOMPARE(accessible_name(b), line);
        }
        QCOMPARE(accessible_name(f.on_screen("select_category", "btn_back")),
                 QString("Back to the operator screen"));
    }

    // The smallest window shows the top bar whole and the grid's buttons side by side
    // within its width; the rest of the grid is reached by scrolling.
    void fits_the_smallest_window() {
        BrowsingFixture f;
        f.start(records_over_lines({"P300"}, 5));
        f.go_to("select_category");
        const QRectF window(0, 0, 1024, 640);
        for (const char* name : {"top_bar", "btn_back", "top_bar_title"})
            QVERIFY2(
                window.contains(BrowsingFixture::scene_rect(f.on_screen("select_category", name))),
                name);
        QQuickItem* scroller = f.item("line_scroller");
        // At 0.3 of the grid's width at most three buttons fit in a row, so ten of them, 300 high,
        // take at least four rows or 1200 pixels, more than the window's 640.
        QVERIFY(scroller->property("contentHeight").toDouble() > scroller->height());
        // Stays valid after the scrolling below, which moves the content and not the scroller.
        const QRectF viewport = BrowsingFixture::scene_rect(scroller);
        const QList<QQuickItem*> buttons = line_buttons(f);
        for (int i = 0; i < buttons.size(); ++i) {
            const QRectF r = BrowsingFixture::scene_rect(buttons[i]);
            // Only left and right are checked, as the lower rows lie outside the window until
            // scrolled to.
            QVERIFY2(r.left() >= 0 && r.right() <= 1024, qPrintable(ten_lines[i]));
            for (int j = 0; j < i; ++j)
                QVERIFY(!r.intersects(BrowsingFixture::scene_rect(buttons[j])));
        }
        scroller->setProperty("contentY",
                              scroller->property("contentHeight").toDouble() - scroller->height());
        QTest::qWait(20);
        QVERIFY(viewport.contains(BrowsingFixture::scene_rect(buttons.last())));
        f.click(buttons.last());
        QCOMPARE(f.app().current_line(), QString("BL600"));
        // Back from BL600's list: the grid opens at its top again.
        f.go_to("select_category", "right");
        // Against 0.0 the fuzzy comparison of doubles leaves no tolerance, so the grid must be
        // exactly at its top.
        QCOMPARE(scroller->property("contentY").toDouble(), 0.0);
    }

    void a_line_button_opens_exactly_its_line_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("programs");
        QTest::addColumn<QString>("title");
        QTest::newRow("BL600 with products")
            << "BL600" << QStringList{"20", "23"} << "BL600 (Total: 2)";
        // The catalogue's " BL300" and "BL300 " must not be trimmed into a match; a line without
        // products still opens its list, with a total of 0.
        QTest::newRow("BL300 without products") << "BL300" << QStringList{} << "BL300 (Total: 0)";
        QTest::newRow("P300") << "P300" << QStringList{"24"} << "P300 (Total: 1)";
    }
    void a_line_button_opens_exactly_its_line() {
        QFETCH(QString, line);
        QFETCH(QStringList, programs);
        QFETCH(QString, title);
        BrowsingFixture f;
        // Lines that only look like BL300 or BL600 are other lines.
        f.start(ProductList{{"BL600", "20", "Panel"},
                            {"bl600", "21", "Panel lower case"},
                            {"BL6000", "22", "Panel longer"},
                            {"BL600", "23", "Guide"},
                            {" BL300", "25", "Shaft"},
                            {"BL300 ", "26", "Shaft"},
                            {"P300", "24", "Bracket"}});
        f.go_to("select_category");
        click_line(f, line);
        QCOMPARE(f.app().current_line(), line);
        QCOMPARE(f.app().current_screen(), QString("products"));
        QCOMPARE(f.app().direction(), QString("left"));
        QStringList shown;
        for (const ProductRecord& r : f.products().product_list()->rows())
            shown << r.program;
        // Programs tell apart what a count cannot: ignoring case would add 21 to BL600's 20 and
        // 23, and matching by prefix would add 22.
        QCOMPARE(shown, programs);
        QCOMPARE(f.item("product_title")->property("title").toString(), title);
    }

    void back_and_re_entry_keep_the_line() {
        BrowsingFixture f;
        f.start(records_over_lines({"P750", "P300"}, 6));
        f.click(f.item("btn_lines"));
        click_line(f, "P750");
        QCOMPARE(f.app().current_screen(), QString("products"));
        f.click(f.on_screen("products", "btn_back"));
        QCOMPARE(f.app().current_screen(), QString("select_category"));
        f.click(f.on_screen("select_category", "btn_back"));
        QCOMPARE(f.app().current_screen(), QString("image_loader"));
        QCOMPARE(f.app().direction(), QString("right"));
        // Leaving the selection must not clear the line; it is checked here and again after
        // re-entry, with no line button clicked in between.
        QCOMPARE(f.app().current_line(), QString("P750"));
        f.click(f.item("btn_lines"));
        QCOMPARE(f.app().current_screen(), QString("select_category"));
        QCOMPARE(f.app().current_line(), QString("P750"));
    }
};

QTEST_MAIN(TestLineSelection)
#include "test_line_selection.moc"
