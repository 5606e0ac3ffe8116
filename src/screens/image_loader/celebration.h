#pragma once
// The celebration of a run that ended good: the success show over the operator screen and
// the standing display that the key "s" starts. Both are FireworksDisplays that answer
// the window's keys "s" and "q" for as long as they are on the screen, whichever screen
// is shown, while no text field has the focus (a typed "s" is the field's, never a show
// over a run); the view (CelebrationOverlay.qml) draws them over the operator screen.
// UI thread only.
#include "widgets/fireworks_display.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace tolvar {

class Tolvar;

class Celebration : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the operator screen")
    Q_PROPERTY(tolvar::FireworksDisplay* fw READ fw NOTIFY fw_changed)
    Q_PROPERTY(tolvar::FireworksDisplay* success_show READ success_show NOTIFY success_show_changed)
    Q_PROPERTY(bool fireworks_running READ fireworks_running NOTIFY success_show_changed)

public:
    static constexpr FireworksDisplay::Settings standing_display{100, 0.1, 3};
    static constexpr FireworksDisplay::Settings success_display{50, 0.1, 3};
    // How long a success show stays on the screen after it was asked for.
    static constexpr int success_show_ms = 3000;

    // The application object hands the shows the window's keys (none without one). The
    // standing display is made in a deferred call.
    explicit Celebration(Tolvar* app, QObject* parent = nullptr);

    FireworksDisplay* fw() const { return fw_; }
    FireworksDisplay* success_show() const { return success_show_; }
    bool fireworks_running() const { return fireworks_running_; }

    // A run has ended good (the status monitor calls it deferred): a success show starts
    // and is removed 3 s later. A call while one is on is ignored.
    void run_fireworks();
    // Takes the success show `show` off the screen: it answers no more keys, its timers
    // end and it is discarded.
    void remove_fireworks(FireworksDisplay* show);

signals:
    // A success show was asked for (whether or not one was already on).
    void fireworks_requested();
    void fw_changed();
    void success_show_changed();

private:
    void init_fw();
    // A display on the screen, answering the window's keys until it is destroyed.
    FireworksDisplay* add_display(const FireworksDisplay::Settings& settings);

    Tolvar* app_;
    FireworksDisplay* fw_ = nullptr;
    QPointer<FireworksDisplay> success_show_;
    bool fireworks_running_ = false;
};

} // namespace tolvar
