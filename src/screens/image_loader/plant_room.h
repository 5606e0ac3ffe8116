#pragma once
// The plant links of the operator screen: when config.ini has a [Plant] section, every run
// the history store has stored goes to the plant outbox (and the plant database from
// there) and to the broker, and the screen's live state goes to the broker. The title bar's
// link line shows both links; the history view shows where each run stands. Without the
// section nothing of it runs. UI thread, but for stored_hook(), whose function the history
// writer calls on its own thread.
#include "history/run_record.h"
#include "plant/plant_feed.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>

namespace tolvar {

class PlcLinkStatus;
class RunMonitor;
class Tolvar;

// The plant's row of a history run, and the run's name in the outbox (its uid).
PlantRun plant_run_of(const RunRecord& run, const QString& station);
QString plant_key_of(const RunRecord& run);

class PlantRoom : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the operator screen")

public:
    PlantRoom(Tolvar* app, RunMonitor* monitor, QObject* parent = nullptr);
    ~PlantRoom() override;

    bool configured() const { return feed_ != nullptr; }
    // For the history writer: hands the runs it stored to the plant, in their order (nothing
    // without it). The function keeps the plant's feed alive, so that runs stored while the
    // station closes still reach the outbox.
    std::function<void(const QList<RunRecord>&)> stored_hook() const;
    // For the history view: {"plant": text, "plant_state": "delivered" | "waiting" |
    // "set_aside" | ""} per run, read from the outbox (a local file).
    QList<QVariantMap> standings(const QList<RunRecord>& runs) const;

private:
    struct Mailbox;
    void watch_screen();
    void state_changed();
    void show();

    Tolvar* app_;
    RunMonitor* monitor_;
    PlcLinkStatus* link_;
    QString station_;
    std::shared_ptr<Mailbox> mailbox_;
    std::shared_ptr<PlantFeed> feed_;
    PlantSenderStatus database_;
    PlantLiveStatus broker_;
};

} // namespace tolvar
