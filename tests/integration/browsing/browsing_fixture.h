#pragma once
// A station with its real screens' layouts in an offscreen window of the smallest size the
// station allows (1024 x 640), for driving the line selection and the product list as the
// operator does: clicks, typing, the screen switches of the application object.
#include "integration/operator_screen/screen_fixture.h"
#include "screens/products/product_screen.h"
#include "screens/select_category/select_category_screen.h"
#include "screens_loaded.h"
#include "app/station_window.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>

namespace tolvar::testing {

struct BrowsingFixture {
    ScreenFixture station;
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;

    Tolvar& app() const { return *station.app; }
    SelectCategoryScreen& lines() const { return *app().select_category(); }
    ProductScreen& products() const { return *app().products_screen(); }

    // `catalogue`: the records the station has read; nullopt: no catalogue read.
    void start(std::optional<ProductList> catalogue, const QString& language = "English") {
        station.start();
        app().set_lang(language);
        if (catalogue)
            app().catalogue().replace(*catalogue);
        window = build(engine, app());
        QVERIFY(window);
        window->resize(1024, 640);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(screens_loaded(window));
    }

    QQuickItem* item(const QString& name) const { return window->findChild<QQuickItem*>(name); }
    // The items of the three screens.
    QList<QQuickItem*> screen_items() const {
        QList<QQuickItem*> screens;
        for (QQuickItem* s : window->findChildren<QQuickItem*>())
            if (s->property("screenName").isValid())
                screens << s;
        return screens;
    }
    // The item named `name` on the screen item of the screen named `screen`.
    QQuickItem* on_screen(const QString& screen, const QString& name) const {
        for (QQuickItem* s : screen_items())
            if (s->property("screenName").toString() == screen)
                return s->findChild<QQuickItem*>(name);
        return nullptr;
    }

    // The direct children of `parent` that are buttons with a text, in layout order.
    static QList<QQuickItem*> buttons_in(QQuickItem* parent) {
        QList<QQuickItem*> found;
        for (QQuickItem* child : parent->childItems())
            if (child->inherits("QQuickAbstractButton"))
                found << child;
        return found;
    }

    // Switches to `screen` as the application object does, then settle().
    void go_to(const QString& screen, const QString& direction = "left") {
        app().go_to(screen, direction);
        settle();
    }

    // Waits until a screen switch has ended (no screen falling out) and the layouts have
    // been laid out again, as the operator waits to see the screen before touching it.
    void settle() {
        const auto falling_out = [this] {
            const QList<QQuickItem*> screens = screen_items();
            return std::any_of(screens.begin(), screens.end(),
                               [](QQuickItem* s) { return s->z() > 0; });
        };
        QTRY_VERIFY(!falling_out());
        QTest::qWait(30);
    }

    // Clicks the middle of `target` with the mouse, then settle().
    void click(QQuickItem* target) {
        QVERIFY(target);
        QVERIFY(target->isVisible());
        const QPointF middle =
            target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QVERIFY2(QRectF(0, 0, window->width(), window->height()).contains(middle),
                 qPrintable(target->objectName()));
        QTest::mouseClick(window, Qt::LeftButton, {}, middle.toPoint());
        settle();
    }

    // The rectangle of `item` in window coordinates.
    static QRectF scene_rect(const QQuickItem* target) {
        return target->mapRectToScene(QRectF(0, 0, target->width(), target->height()));
    }
};

// Records spread over lines, each named after its line and position.
inline ProductList records_over_lines(const QStringList& lines, int count) {
    ProductList records;
    for (int i = 0; i < count; ++i) {
        const QString& line = lines[i % lines.size()];
        records.append(
            {line, QString::number(1000 + i), QStringLiteral("Part %1 of %2").arg(i).arg(line)});
    }
    return records;
}

} // namespace tolvar::testing
