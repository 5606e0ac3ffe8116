#pragma once
// A station with its operator screen (no window) and a marks file of its own: the image
// folder of ScreenFixture, the marks file in the per-user data folder's config folder, and
// the operator's steps on the marks as the drawing tools take them.
#include "integration/operator_screen/screen_fixture.h"
#include "shell/diagnostics.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tolvar::testing {

struct MarksFixture : ScreenFixture {
    QString drawings() const { return app->config_path("config/drawings.json"); }
    ZoomableImage* image() { return screen().zoomable_image(); }
    MarkTools& tools() { return *screen().mark_tools(); }
    MarksStore& marks() { return *screen().marks(); }

    // A picture of the marked image's shape without a window (0.8 of the 800 x 600 box by
    // its height): every point of the frame lies on it.
    void add_picture(const QString& name) const {
        const QString path = QDir(images()).filePath(name);
        QDir().mkpath(images());
        QImage picture(64, 60, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QVERIFY(picture.save(path, "PNG"));
    }

    // A fresh station whose marks file holds `bytes` (none: no file).
    void start_with(const std::optional<QByteArray>& bytes) {
        start();
        app->set_lang("English");
        const QString path = drawings();
        QDir(path).removeRecursively();
        QFile::remove(path);
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (bytes)
            write(*bytes);
    }

    void write(const QByteArray& bytes) const {
        QFile file(drawings());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    std::optional<QByteArray> read() const {
        QFile file(drawings());
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return file.readAll();
    }

    // Lets the deferred calls, the marks file's reads and writes on their thread and the
    // lookups they run come to rest. Under the sanitizers a file of tens of thousands of
    // points takes seconds to read and write (each allocation records its stack).
    void rest() {
        QTest::qWait(30);
        QTRY_VERIFY_WITH_TIMEOUT(!marks().busy(), 60000);
        QTest::qWait(10);
    }

    void show(const QString& program) {
        screen().set_image_name(program);
        screen().load_image(false);
        rest();
    }

    // The add button, then a press at local (x, y) of the current image.
    void place(double x, double y) {
        tools().add_pressed();
        rest();
        QVERIFY(image()->is_adding_point());
        QVERIFY(image()->on_image_touch(x, image()->height() - y));
        rest();
        QVERIFY(tools().dialog_shown());
    }

    // The save dialog answered with `text`.
    void save(const QString& text) {
        tools().confirm_dialog(text);
        rest();
    }

    // The remove button, and its dialog, if it opens, answered with `text`.
    void remove(const QString& text) {
        tools().remove_pressed();
        rest();
        if (tools().dialog_shown())
            tools().confirm_dialog(text);
        rest();
    }

    // The message popup's text, if one is open; it is closed.
    QString take_popup() {
        rest();
        if (!screen().popups()->popup_open())
            return {};
        QString message = screen().popups()->popup_message();
        screen().popups()->acknowledge_popup();
        rest();
        return message;
    }
};

} // namespace tolvar::testing
