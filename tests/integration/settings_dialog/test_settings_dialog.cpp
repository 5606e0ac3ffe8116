// The settings dialog and the language menu through the real operator screen layout,
// offscreen, in a window of the smallest size the station allows: what the dialog starts
// with, Browse, SAVE and CANCEL, the QR type, the language menu, and the window's keys
// while the dialog is open.
#include "app/station_window.h"
#include "integration/operator_screen/screen_fixture.h"
#include "screens_loaded.h"
#include "shell/ini_file.h"
#include "shell/texts.h"
#include "unit/shell/config_files.h"

#include <QAccessible>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>

// Drives the settings dialog and the language menu with simulated clicks and keys, then compares
// three things: what the QML items show, what the station holds in memory and what the settings
// file holds. Each test makes its own View, whose start() must run first: it rewrites the settings
// file, loads it and waits until the window can take keys. Tests with a _data twin run once per
// row of that table. The settings file on disk is the state that outlives a View, so start()
// clears its folder before anything is loaded.
Q_IMPORT_QML_PLUGIN(TolvarPlugin)

using namespace tolvar;
using namespace tolvar::testing;

namespace {

// Reads the file from disk on each call, so a test sees what was really written and not the
// station's copy in memory. An unreadable file, a missing section and a missing key all give
// nullopt; a key stored with no text gives an empty string instead.
std::optional<QString> stored(const QString& key) {
    const IniReadResult file = read_ini_file(config_file());
    const IniSection* section = file.document ? file.document->section("Settings") : nullptr;
    return section ? section->value(key) : std::nullopt;
}

// The expected text comes from the station's own table, so these tests check that the view uses
// the right key and language, not the wording itself.
QString text_in(const QString& language, const char* key) {
    return station_text(QString::fromLatin1(key), language);
}

// An item without an accessible interface gives the same empty string as an item without a name,
// so one isEmpty() check catches both.
QString accessible_name(QQuickItem* item) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(item);
    return face ? face->text(QAccessible::Name) : QString();
}

// The station, its settings file (`config`, none when null) loaded, and its window.
struct View {
    // Declared before the engine on purpose: members are destroyed in reverse order, so the engine
    // goes first, while the station it was built on still exists.
    ScreenFixture station;
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;

    // Returns void because QVERIFY and its relatives leave the function with a plain return; the
    // same holds for the other helpers that use them.
    void start(const QByteArray& config, bool image_folder = true) {
        // A file left by an earlier test would otherwise be loaded, above all when `config` is
        // null and nothing overwrites it.
        QDir(config_dir()).removeRecursively();
        if (!config.isNull())
            write_config(config);
        // The order matters: the settings file has to be in place before load_config() reads it,
        // and the window is built after that, on a station that already has its language and
        // paths.
        station.start(image_folder);
        station.app->load_config();
        window = build(engine, *station.app);
        window->resize(1024, 640);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(screens_loaded(window));
        station.screen().on_enter();
        // Simulated keys go to the item with the focus, so no test may begin before the program
        // entry has it.
        QTRY_VERIFY(find("image_name")->hasActiveFocus());
    }

    ImageLoaderScreen& screen() const { return station.screen(); }
    SettingsRoom& room() const { return *screen().settings_room(); }

    // Searches the whole object tree below the window by objectName and gives null when nothing
    // matches. Tests use that null to tell that the dialog has not been built or has been
    // destroyed.
    template <typename T = QQuickItem> T* find(const QString& name) const {
        return window->findChild<T*>(name);
    }
    // Dereferences the result of find() unchecked, so the named item must exist at the time of the
    // call; for a dialog field the dialog must be open.
    QString text_of(const char* name) const { return find(name)->property("text").toString(); }
    bool ticked(const char* item) const {
        return find(item)->findChild<QObject*>("item_check")->property("checked").toBool();
    }
    // False for a popup that was never built as well as for a closed one. Qt sets `opened` only
    // when the enter transition has ended, so callers wait for it with QTRY_VERIFY.
    bool opened(const char* popup) const {
        auto* object = find<QObject>(popup);
        return object && object->property("opened").toBool();
    }

