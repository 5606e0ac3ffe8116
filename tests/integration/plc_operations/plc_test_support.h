#pragma once
// A simulated PLC on a free loopback port with a plc.ini naming its devices, for the
// operation tests. It serves one client at a time, as a CPU port configured for one SLMP
// connection does: a second connection of the station is refused and counted.
#include "plc/plc_settings.h"
#include "plc_simulator.h"

#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace tolvar::testing {

struct SimulatedPlc {
    explicit SimulatedPlc(plcsim::MachineOptions machine = {})
        : sim(options_with(machine)) {
        sim.start();
        const auto names = plcsim::default_device_names();
        for (auto it = names.begin(); it != names.end(); ++it)
            config.insert(it.key(), it.value());
        config.insert("ip_address", "127.0.0.1");
        config.insert("port", QString::number(sim.port()));
    }

    // The writes the station made, in order.
    std::vector<plcsim::LoggedRequest> writes() const {
        std::vector<plcsim::LoggedRequest> out;
        for (const auto& entry : sim.log())
            if (entry.command == 0x1401)
                out.push_back(entry);
        return out;
    }

    plcsim::PlcSimulator sim;
    PlcConfig config;

private:
    static plcsim::SimulatorOptions options_with(plcsim::MachineOptions machine) {
        plcsim::SimulatorOptions options;
        options.machine = machine;
        options.max_clients = 1;
        return options;
    }
};

// Writes `config` as the [plc] section of a plc.ini in `dir`.
inline QString write_plc_ini(const QTemporaryDir& dir, const PlcConfig& config) {
    QString path = dir.filePath("plc.ini");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write("[plc]\n");
    for (auto it = config.begin(); it != config.end(); ++it)
        file.write((it.key() + " = " + it.value() + "\n").toUtf8());
    return path;
}

// A port on which nothing listens: bound once, then released.
inline std::uint16_t unused_port() {
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        qFatal("cannot bind a loopback port: %s", qPrintable(server.errorString()));
    return server.serverPort();
}

inline double seconds_between(const plcsim::LoggedRequest& a, const plcsim::LoggedRequest& b) {
    return std::chrono::duration<double>(b.at - a.at).count();
}

// "M100=0": device and value of a one-point write, for comparing sequences.
inline QStringList write_summary(const std::vector<plcsim::LoggedRequest>& writes) {
    QStringList out;
    for (const auto& w : writes)
        out << w.device + "=" + (w.values.size() == 1 ? QString::number(w.values[0]) : "?");
    return out;
}

} // namespace tolvar::testing

namespace tolvar::testing {

// The text of the PlcError `op` throws, or "no failure".
template <class Op> QString failure_text(Op&& op) {
    try {
        op();
    } catch (const std::runtime_error& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("no failure");
}

} // namespace tolvar::testing
