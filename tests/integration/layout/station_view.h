#pragma once
// The station with its real layouts in an offscreen window, each screen, dialog, menu and
// view brought up as the operator brings it up, for the tests that look at what is drawn:
// whether every text fits and is in its language, the keyboard's way through the controls.
#include "app/station_window.h"
#include "integration/operator_screen/screen_fixture.h"
#include "quick_items.h"
#include "screens_loaded.h"
#include "shell/file_locations.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace tolvar::testing {

// Product names of the length they have on the line, in each language.
inline ProductList long_catalogue() {
    return {
        {"P300", "512", QString::fromUtf8("ステンレス製取付ブラケット左右兼用型第二世代品番")},
        {"P300", "513", QString::fromUtf8("Giá đỡ bằng thép không gỉ cho máy ép P30")},
        {"P300", "1001", "Stainless mounting bracket for press P30"},
        {"BL600", "7", QString::fromUtf8("ハウジング")},
    };
}

struct StationView {
    ScreenFixture station;
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;

    // The station in `language`, its window of `size` shown, the operator screen entered.
    void open(const QString& language = "English", QSize size = {1024, 640},
              const QStringList& images = {"512.png", "513.png", "1001.png"}) {
        for (const QString& image : images)
            station.add_image(image);
        // The station's own fonts, which the build puts in its static folder: the texts
        // are measured as the station draws them.
        set_bundle_folder(qEnvironmentVariable("TOLVAR_BINARY_DIR"));
        station.start();
        app().set_lang(language);
        app().catalogue().replace(long_catalogue());
        window = build(engine, app());
        QVERIFY(window);
        window->resize(size);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(screens_loaded(window));
        screen().on_enter();
        QTRY_VERIFY(item("image_name")->hasActiveFocus());
    }

    Tolvar& app() const { return *station.app; }
    ImageLoaderScreen& screen() const { return station.screen(); }
    // By the item tree, which holds the popups' items (on the window's overlay) too.
    QQuickItem* item(const QString& name) const { return find_item(window->contentItem(), name); }
    QObject* object(const QString& name) const { return window->findChild<QObject*>(name); }

    // The item that holds what a popup (a dialog, menu or view) draws.
    static QQuickItem* popup_item(QObject* popup) {
        auto* content = popup ? popup->property("contentItem").value<QQuickItem*>() : nullptr;
        return content ? content->parentItem() : nullptr;
    }
    bool opened(const QString& popup) const {
        QObject* p = object(popup);
        return p && p->property("opened").toBool();
    }

    // The screen item of the screen named `name`.
    QQuickItem* screen_item(const QString& name) const {
        QList<QQuickItem*> items;
        all_items(window->contentItem(), items);
        for (QQuickItem* i : items)
            if (i->property("screenName").toString() == name)
                return i;
        return nullptr;
    }

    // Lets deferred calls, bindings and transitions run.
    static void settle(int ms = 300) { QTest::qWait(ms); }

    void go_to(const QString& screen_name) const {
        app().go_to(screen_name, QStringLiteral("left"));
        settle();
    }

    // Program `program` of the catalogue on the operator screen, with its info line.
    void show_product(const QString& program) const {
        screen().filter_products(program);
        QTRY_COMPARE(item("setup_picture")->property("status").toInt(), 1); // Ready
        settle(100);
    }
};

} // namespace tolvar::testing
