#pragma once
// The PLC link as the operator screen's title bar shows it: the PLC's address, online with
// the band of the polls' round-trip times (RoundTripBand) or offline since a clock time
// with the last failure, and the PLC's current program beside the program on screen. The
// last poll's own round trip is kept whole in `detail`, for assistive tools: it changes
// at nearly every poll, and nothing drawn follows it. Fed only with the results of
// the status monitor's polls: it reads nothing from the PLC itself. UI thread.
#include "plc/status_snapshot.h"
#include "screens/image_loader/round_trip_band.h"
#include "shell/texts.h"

#include <QObject>
#include <QString>
#include <QTime>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <optional>

namespace tolvar {

// One poll of the status monitor as it ended.
struct PollResult {
    std::optional<StatusSnapshot> snapshot; // the whole status, when it was read
    QString error;                          // the failure the monitor reports, if any
    QString cause;                          // what went wrong underneath `error`
    std::chrono::milliseconds round_trip{0};
    QTime at; // when the poll ended
};

// The short failure text of a poll that read no status: "timed out", an end code, the
// monitor's own failure ("connect error", a missing setting) or an incomplete status;
// in `language`.
QString link_failure_text(const PollResult& poll, const QString& language);

class PlcLinkStatus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the operator screen")
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString detail READ detail NOTIFY detail_changed)
    Q_PROPERTY(bool online READ online NOTIFY changed)
    Q_PROPERTY(QString program_text READ program_text NOTIFY changed)
    Q_PROPERTY(bool programs_differ READ programs_differ NOTIFY changed)
    // The link is down, or the PLC has not answered for longer than a poll should take:
    // what the screen shows of the machine may be out of date.
    Q_PROPERTY(bool stale READ stale NOTIFY changed)
    Q_PROPERTY(QString stale_text READ stale_text NOTIFY changed)
    // The plant links when they are configured (empty otherwise), and whether all is well.
    Q_PROPERTY(QString plant_text READ plant_text NOTIFY plant_changed)
    Q_PROPERTY(bool plant_ok READ plant_ok NOTIFY plant_changed)

public:
    enum class Link { unset, refused, waiting, online, silent, offline };

    // A poll is due every second; an answer this old is overdue by more than 1.5 s.
    static constexpr std::chrono::milliseconds silent_after{2500};

    explicit PlcLinkStatus(QObject* parent = nullptr);

    void set_language(const QString& language);
    // The PLC settings are in force: "127.0.0.1:5000".
    void set_address(const QString& address);
    // plc.ini cannot be used (`why`: the file, the line, the reason): nothing is polled.
    void set_refused(const QString& why);
    void take_poll(const PollResult& poll);
    // The program whose setup image the screen shows, or none.
    void set_screen_program(const std::optional<QString>& program);
    // The PLC last answered an exchange `age` ago, at the clock time `at`.
    void watch(std::chrono::milliseconds age, QTime at);

    Link link() const { return link_; }
    QString text() const { return text_; }
    // As `text`, with the last poll's round trip in place of its band while online.
    QString detail() const { return detail_; }
    bool online() const { return link_ == Link::online; }
    QString program_text() const { return program_text_; }
    bool programs_differ() const { return programs_differ_; }
    bool stale() const { return link_ == Link::silent || link_ == Link::offline; }
    // "PLC offline since 14:02:11" while stale, in the current language.
    QString stale_text() const;
    // Since when the link is down or silent; invalid while it is up.
    QTime lost_at() const;
    std::optional<int> plc_program() const { return plc_program_; }
    std::optional<QString> screen_program() const { return screen_program_; }
    std::chrono::milliseconds round_trip() const { return round_trip_; }

    // The plant links' state, in the current language (PlantRoom).
    void set_plant(const QString& text, bool ok);
    QString plant_text() const { return plant_text_; }
    bool plant_ok() const { return plant_ok_; }

signals:
    void changed();
    void plant_changed();
    void detail_changed();

private:
    void update();
    QString link_text(bool whole_round_trip) const;
    QString compare_text() const;

    QString language_ = default_language();
    QString address_;
    QString refusal_;
    Link link_ = Link::unset;
    std::chrono::milliseconds round_trip_{0};
    RoundTripBand band_;
    std::chrono::milliseconds band_bound_{0};
    QTime offline_since_;
    QTime silent_since_;
    std::chrono::milliseconds silent_for_{0};
    std::optional<PollResult> last_failure_; // the latest poll that read no status
    std::optional<int> plc_program_;
    std::optional<QString> screen_program_;
    QString text_;
    QString detail_;
    QString program_text_;
    bool programs_differ_ = false;
    bool stale_shown_ = false;
    QString plant_text_;
    bool plant_ok_ = true;
};

} // namespace tolvar
