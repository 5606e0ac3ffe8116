#pragma once
// The operator screen of a station whose plc.ini names a simulated PLC.
#include "integration/operator_screen/screen_fixture.h"
#include "integration/plc_operations/plc_test_support.h"
#include "shell/diagnostics.h"

#include <QDir>

namespace tolvar::testing {

inline QString station_plc_ini() {
    return QDir::home().filePath(".config/Brenvik/Tolvar/config/plc.ini");
}

inline void write_station_plc_ini(const PlcConfig& config) {
    QDir().mkpath(QFileInfo(station_plc_ini()).absolutePath());
    QFile file(station_plc_ini());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[plc]\n");
    for (auto it = config.begin(); it != config.end(); ++it)
        file.write((it.key() + " = " + it.value() + "\n").toUtf8());
}

struct MonitorFixture {
    explicit MonitorFixture(plcsim::MachineOptions machine = {})
        : plc(machine) {
        QFile::remove(station_plc_ini());
    }

    // Starts the station against the simulated PLC; `config` replaces its plc.ini.
    void start(const std::optional<PlcConfig>& config = std::nullopt) {
        write_station_plc_ini(config.value_or(plc.config));
        screen.start();
        screen.app->set_lang("English");
    }

    // The station shows `program`, which the PLC holds, with its picture, and the machine
    // is ready: the start of a run may go out.
    void start_ready(int program = 12) {
        screen.add_image(QStringLiteral("%1.png").arg(program));
        set("program_data", program);
        set("ready", 31);
        start();
        QTRY_VERIFY_WITH_TIMEOUT(s().run_monitor()->load_state() == RunState::ready, 4000);
        QTRY_VERIFY(s().machine_view().link_up);
        QCOMPARE(s().machine_view().screen_program, std::optional<int>(program));
        plc.sim.clear_log();
    }

    // Ctrl+Enter as the window hands it to the screen.
    void press_start() const { screen.app->dispatch_key(13, "", {"ctrl"}); }
    // A scanner's digits and Enter.
    void scan(const QString& program) const {
        s().set_image_name(program);
        screen.app->dispatch_key(13, "", {});
    }

    ImageLoaderScreen& s() const { return screen.screen(); }
    QString device(const char* key) const { return plc.config.value(QString::fromLatin1(key)); }
    void set(const char* key, int value) { plc.sim.set_device(device(key), value); }

    // The station's writes since the log was last cleared, as "M100=0".
    QStringList writes() const { return write_summary(plc.writes()); }

    SimulatedPlc plc;
    ScreenFixture screen;
    DiagnosticCapture diag;
};

} // namespace tolvar::testing