    void click(QQuickItem* item) const {
        QVERIFY(item);
        // The click goes to the window, not to the item, so an item covered by another does not
        // get it. An item 100 by 40 at (200, 10) in the scene is clicked at (250, 30).
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    }
    void open_dialog() const {
        click(find("btn_settings"));
        // The fields can be found and clicked only once the dialog is built and has finished
        // opening.
        QTRY_VERIFY(opened("settings_dialog"));
    }
    // Replaces the text of a dialog field by typing, as the operator does.
    void type_into(const char* field, const QString& text) const {
        // The focus is awaited before any key is sent, or the first characters could land in
        // another item.
        click(find(field));
        QTRY_VERIFY(find(field)->hasActiveFocus());
        // Select all and delete come first, so an empty `text` leaves the field empty; the row
        // "both emptied" of save_data relies on it.
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window, Qt::Key_Delete);
        // One key click per character, through Latin-1: a path passed here has to be plain ASCII
        // to arrive unchanged.
        for (char c : text.toLatin1())
            QTest::keyClick(window, c);
    }
    // The entries in menu order, read through the menu's own count and itemAt(). The list is empty
    // while the menu has not been built.
    QList<QQuickItem*> menu_items() const {
        QList<QQuickItem*> items;
        auto* menu = find<QObject>("language_menu");
        for (int i = 0; menu && i < menu->property("count").toInt(); ++i) {
            QQuickItem* item = nullptr;
            // itemAt() is reached by name through the meta-object, so the test needs no C++ type
            // for the QML menu.
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item),
                                      Q_ARG(int, i));
            items << item;
        }
        return items;
    }
    // A language that is not in the menu clicks nothing, so the menu stays open and the last wait
    // fails the test.
    void choose_language(const QString& language) const {
        click(find("btn_language"));
        QTRY_VERIFY(opened("language_menu"));
        for (QQuickItem* item : menu_items())
            if (item->property("text").toString() == language)
                click(item);
        QTRY_VERIFY(!opened("language_menu"));
    }
};

// What is done to the settings file between the station's start and SAVE.
enum class Store { writable, no_config_folder, unreadable_file };

} // namespace

// Lets a Store travel in a QVariant, which addColumn and QFETCH need. The macro specialises a Qt
// template and so has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Store)

class TestSettingsDialog : public QObject {
    Q_OBJECT

private slots:
    // The two null checks hold only while nothing has been opened, so no click may be added before
    // them.
    void title_bar_controls() {
        View v;
        v.start("[Settings]\nlanguage = English\n");
        QCOMPARE(accessible_name(v.find("btn_settings")), QString("Settings"));
        QCOMPARE(accessible_name(v.find("btn_language")), QString("Language"));
        QVERIFY(!v.find<QObject>("settings_dialog")); // built at its opening
        QVERIFY(!v.find<QObject>("language_menu"));   // built on first use
    }

    void opening_data() {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<bool>("image_folder");
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("program_ticked");
        QTest::addColumn<bool>("name_ticked");
        // With no qr_type in the file the program choice is ticked: a missing key counts as
        // "program".
        QTest::newRow("folder unset: empty field with its hint")
            << QByteArray("[Settings]\nlanguage = English\n") << false << "English" << true
            << false;
        QTest::newRow("folder set, QR by name")
            << QByteArray("[Settings]\nlanguage = 日本語\nqr_type = name\n") << true
            << QString::fromUtf8("日本語") << false << true;
        // The match is by exact case: "Program" is neither "program" nor "name", so both ticks
        // stay off instead of falling back to the default.
        QTest::newRow("hand-edited QR type ticks neither")
            << QByteArray("[Settings]\nlanguage = Tiếng Việt\nqr_type = Program\n") << true
            << QString::fromUtf8("Tiếng Việt") << false << false;
    }

