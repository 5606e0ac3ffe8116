// Where a mark placed in one frame and picture lies in another: the picture fitted and
// centred, the mark carried by its place on the stored pixels, the EXIF orientations each
// undone by its own inverse.
#include "widgets/picture_frame.h"

#include <QTest>

using namespace tolvar;

Q_DECLARE_METATYPE(tolvar::Placement)

class TestPictureFrame : public QObject {
    Q_OBJECT

private slots:
    void view_position_data() {
        QTest::addColumn<Placement>("placed");
        QTest::addColumn<Placement>("now");
        QTest::addColumn<QPointF>("local");
        QTest::addColumn<QPointF>("view");
        const Placement wide_frame{{640, 600}, {64, 48}, 1}; // the picture at y 60 to 540
        QTest::newRow("the same frame")
            << wide_frame << wide_frame << QPointF(100, 500) << QPointF(100, 100);
        QTest::newRow("half the size")
            << Placement{{800, 600}, {800, 600}, 1} << Placement{{400, 300}, {800, 600}, 1}
            << QPointF(100, 500) << QPointF(50, 50);
        // The picture's centre stays its centre, its top-left corner its corner.
        QTest::newRow("a wider frame, centre") << wide_frame << Placement{{1000, 400}, {64, 48}, 1}
                                               << QPointF(320, 300) << QPointF(500, 200);
        QTest::newRow("a wider frame, corner")
            << wide_frame << Placement{{1000, 400}, {64, 48}, 1} << QPointF(0, 540)
            << QPointF(500 - 400.0 * 64 / 48 / 2, 0);
        QTest::newRow("a picture of another shape")
            << Placement{{800, 600}, {800, 600}, 1} << Placement{{800, 600}, {1600, 600}, 1}
            << QPointF(200, 450) << QPointF(200, 150 + 75);
        // Placed on the stored pixels of a photo that is now turned a quarter clockwise:
        // a quarter of the way along the stored top edge is now down the right edge.
        QTest::newRow("shown turned since")
            << Placement{{600, 900}, {600, 900}, 1} << Placement{{900, 600}, {600, 900}, 6}
            << QPointF(150, 900) << QPointF(900, 150);
    }
    void view_position() {
        QFETCH(Placement, placed);
        QFETCH(Placement, now);
        QFETCH(QPointF, local);
        QFETCH(QPointF, view);
        const QPointF got = tolvar::view_position(local, placed, now);
        QVERIFY2(std::abs(got.x() - view.x()) < 1e-9 && std::abs(got.y() - view.y()) < 1e-9,
                 qPrintable(QString("(%1, %2)").arg(got.x()).arg(got.y())));
    }

    void orientations_turn_back() {
        for (int o = 1; o <= 8; ++o)
            for (const QPointF p : {QPointF(0.1, 0.3), QPointF(0.9, 0.05), QPointF(0.5, 0.75)}) {
                const QPointF back = stored_from_shown(shown_from_stored(p, o), o);
                QVERIFY2(std::abs(back.x() - p.x()) < 1e-12 && std::abs(back.y() - p.y()) < 1e-12,
                         qPrintable(QString("orientation %1").arg(o)));
            }
        // A quarter turn lays the picture on its side.
        QCOMPARE(shown_size({600, 900}, 6), QSize(900, 600));
        QCOMPARE(shown_size({600, 900}, 3), QSize(600, 900));
    }
};

QTEST_APPLESS_MAIN(TestPictureFrame)
#include "test_picture_frame.moc"
