// The fireworks drawn on Qt Quick's software renderer, which draws no custom geometry: a
// burst's particles must show on the window's pixels where they are, in their colours.
#include "widgets/fireworks_display.h"
#include "widgets/fireworks_item.h"

#include <QImage>
#include <QQuickWindow>
#include <QTest>

using namespace tolvar;

class TestFireworksDrawn : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }

    void particles_painted_where_they_are() {
        QQuickWindow window;
        window.setColor(Qt::black);
        window.resize(400, 300);
        FireworksDisplay display;
        FireworksItem item(window.contentItem());
        item.setSize(QSizeF(400, 300));
        item.set_display(&display);
        display.spawn_firework();
        display.spawn_firework();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.rendererInterface()->graphicsApi(), QSGRendererInterface::Software);

        const QImage shot = window.grabWindow();
        QVERIFY(!display.particles().empty());
        for (const Particle& p : display.particles()) {
            // The centre of its circle, in the window's coordinates (y down).
            const QPoint centre = to_item(p.x + 3, p.y + 3, 300).toPoint();
            const QColor seen = shot.pixelColor(centre);
            QVERIFY2(seen != QColor(Qt::black),
                     qPrintable(
                         QStringLiteral("nothing drawn at %1,%2").arg(centre.x()).arg(centre.y())));
        }
        // Far from every particle the window stays black.
        int lit = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                lit += shot.pixelColor(x, y) != QColor(Qt::black);
        QVERIFY(lit <= int(display.particles().size()) * 48);
    }
};

QTEST_MAIN(TestFireworksDrawn)
#include "test_fireworks_drawn.moc"