    void opening() {
        QFETCH(QByteArray, config);
        QFETCH(bool, image_folder);
        QFETCH(QString, language);
        QFETCH(bool, program_ticked);
        QFETCH(bool, name_ticked);
        View v;
        v.start(config, image_folder);
        v.open_dialog();

        // The title is the same English word in all rows, while the hints below follow the row's
        // language.
        QCOMPARE(v.find<QObject>("settings_dialog")->property("title").toString(),
                 QString("Settings"));
        QCOMPARE(v.text_of("img_directory"), image_folder ? v.station.images() : QString());
        QCOMPARE(v.find("img_directory")->property("placeholderText").toString(),
                 text_in(language, "setting_dir_hint_text"));
        QCOMPARE(v.text_of("product_file_path"), QString());
        QCOMPARE(v.find("product_file_path")->property("placeholderText").toString(),
                 text_in(language, "enter_product_file_path"));
        QCOMPARE(v.ticked("qr_program"), program_ticked);
        QCOMPARE(v.ticked("qr_name"), name_ticked);

        // Every control is inside the window and named for assistive tools.
        const QRectF window_area(0, 0, v.window->width(), v.window->height());
        for (const char* name :
             {"img_directory", "btn_browse_img", "product_file_path", "btn_browse_product",
              "qr_program", "qr_name", "caption", "btn_cancel", "btn_save"}) {
            QQuickItem* control = v.find(name);
            QVERIFY2(control, name);
            // The item's own rectangle is moved into scene coordinates, since each control's x and
            // y count from its parent. contains() wants the whole rectangle: a right edge at 1030
            // fails in a window 1024 wide.
            const QRectF area = control->mapRectToScene(control->boundingRect());
            QVERIFY2(window_area.contains(area), name);
            QVERIFY2(!accessible_name(control).isEmpty(), name);
        }
    }

    void browse_data() {
        QTest::addColumn<QString>("button");
        // The word the room hands to the chooser; the answer must carry the same word, which
        // decides the field that is filled.
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("answer"); // empty: the chooser is cancelled
        QTest::newRow("folder chosen") << "btn_browse_img"
                                       << "img"
                                       << "img_directory"
                                       << "/srv/setup images";
        QTest::newRow("workbook chosen") << "btn_browse_product"
                                         << "product"
                                         << "product_file_path"
                                         << "/srv/lines/products.xlsx";
        QTest::newRow("folder chooser cancelled") << "btn_browse_img"
                                                  << "img"
                                                  << "img_directory" << QString();
        QTest::newRow("workbook chooser cancelled") << "btn_browse_product"
                                                    << "product"
                                                    << "product_file_path" << QString();
    }

    void browse() {
        QFETCH(QString, button);
        QFETCH(QString, target);
        QFETCH(QString, field);
        QFETCH(QString, answer);
        View v;
        v.start("[Settings]\nlanguage = English\n");
        v.open_dialog();
        // Both fields get text that differs from the stored values, so a cancelled chooser has
        // something to keep and an answer visibly replaces it.
        v.type_into("img_directory", "typed");
        v.type_into("product_file_path", "typed");
        QStringList asked;
        // Takes the place of the view's choosers: it only records what was asked for, and the test
        // gives the answer itself below.
        v.room().set_chooser([&](const QString& t) { asked << t; });
        v.click(v.find(button));
        QTRY_COMPARE(asked, QStringList{target});

        // The operator closes the chooser.
        QQuickItem* focused = v.window->activeFocusItem();
        // An empty URL stands for a cancelled chooser. It must leave both the text and the focus
        // alone, which is why the focused item was noted just before.
        v.room().chooser_answered(target, answer.isEmpty() ? QUrl() : QUrl::fromLocalFile(answer));
        if (answer.isEmpty()) {
            QCOMPARE(v.text_of(qPrintable(field)), QString("typed"));
            QCOMPARE(v.window->activeFocusItem(), focused);
        } else {
            QCOMPARE(v.text_of(qPrintable(field)), answer);
            QTRY_VERIFY(v.find(field)->hasActiveFocus());
        }
        // Nothing is stored before SAVE.
        QCOMPARE(v.station.app->img_directory(), std::optional(v.station.images()));
        // A path that was never set is nullopt, unlike one saved as empty text, which the save
        // test expects as an empty string.
        QCOMPARE(v.station.app->product_file_path(), std::nullopt);
    }

