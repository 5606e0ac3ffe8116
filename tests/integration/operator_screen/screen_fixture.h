#pragma once
// A station with its operator screen and no window: an image folder of its own, settings
// held in memory, and the screen's start-up popups out of the way.
#include "app/tolvar.h"
#include "screens/image_loader/image_loader_screen.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace tolvar::testing {

struct ScreenFixture {
    QTemporaryDir folder;
    std::unique_ptr<Tolvar> app;

    ImageLoaderScreen& screen() const { return *app->image_loader(); }
    QString images() const { return folder.filePath("images"); }

    void add_image(const QString& name, const char* format = nullptr) const {
        const QString path = QDir(images()).filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        const QString suffix = QFileInfo(name).suffix().toLower();
        const char* fmt = format ? format : (suffix == "png" ? "PNG" : "JPEG");
        QVERIFY(picture.save(path, fmt));
    }

    // Starts the station's object and screens; `image_folder` false leaves the folder unset.
    void start(bool image_folder = true) {
        QDir().mkpath(images());
        app = std::make_unique<Tolvar>(nullptr);
        QCoreApplication::processEvents();
        if (image_folder)
            app->set_config("img_directory", images());
        app->generate_screen();
        settle();
    }

    // Lets deferred calls run and closes whatever popup start-up opened.
    void settle() const {
        QTest::qWait(50);
        screen().popups()->acknowledge_popup();
        QTest::qWait(20);
        QVERIFY(!screen().popups()->popup_open());
    }

    QString shown_file() const {
        auto* content = app->image_loader()->image_box_content();
        return content ? QFileInfo(content->source_path()).fileName() : QString();
    }
};

inline ProductList sample_catalogue() {
    return {
        {"P300", "512", "Bracket"},
        {"P400", "ABC", "Cover"},
        {"P750", "513", "Plate A"},
        {"P750", "513", "Plate B"},
    };
}

} // namespace tolvar::testing
