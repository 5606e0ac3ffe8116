#pragma once
// The station of MarksFixture in the real layouts, offscreen, in a window of its own: the
// marked image's items, clicks and keys as the operator gives them, and what the window
// shows (its pixels grabbed).
#include "app/station_window.h"
#include "exif_jpeg.h"
#include "marks_fixture.h"
#include "screens_loaded.h"

#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <nlohmann/json.hpp>

namespace tolvar::testing {

// A dark picture with one blue disc, its centre at `feature` (fractions of the width and
// height), large enough to be found under scaling.
inline QImage picture_with_feature(QSize size, QPointF feature) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(QColor(40, 40, 40));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 255));
    const double radius = std::min(size.width(), size.height()) * 0.06;
    painter.drawEllipse(QPointF(feature.x() * size.width(), feature.y() * size.height()), radius,
                        radius);
    return picture;
}

struct ViewFixture : MarksFixture {
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;

    void open(const std::optional<QByteArray>& marks = std::nullopt, QSize size = {1024, 640}) {
        if (QDir(images()).entryList({"512.*"}, QDir::Files).isEmpty())
            add_image("512.png");
        start_with(marks);
        window = build(engine, *app);
        QVERIFY(window);
        window->resize(size);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(screens_loaded(window));
        screen().on_enter();
        rest();
    }

    // The window at another size, laid out.
    void resize(QSize size) const {
        window->resize(size);
        QTRY_COMPARE(window->size(), size);
        QTest::qWait(50);
    }

    QQuickItem* item(const char* name) const {
        auto* found = window->findChild<QQuickItem*>(QString::fromLatin1(name));
        if (!found)
            qWarning("no item %s", name);
        return found;
    }
    QObject* dialog() const { return window->findChild<QObject*>("checkpoint_dialog"); }
    QQuickItem* container() const { return item("marked_image"); }
    QQuickItem* picture() const { return item("setup_picture"); }
    static QPointF centre(const QQuickItem* of) {
        return of->mapToScene({of->width() / 2, of->height() / 2});
    }
    // A point of the container's untransformed frame, on the screen.
    QPointF on_screen(QPointF in_container) const { return container()->mapToScene(in_container); }
    // A point of the picture, as fractions of its width and height, on the screen.
    QPointF on_picture(QPointF fraction) const {
        const QQuickItem* p = picture();
        return p->mapToScene({fraction.x() * p->width(), fraction.y() * p->height()});
    }

    // A press and release at `at`, with its fractions of a pixel.
    void click(QPointF at) const {
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, at, window->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, {});
            QGuiApplication::sendEvent(window, &event);
        }
    }
    void click(const char* name) const {
        QQuickItem* button = item(name);
        QVERIFY(button && button->isVisible());
        click(centre(button));
    }
    void wheel(QPointF at, QPoint delta) const {
        QWheelEvent event(at, window->mapToGlobal(at), {}, delta, Qt::NoButton, {},
                          Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(window, &event);
    }
    void drag(QPointF from, QPointF by) const {
        QTest::mousePress(window, Qt::LeftButton, {}, from.toPoint());
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(window, (from + by * step / 10).toPoint(), 10);
        QTest::mouseRelease(window, Qt::LeftButton, {}, (from + by).toPoint(), 10);
    }
    void type(const QString& text) const {
        QQuickItem* field = item("checkpoint_field");
        QTRY_VERIFY(field->hasActiveFocus());
        for (QChar c : text)
            QTest::keyClick(window, c.toLatin1());
    }

    // Shows `program` and waits until its picture is decoded and shown.
    void show_ready(const QString& program) {
        show(program);
        QTRY_COMPARE(picture()->property("status").toInt(), 1);
        rest();
    }

    // The point markers and the number labels drawn in the container.
    QList<QQuickItem*> drawn(const char* name) const {
        QList<QQuickItem*> found;
        for (QQuickItem* child : container()->childItems())
            if (child->objectName() == QLatin1String(name))
                found << child;
        return found;
    }
    QList<QQuickItem*> markers() const { return drawn("mark_point"); }

    // The window as drawn, without the marks over the picture.
    QImage grab_without_marks() const {
        QList<QQuickItem*> marks = markers() + drawn("mark_label");
        for (QQuickItem* m : marks)
            m->setVisible(false);
        QImage shot = window->grabWindow();
        for (QQuickItem* m : marks)
            m->setVisible(true);
        return shot;
    }

    // The centre of the blue pixels of `shot` (the feature), in the window's frame.
    static std::optional<QPointF> feature_in(const QImage& shot) {
        double sx = 0;
        double sy = 0;
        double n = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                if (c.blue() > 150 && c.red() < 90 && c.green() < 90) {
                    sx += x + 0.5;
                    sy += y + 0.5;
                    ++n;
                }
            }
        if (n < 20)
            return std::nullopt;
        const double ratio = shot.devicePixelRatio();
        return QPointF(sx / n / ratio, sy / n / ratio);
    }

    // The first point stored for checkpoint `number` of `product`.
    QPointF stored(const char* number, const char* product = "512") {
        try {
            const auto marks = nlohmann::ordered_json::parse(read().value_or("{}").toStdString());
            const auto& p = marks.at(product).at(number).at(0);
            return {p.at("x").get<double>(), p.at("y").get<double>()};
        } catch (const nlohmann::ordered_json::exception&) {
            return {-1, -1};
        }
    }
};

inline double distance(QPointF a, QPointF b) {
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

inline QString text_of(QPointF p) {
    return QStringLiteral("(%1, %2)").arg(p.x(), 0, 'f', 2).arg(p.y(), 0, 'f', 2);
}

} // namespace tolvar::testing
