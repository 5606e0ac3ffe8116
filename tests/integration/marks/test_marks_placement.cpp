// Marks stay on the feature they were placed on, in the real layouts, offscreen: a mark is
// placed by a click on a blue disc of the setup picture as the window shows it, and then,
// with the window at other sizes, the picture replaced by one of another shape, or photos
// stored under EXIF orientations 1, 3, 6 and 8, every marker must lie within 2 px of the
// disc's centre as the window's pixels show it, and the disc must be where the upright
// picture has it. Marks placed before placements were kept stay where the first showing
// put them; a picture in a folder "+linux" beside it is never shown for it.
#include "view_fixture.h"

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(TolvarPlugin)

using namespace tolvar;
using namespace tolvar::testing;

namespace {

// Where the disc lies on the upright picture.
constexpr QPointF feature(0.27, 0.35);

struct PlacementFixture : ViewFixture {
    // The picture of 512: PNG upright, or JPEG stored under `orientation`.
    void picture_512(QSize upright, int orientation = 0) {
        QDir().mkpath(images());
        for (const char* ext : {"png", "jpg"})
            QFile::remove(QDir(images()).filePath(QStringLiteral("512.") + ext));
        const QImage picture = picture_with_feature(upright, feature);
        if (orientation == 0) {
            QVERIFY(picture.save(images() + "/512.png"));
            return;
        }
        QFile file(images() + "/512.jpg");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(jpeg_with_orientation(picture, orientation));
    }

    // The disc as the window shows it, checked against the upright picture's place for it.
    QPointF disc() {
        const auto found = feature_in(grab_without_marks());
        if (!found) {
            qWarning("no disc on the screen");
            return {-1000, -1000};
        }
        const QPointF expected = on_picture(feature);
        if (distance(*found, expected) > 2)
            qWarning("the disc is at %s, the upright picture has it at %s",
                     qPrintable(text_of(*found)), qPrintable(text_of(expected)));
        return *found;
    }

    void place_on_disc(const QString& checkpoint) {
        const QPointF at = disc();
        click("btn_add_mark");
        rest();
        click(at);
        QTRY_VERIFY(tools().dialog_shown());
        type(checkpoint);
        QTest::keyClick(window, Qt::Key_Return);
        rest();
        QTRY_COMPARE(markers().size(), 1);
    }

    // Every marker within 2 px of the disc, and the disc where the upright picture has it.
    void marks_on_disc(const char* when) {
        QTRY_VERIFY(!markers().isEmpty());
        // A save looks the program up again: its picture is decoded anew.
        QTRY_COMPARE(picture()->property("status").toInt(), 1);
        const QPointF at = disc();
        QVERIFY2(distance(at, on_picture(feature)) <= 2,
                 qPrintable(QString("%1: the picture is not upright").arg(when)));
        for (const QQuickItem* marker : markers())
            QVERIFY2(distance(centre(marker), at) <= 2,
                     qPrintable(QString("%1: the mark is at %2, its feature at %3")
                                    .arg(when, text_of(centre(marker)), text_of(at))));
    }
};

} // namespace

class TestMarksPlacement : public QObject {
    Q_OBJECT

private slots:
    void window_sizes_data() {
        QTest::addColumn<QSize>("placed_at");
        QTest::addColumn<QList<QSize>>("shown_at");
        QTest::newRow("placed at 1600 x 1000")
            << QSize(1600, 1000) << QList<QSize>{{1024, 640}, {1920, 1080}};
        QTest::newRow("placed at 1024 x 640")
            << QSize(1024, 640) << QList<QSize>{{1920, 1080}, {1366, 768}};
    }
    void window_sizes() {
        QFETCH(QSize, placed_at);
        QFETCH(QList<QSize>, shown_at);
        PlacementFixture f;
        f.picture_512({900, 600});
        f.open(std::nullopt, placed_at);
        f.show_ready("512");
        f.place_on_disc("3");
        f.marks_on_disc("where it was placed");
        for (QSize size : shown_at) {
            f.resize(size);
            f.show_ready("512");
            f.marks_on_disc(
                qPrintable(QStringLiteral("at %1 x %2").arg(size.width()).arg(size.height())));
        }
    }

    // The same scene in a picture of another shape and size (a wider crop of the sensor,
    // stretched): the mark keeps its place on the picture.
    void a_replaced_picture() {
        PlacementFixture f;
        f.picture_512({800, 600});
        f.open(std::nullopt, {1366, 768});
        f.show_ready("512");
        f.place_on_disc("1");
        f.picture_512({1600, 700});
        f.show_ready("512");
        f.marks_on_disc("on the replaced picture");
    }

    void exif_orientations_data() {
        QTest::addColumn<int>("orientation");
        for (int o : {1, 3, 6, 8})
            QTest::addRow("orientation %d", o) << o;
    }
    void exif_orientations() {
        QFETCH(int, orientation);
        PlacementFixture f;
        f.picture_512({900, 600}, orientation);
        f.open(std::nullopt, {1366, 768});
        f.show_ready("512");
        QCOMPARE(f.image()->orientation(), orientation);
        // Decoded upright, at the size it is shown at.
        const QSize decoded(f.picture()->property("implicitWidth").toInt(),
                            f.picture()->property("implicitHeight").toInt());
        QVERIFY2(decoded.width() > decoded.height(), "not decoded upright");
        QCOMPARE(decoded, f.image()->load_size());
        f.place_on_disc("2");
        f.marks_on_disc("where it was placed");
        f.resize({1024, 640});
        f.show_ready("512");
        f.marks_on_disc("at 1024 x 640");
    }

    // A mark saved before placements were kept is taken as placed at the size the station
    // first shows it, once: it stays with the picture when the window changes, and the file
    // says so from then on.
    void marks_without_a_placement() {
        PlacementFixture f;
        f.picture_512({900, 600});
        f.open(std::nullopt, {1366, 768});
        f.show_ready("512");
        f.place_on_disc("3");
        // As an earlier station wrote it: the point alone.
        const QPointF point = f.stored("3");
        f.write(QStringLiteral(R"({"512": {"3": [{"x": %1, "y": %2}]}})")
                    .arg(point.x(), 0, 'g', 17)
                    .arg(point.y(), 0, 'g', 17)
                    .toUtf8());
        f.show_ready("512");
        f.marks_on_disc("shown first");
        QTRY_VERIFY(f.read().value_or("").contains("\"frame\""));
        f.resize({1920, 1080});
        f.show_ready("512");
        f.marks_on_disc("at 1920 x 1080");
    }

    // Qt's file selectors take a picture in a folder "+linux" for the one asked for when it
    // is opened through a file URL; the station opens it by its path.
    void a_folder_named_for_the_platform() {
        PlacementFixture f;
        f.picture_512({900, 600});
        QDir().mkpath(f.images() + "/+linux");
        QImage other(900, 600, QImage::Format_RGB32);
        other.fill(Qt::red);
        QVERIFY(other.save(f.images() + "/+linux/512.png"));
        f.open(std::nullopt, {1366, 768});
        f.show_ready("512");
        const QImage shot = f.window->grabWindow();
        const QPointF corner = f.on_picture({0.9, 0.9});
        QCOMPARE(shot.pixelColor(corner.toPoint()), QColor(40, 40, 40));
    }
};

QTEST_MAIN(TestMarksPlacement)
#include "test_marks_placement.moc"