    // The view's own choosers: the right one opens, and closing it changes nothing.
    void view_chooser_cancelled_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("chooser");
        QTest::addColumn<QString>("field");
        QTest::newRow("folder") << "btn_browse_img"
                                << "folder_chooser"
                                << "img_directory";
        QTest::newRow("workbook") << "btn_browse_product"
                                  << "file_chooser"
                                  << "product_file_path";
    }

    // No set_chooser() here, so the button opens the chooser that belongs to the QML view.
    void view_chooser_cancelled() {
        QFETCH(QString, button);
        QFETCH(QString, chooser);
        QFETCH(QString, field);
        View v;
        v.start("[Settings]\nlanguage = English\n");
        v.open_dialog();
        const QString before = v.text_of(qPrintable(field));
        v.click(v.find(button));
        auto* shown = v.find<QObject>(chooser);
        QTRY_VERIFY(shown->property("visible").toBool());
        if (chooser == "file_chooser")
            QCOMPARE(shown->property("nameFilters").toStringList(),
                     QStringList{"Excel files (*.xlsx)"});
        // Closes the chooser as its own cancel would, without having to find a button inside it.
        QMetaObject::invokeMethod(shown, "reject");
        QTRY_VERIFY(!shown->property("visible").toBool());
        QCOMPARE(v.text_of(qPrintable(field)), before);
        QVERIFY(v.opened("settings_dialog"));
    }

    void save_data() {
        QTest::addColumn<Store>("store");
        QTest::addColumn<QString>("img");
        QTest::addColumn<QString>("product");
        // Empty means that storing succeeds; otherwise the popup must contain this text and the
        // file must stay as it was.
        QTest::addColumn<QString>("reason"); // in the popup instead of the success
        // Emptied paths are saved as keys with empty values: stored() has to find the key, as
        // nullopt would not equal the empty string.
        QTest::newRow("both emptied") << Store::writable << QString() << QString() << QString();
        QTest::newRow("new paths")
            << Store::writable << "/srv/images" << QStringLiteral(XLSX_FIXTURE_DIR "/ordinary.xlsx")
            << QString();
        QTest::newRow("config folder missing") << Store::no_config_folder << "/srv/images"
                                               << "/srv/products.xlsx"
                                               << "No such file or directory";
        QTest::newRow("settings file unreadable") << Store::unreadable_file << "/srv/images"
                                                  << "/srv/products.xlsx"
                                                  << "key outside any section";
    }

    void save() {
        QFETCH(Store, store);
        QFETCH(QString, img);
        QFETCH(QString, product);
        QFETCH(QString, reason);
        View v;
        v.start("[Settings]\nlanguage = English\nimg_directory = /old\n");
        // The damage is done after start(), which needs a good file to load, and before SAVE,
        // which then meets it.
        if (store == Store::no_config_folder)
            QVERIFY(QDir(config_dir()).removeRecursively());
        // A key without a section header above it, which the reader refuses with the reason given
        // in the row.
        if (store == Store::unreadable_file)
            write_config("img_directory = /old\n");
        // Taken after the damage, so the comparison at the end shows that a failed SAVE did not
        // touch even the damaged file.
        const QByteArray file_before = config_bytes();
        v.open_dialog();
        v.type_into("img_directory", img);
        v.type_into("product_file_path", product);
        v.click(v.find("btn_save"));

        // Waits for the dialog object to be gone, not merely closed.
        QTRY_VERIFY(!v.find<QObject>("settings_dialog"));
        QTRY_VERIFY(v.screen().popups()->popup_open());
        if (reason.isEmpty()) {
            QCOMPARE(v.screen().popups()->popup_message(), QString("Updated successfully!"));
            QCOMPARE(stored("img_directory"), std::optional(img));
            QCOMPARE(stored("product_file_path"), std::optional(product));
        } else {
            // The operator is told that nothing was stored, where and why.
            QVERIFY2(v.screen().popups()->popup_message().contains(config_file()),
                     qPrintable(v.screen().popups()->popup_message()));
            QVERIFY2(v.screen().popups()->popup_message().contains(reason),
                     qPrintable(v.screen().popups()->popup_message()));
            QCOMPARE(config_bytes(), file_before);
        }
        // The new values hold in memory either way.
        QCOMPARE(v.station.app->img_directory(), std::optional(img));
        QCOMPARE(v.station.app->product_file_path(), std::optional(product));

        // The catalogue is read again from the new workbook a moment later, not at once.
        QVERIFY(!v.station.app->products());
        // Only a workbook that exists can fill the catalogue, so rows with an empty path or a path
        // to no file skip this wait.
        if (!product.isEmpty() && QFile::exists(product))
            QTRY_VERIFY(v.station.app->products() && !v.station.app->products()->isEmpty());

        // The next lookup looks in the new folder.
        QVERIFY(v.station.app->dispatch_key(13, "", {})); // closes the popup
        // The same key closes an open popup and otherwise starts a lookup. Without this wait the
        // next key, or the check for a new popup, could still meet the old one.
        QTRY_VERIFY(!v.screen().popups()->popup_open());
        v.screen().set_image_name("512");
        QVERIFY(v.station.app->dispatch_key(13, "", {}));
        QTRY_VERIFY(v.screen().popups()->popup_open());
        // The message tells which folder was used: an emptied path reports an unset directory, a
        // new one reports that 512 is not in it.
        QCOMPARE(v.screen().popups()->popup_message(), img.isEmpty()
                                                           ? QString("Image directory is not set.")
                                                           : QString("Image '512' not found."));
    }

    // SAVE stores the paths and reads the workbook again: a workbook that cannot be read is
    // said to the operator (the message line at once, a notice once the success is closed),
    // and the catalogue read before stays.
    void a_refused_reload_is_shown() {
        View v;
        v.start(QStringLiteral("[Settings]\nlanguage = English\nproduct_file_path = %1\n")
                    .arg(XLSX_FIXTURE_DIR "/ordinary.xlsx")
                    .toUtf8());
        // The good catalogue must be read before the bad path is saved, or there would be no
        // earlier count to compare with.
        QTRY_VERIFY(v.station.app->products() && !v.station.app->products()->isEmpty());
        const qsizetype products = v.station.app->products()->size();
        v.open_dialog();
        v.type_into("product_file_path", XLSX_FIXTURE_DIR "/not_a_zip.xlsx");
        v.click(v.find("btn_save"));
        QTRY_COMPARE(v.screen().popups()->popup_message(), QString("Updated successfully!"));
        const QString refused = "not_a_zip.xlsx is not used: ";
        QTRY_VERIFY2(v.screen().message_line()->text().contains(refused),
                     qPrintable(v.screen().message_line()->text()));
        // The refusal notice waits behind the success popup and appears only when that one is
        // dismissed.
        v.screen().popups()->dismiss_popup();
        QTRY_VERIFY2(v.screen().popups()->popup_message().startsWith(refused),
                     qPrintable(v.screen().popups()->popup_message()));
        QCOMPARE(v.station.app->products()->size(), products);
    }

    void qr_type_is_stored_when_chosen() {
        View v;
        v.start("[Settings]\nlanguage = English\nqr_type = program\n");
        v.open_dialog();
        // The choice takes effect on the click itself: the checks below find it in memory and in
        // the file before any SAVE.
        v.click(v.find("qr_name"));
        QTRY_VERIFY(v.ticked("qr_name"));
        QVERIFY(!v.ticked("qr_program"));
        QCOMPARE(v.station.app->qr_type(), QString("name"));
        QCOMPARE(stored("qr_type"), std::optional<QString>("name"));

        // CANCEL stores nothing more and takes nothing back.
        v.click(v.find("btn_cancel"));
        QTRY_VERIFY(!v.find<QObject>("settings_dialog"));
        QCOMPARE(v.station.app->qr_type(), QString("name"));
        QCOMPARE(stored("qr_type"), std::optional<QString>("name"));
        QTRY_VERIFY(v.find("image_name")->hasActiveFocus());
        // This dialog is a new object, as the first one was destroyed, so its ticks come from the
        // station and not from leftover state.
        v.open_dialog();
        QVERIFY(v.ticked("qr_name"));
        QVERIFY(!v.ticked("qr_program"));
    }

    void cancel_drops_typed_paths() {
        View v;
        v.start("[Settings]\nlanguage = English\n");
        v.open_dialog();
        v.type_into("img_directory", "/srv/typed");
        v.click(v.find("btn_cancel"));
        QTRY_VERIFY(!v.find<QObject>("settings_dialog"));
        QCOMPARE(v.station.app->img_directory(), std::optional(v.station.images()));
        QCOMPARE(stored("img_directory"), std::optional(v.station.images()));
        // Opened again to show that the field is filled from the station's value and not from the
        // text typed before CANCEL.
        v.open_dialog();
        QCOMPARE(v.text_of("img_directory"), v.station.images());
    }

    // Rows come from language_names(), so a language added there is tested without a change here.
    // One row is English, the language already in use.
    void language_data() {
        QTest::addColumn<QString>("language");
        for (const QString& language : language_names())
            QTest::newRow(qPrintable(language)) << language;
    }

    void language() {
        QFETCH(QString, language);
        View v;
        v.start("[Settings]\nlanguage = English\nqr_type = program\n");
        v.station.add_image("512.png");
        v.station.app->set_config("img_directory", v.station.images());
        v.screen().set_image_name("512");
        v.screen().load_image(false);
        QCOMPARE(v.station.shown_file(), QString("512.png"));
        const QString qr = v.find("qr_picture")->property("source").toString();
        // Without this check the comparison after the language change could pass on two empty
        // sources.
        QVERIFY(!qr.isEmpty());

        v.choose_language(language);
        QCOMPARE(v.station.app->lang(), language);
        QCOMPARE(stored("language"), std::optional(language));
        QCOMPARE(stored("img_directory"), std::optional(v.station.images())); // others kept
        QCOMPARE(v.text_of("btn_load"), text_in(language, "button_text"));
        QCOMPARE(v.find("hint_caption")->property("text").toString(),
                 text_in(language, "hint_text"));
        QCOMPARE(v.station.shown_file(), QString("512.png")); // the picture stays
        QCOMPARE(v.find("qr_picture")->property("source").toString(), qr);
        QTRY_VERIFY(v.find("image_name")->hasActiveFocus()); // the next scan lands there
    }

    void menu_stays_at_its_first_control() {
        View v;
        v.start("[Settings]\nlanguage = English\n");
        v.click(v.find("btn_language"));
        QTRY_VERIFY(v.opened("language_menu"));
        QStringList labels;
        for (QQuickItem* item : v.menu_items()) {
            labels << item->property("text").toString();
            QCOMPARE(item->height(), 56.0);
            // The language in use is ticked, and checked for assistive tools.
            const bool in_use = labels.last() == "English";
            // A missing mark and a hidden one both count as not ticked; the null test comes first,
            // so isVisible() is not called on nothing.
            QCOMPARE(item->findChild<QQuickItem*>("language_in_use") != nullptr &&
                         item->findChild<QQuickItem*>("language_in_use")->isVisible(),
                     in_use);
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(item);
            QVERIFY(face && face->state().checkable);
            // `checked` is a bit-field of another type, and QCOMPARE wants both sides to have the
            // same type, hence the cast.
            QCOMPARE(bool(face->state().checked), in_use);
        }
        QCOMPARE(labels, language_names());
        QTest::mouseClick(v.window, Qt::LeftButton, {}, QPoint(300, 400)); // outside it
        QTRY_VERIFY(!v.opened("language_menu"));
        // The room keeps its own open flag beside the popup's state. Both must be down before the
        // menu is opened again.
        QTRY_VERIFY(!v.room().menu_open());

        // Unlike the dialog, the menu survives its closing, so the pointer noted here can be
        // compared after the second opening.
        auto* menu = v.find<QObject>("language_menu");
        // Passes a different control than the first time, yet the menu is expected to stay
        // attached to the language button.
        v.room().open_menu(v.find("btn_settings"));
        QTRY_VERIFY(v.opened("language_menu"));
        QCOMPARE(v.find<QObject>("language_menu"), menu); // the same menu
        QCOMPARE(menu->property("parent").value<QQuickItem*>(), v.find("btn_language"));
    }

    // Enter in a field of the dialog is the field's; a scan with the dialog open reaches the
    // program entry, and its Enter looks it up with the PLC call, the dialog left open.
    void enter_with_the_dialog_open_acts_on_a_scan_only() {
        View v;
        v.start("[Settings]\nlanguage = English\n");
        v.station.add_image("512.png");
        // An older entry for the scan to replace: the result has to be "512", not "7512".
        v.screen().set_image_name("7");
        v.open_dialog();
        v.click(v.find("img_directory"));
        QTRY_VERIFY(v.find("img_directory")->hasActiveFocus());
        QTest::keyClick(v.window, Qt::Key_Return);
        // There is no condition to wait for when nothing should happen, so events run for a short
        // while to let a wrong reaction show itself.
        QTest::qWait(50);
        QVERIFY(v.station.shown_file().isEmpty());
        // The characters must not be taken by a dialog field, or they would never reach the
        // program entry.
        v.find("btn_cancel")->forceActiveFocus(); // no text field has the focus
        for (char c : {'5', '1', '2'})
            QTest::keyClick(v.window, c);
        QCOMPARE(v.screen().image_name(), QString("512"));
        QTest::keyClick(v.window, Qt::Key_Return);
        QCOMPARE(v.station.shown_file(), QString("512.png"));
        // With the PLC call: without PLC settings it fails and says so.
        QTRY_COMPARE(v.screen().popups()->popup_message(), v.station.app->get_lang("plc_error"));
        QVERIFY(v.opened("settings_dialog"));
    }
};

// Supplies main() with the application object. The moc include after it is needed because a class
// with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestSettingsDialog)
#include "test_settings_dialog.moc"
