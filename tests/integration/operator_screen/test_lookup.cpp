// The program lookup on the operator screen: candidates, popups, the QR code, the
// catalogue filter and the hand-over of a program from the product list.
#include "screen_fixture.h"
#include "shell/diagnostics.h"

using namespace tolvar;
using namespace tolvar::testing;

// These tests drive the program lookup through its outcomes: which image file wins, which message
// a failed lookup brings, and how a catalogue search leads into a lookup. Each test builds its own
// ScreenFixture, puts pictures into its folder where it needs them, starts the station and then
// calls the screen's methods directly, without a window. The hand-over program is state that
// outlives a lookup: it stays set until a lookup displays its picture. Messages open with a delay,
// so the tests wait for them before they read the popup slot.
class TestLookup : public QObject {
    Q_OBJECT

private slots:
    // Where several files are given, the expected one stands last in the list, so neither creation
    // order nor list order can produce a pass. The shown name keeps the spelling on disk, as in
    // 512.PNG.
    void candidates_in_order_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("shown");
        QTest::newRow("upper-case PNG, blanks around") << QStringList{"512.PNG"} << " 512 "
                                                       << "512.PNG";
        QTest::newRow("png before jpg") << QStringList{"512.jpg", "512.png"} << "512"
                                        << "512.png";
        // Needs a file system that tells case apart, since 512.JPG and 512.jpg must exist side by
        // side.
        QTest::newRow("jpg before JPG") << QStringList{"512.JPG", "512.jpg"} << "512"
                                        << "512.jpg";
        QTest::newRow("JPG before jpeg") << QStringList{"512.jpeg", "512.JPG"} << "512"
                                         << "512.JPG";
        QTest::newRow("JPEG last") << QStringList{"512.JPEG"} << "512"
                                   << "512.JPEG";
        // 5120 begins with the entry and 51 is the beginning of it; neither counts, because the
        // whole base name must equal the number.
        QTest::newRow("other programs ignored")
            << QStringList{"5120.png", "51.png", "512.jpeg"} << "512"
            << "512.jpeg";
    }
    void candidates_in_order() {
        QFETCH(QStringList, files);
        QFETCH(QString, entry);
        QFETCH(QString, shown);
        ScreenFixture f;
        for (const QString& file : files)
            f.add_image(file);
        f.start();
        // Set beforehand so that the check for no current program below shows that the successful
        // lookup took it.
        f.app->set_current_program(QString("512"));
        f.screen().set_image_name(entry);
        f.screen().load_image(false);
        QCOMPARE(f.shown_file(), shown);
        // The blanks are gone from the id as well: the entry " 512 " gives "512".
        QCOMPARE(f.screen().zoomable_image()->product_id(), QString("512"));
        QVERIFY(!f.screen().qr_box_empty());
        QVERIFY(!f.app->current_program());
        // A popup opens only once the event loop runs, so a check made at once would pass even if
        // a message was on its way.
        QTest::qWait(20);
        QVERIFY(!f.screen().popups()->popup_open());
    }

    // The message quotes the entry without its outer blanks: " :512 " is reported as ':512'.
    void popups_data() {
        QTest::addColumn<bool>("folder_set");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("image_shown");
        QTest::newRow("folder unset") << false << "512"
                                      << "Image directory is not set." << false;
        // The folder is checked before the entry, otherwise this row would report "Image '' not
        // found."
        QTest::newRow("folder unset, empty entry") << false << ""
                                                   << "Image directory is not set." << false;
        QTest::newRow("empty entry") << true << ""
                                     << "Image '' not found." << false;
        QTest::newRow("no such program") << true << "999"
                                         << "Image '999' not found." << false;
        // The file sample.png exists and is displayed, but the name is no number, so the failure
        // message comes along with the picture. The row for 77 gives the same wording with no
        // picture, which is why image_shown is a column of its own.
        QTest::newRow("not a number") << true << "sample"
                                      << "Failed to load image: sample" << true;
        QTest::newRow("climbs out of the folder") << true << "../outside"
                                                  << "Image '../outside' not found." << false;
        // popups() creates sub/512.png, so simply joining the folder and the entry would find a
        // picture; "not found" shows that the entry itself is refused.
        QTest::newRow("names a sub-folder") << true << "sub/512"
                                            << "Image 'sub/512' not found." << false;
        QTest::newRow("names a resource") << true << ":512"
                                          << "Image ':512' not found." << false;
        QTest::newRow("names a resource, blanks around") << true << " :512 "
                                                         << "Image ':512' not found." << false;
        QTest::newRow("names a drive") << true << "C:512"
                                       << "Image 'C:512' not found." << false;
        // The doubled backslash is one character in the entry. It separates folders on Windows and
        // is an ordinary character in a file name elsewhere; the expected message is the same on
        // both.
        QTest::newRow("backslash") << true << "sub\\512"
                                   << "Image 'sub\\512' not found." << false;
        QTest::newRow("not a picture") << true << "77"
                                       << "Failed to load image: 77" << false;
    }
    void popups() {
        QFETCH(bool, folder_set);
        QFETCH(QString, entry);
        QFETCH(QString, message);
        QFETCH(bool, image_shown);
        // Without this resource the ":512" rows would say "not found" whatever the lookup did with
        // the colon, and would prove nothing.
        QVERIFY(QFileInfo(":512.png").isFile()); // the resource that ":512" would name
        ScreenFixture f;
        f.add_image("512.png");
        f.add_image("sample.png");
        f.add_image("sub/512.png");
        f.add_image("4294967808.png");
        QFile::copy(f.images() + "/512.png", f.folder.filePath("outside.png"));
        // Has the right name and extension but holds plain text, so the file is found and only the
        // decoding fails.
        QFile text(f.images() + "/77.png");
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a picture");
        text.close();
        f.start(folder_set);
        f.app->set_current_program(QString("kept"));
        f.screen().set_image_name(entry);
        f.screen().load_image(true);
        QTRY_VERIFY(f.screen().popups()->popup_open());
        QCOMPARE(f.screen().popups()->popup_message(), message);
        QCOMPARE(f.screen().image_box_content() != nullptr, image_shown);
        QCOMPARE(f.screen().qr_box_empty(), !image_shown);
        // Only a lookup that displays its picture takes the hand-over program.
        QCOMPARE(f.app->current_program().has_value(), !image_shown);
    }

    // Both calls come before the event loop runs. The second message is dropped, not queued: after
    // the wait the first is still the one shown. The second call passes false so that the button
    // flag would also betray a replacement.
    void only_the_first_popup_is_shown() {
        ScreenFixture f;
        f.start();
        f.screen().popups()->show_popup("first");
        f.screen().popups()->show_popup("second", false);
        QTRY_VERIFY(f.screen().popups()->popup_open());
        QTest::qWait(20);
        QCOMPARE(f.screen().popups()->popup_message(), QString("first"));
        QVERIFY(f.screen().popups()->popup_show_btn());
        f.screen().popups()->dismiss_popup();
        QTRY_VERIFY(!f.screen().popups()->popup_open());
    }

    // An error waits for the operator: the station's own closing (a poll result) leaves it,
    // the operator's closes it; an information message goes either way.
    void errors_wait_for_the_operator() {
        ScreenFixture f;
        f.start();
        PopupSlot& popups = *f.screen().popups();
        popups.show_error("Image '7' not found.");
        QTRY_VERIFY(popups.popup_open());
        QVERIFY(popups.popup_error());
        popups.dismiss_popup();
        // A close may take effect only after the call returns, so the check that the error is
        // still open has to wait first.
        QTest::qWait(20);
        QVERIFY(popups.popup_open());
        popups.acknowledge_popup();
        QTRY_VERIFY(!popups.popup_open());
        // Shown only after the error has really closed, because a message that arrives while the
        // slot is taken is dropped.
        popups.show_popup("Updated successfully!");
        QTRY_VERIFY(popups.popup_open());
        QVERIFY(!popups.popup_error());
        popups.dismiss_popup();
        QTRY_VERIFY(!popups.popup_open());
    }

    // No picture for 404 exists, so the lookup on entry fails and the hand-over program is not
    // taken. The next on_enter() therefore writes it into the entry again.
    void unfound_hand_over_program_returns_on_every_entry() {
        ScreenFixture f;
        f.start();
        f.app->set_current_program(QString("404"));
        f.screen().set_image_name("");
        QVERIFY(f.screen().on_enter());
        QCOMPARE(f.screen().image_name(), QString("404"));
        QTRY_COMPARE(f.screen().popups()->popup_message(), QString("Image '404' not found."));
        // Emptied so that the 404 read below must come from the hand-over program and not from the
        // first visit.
        f.screen().set_image_name("");
        f.screen().on_enter();
        QCOMPARE(f.screen().image_name(), QString("404"));
    }

    void filter_products_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("info");
        QTest::addColumn<QString>("entry");
        // The info line is the id in parentheses, three blanks and the name, then on a second line
        // the machine with a "t" added, so P300 shows as P300t.
        QTest::newRow("single match") << "512"
                                      << "(512)   Bracket\nP300t"
                                      << "512";
        // The entry receives the catalogue's spelling, ABC, and not the typed one; the lookup that
        // follows uses it to find ABC.png.
        QTest::newRow("case folded") << "abc"
                                     << "(ABC)   Cover\nP400t"
                                     << "ABC";
        // Several products under one id give no match: the info line is emptied and the entry is
        // left alone.
        QTest::newRow("duplicates") << "513"
                                    << ""
                                    << "keep";
        // 51 is the beginning of 512, yet the search compares whole ids.
        QTest::newRow("no partial match") << "51"
                                          << ""
                                          << "keep";
        // As scanned with blanks around it, or typed in full width.
        QTest::newRow("blanks around dropped") << " 512 "
                                               << "(512)   Bracket\nP300t"
                                               << "512";
        QTest::newRow("full width") << QString::fromUtf8("５１２") << "(512)   Bracket\nP300t"
                                    << "512";
    }
    void filter_products() {
        QFETCH(QString, search);
        QFETCH(QString, info);
        QFETCH(QString, entry);
        ScreenFixture f;
        f.add_image("512.png");
        f.add_image("ABC.png");
        f.start();
        f.app->catalogue().replace(sample_catalogue());
        // Fills the info line first, so that an empty one after the second search means it was
        // cleared and not that it was never set.
        f.screen().filter_products("512");
        // Overwrites the 512 which the first search put there; "keep" survives only if the second
        // search leaves the entry alone.
        f.screen().set_image_name("keep");
        int lookups = 0;
        connect(&f.screen(), &ImageLoaderScreen::image_box_changed, this, [&] { ++lookups; });
        f.screen().filter_products(search);
        QCOMPARE(f.screen().product_name(), info);
        QCOMPARE(f.screen().image_name(), entry);
        // Compared with zero and not with one: it matters only that a match starts a lookup and
        // that a miss starts none.
        QCOMPARE(lookups > 0, !info.isEmpty());
    }

    void filter_without_catalogue_changes_nothing() {
        ScreenFixture f;
        f.start();
        // Started after the station, so that lines written during the start do not count towards
        // the single one expected.
        DiagnosticCapture diag;
        f.screen().set_image_name("keep");
        f.screen().filter_products("512");
        QCOMPARE(f.screen().image_name(), QString("keep"));
        QCOMPARE(diag.lines().size(), 1);
    }

    void searching_filters_once_with_the_last_text() {
        ScreenFixture f;
        f.add_image("512.png");
        f.start();
        f.app->catalogue().replace(sample_catalogue());
        int changes = 0;
        connect(&f.screen(), &ImageLoaderScreen::product_name_changed, this, [&] { ++changes; });
        // The three calls come at about 0, 100 and 200 ms. At the check for zero changes about 550
        // ms have passed since the first call and 350 ms since the last, so the earlier calls must
        // not have filtered on their own.
        f.screen().searching("5");
        QTest::qWait(100);
        f.screen().searching("51");
        QTest::qWait(100);
        f.screen().searching("512");
        QTest::qWait(350);
        QCOMPARE(changes, 0); // 0.45 s after the last call: still waiting
        QTRY_COMPARE(changes, 1);
        QCOMPARE(f.screen().product_name(), QString("(512)   Bracket\nP300t"));
        // Leaves time for a leftover filter run of "5" or "51" to show up as a second change.
        QTest::qWait(200);
        QCOMPARE(changes, 1);
    }

    void qr_of_the_info_line_when_asked_for_names() {
        ScreenFixture f;
        f.add_image("512.png");
        f.start();
        // Must be set before load_image(), which is the call that fills the QR box.
        f.app->set_config("qr_type", "name");
        f.screen().set_image_name("512");
        f.screen().load_image(false);
        QVERIFY(!f.screen().qr_box_empty()); // the empty info line has a QR code too
    }

    void title_shows_the_catalogue_size_on_entry() {
        ScreenFixture f;
        f.start();
        // The title is a translated text, so the language is fixed before it is compared.
        f.app->set_lang("English");
        f.screen().on_enter();
        QCOMPARE(f.screen().toolbar_title(), QString("Total Products:  0"));
        // An empty catalogue and one that was never loaded give the same title.
        f.app->catalogue().replace({});
        f.screen().on_enter();
        QCOMPARE(f.screen().toolbar_title(), QString("Total Products:  0"));
        f.app->catalogue().replace(sample_catalogue());
        f.screen().on_enter();
        QCOMPARE(f.screen().toolbar_title(), QString("Total Products:  4"));
        QCOMPARE(f.screen().l(), 4);
    }

    // The picture stays: the start of the machine is checked against it.
    void update_language_keeps_the_picture() {
        ScreenFixture f;
        f.add_image("512.png");
        f.start();
        f.screen().set_image_name("512");
        f.screen().load_image(false);
        // set_lang() only chooses the language; update_language() then rewrites the texts of the
        // screen already shown, with no new on_enter() and no new lookup.
        f.app->set_lang(QString::fromUtf8("Tiếng Việt"));
        f.screen().update_language();
        QVERIFY(f.screen().image_box_content());
        QVERIFY(f.screen().zoomable_image());
        QCOMPARE(f.screen().machine_view().screen_program, std::optional<int>(512));
        QVERIFY(!f.screen().qr_box_empty());
        QCOMPARE(f.screen().hint_text(), QString::fromUtf8("Nhập mã số chương trình"));
        QCOMPARE(f.screen().btn_load_text(), QString::fromUtf8("Chạy PLC"));
        QCOMPARE(f.screen().toolbar_title(), QString::fromUtf8("Tổng số mã hàng:  0"));
    }
};

// QTEST_MAIN runs the private slots and calls a test once for each row of its _data partner. The
// class is declared in a .cpp file, so its moc output has to be included here or the Q_OBJECT
// parts would not link.
QTEST_MAIN(TestLookup)
#include "test_lookup.moc"
