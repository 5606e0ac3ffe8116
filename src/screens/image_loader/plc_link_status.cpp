/*
 * Keeps one link state and derives from it the texts the title bar binds to. Poll results, the
 * address or refusal of the settings, the age of the last answer, the language and the program on
 * screen arrive through setters, which store what they are given and then have update() rebuild
 * the texts. update() signals only when a text or the stale flag differs from what was shown
 * before. The plant's text and flag bypass it and have their own signal.
 */
#include "screens/image_loader/plc_link_status.h"

#include "catalogue/program_text.h"
#include "plc/device_operations.h"
#include "shell/texts.h"

#include <QRegularExpression>

namespace tolvar {
namespace {

const QString clock_format = QStringLiteral("HH:mm:ss");

// The poll's own failures in the operator's language: the link, a setting of plc.ini.
QString setting_failure_text(const QString& error, const QString& language) {
    if (error == QLatin1String(plc_connect_error))
        return station_text(QStringLiteral("plc_connect_error"), language);
    static const QRegularExpression missing(
        QStringLiteral(R"re(^(?:missing PLC setting "([^"]*)"|no device named for '([^']*)')$)re"));
    // Only one of the two alternatives can match, and the other's group is then an empty string,
    // so joining both yields the name: missing PLC setting "port" gives "port" + "".
    if (const auto m = missing.match(error); m.hasMatch())
        return station_text(QStringLiteral("plc_missing_setting"), language)
            .arg(m.captured(1) + m.captured(2));
    static const QRegularExpression port(
        QStringLiteral(R"re(^PLC setting "port" is not a port number: "(.*)"$)re"));
    if (const auto m = port.match(error); m.hasMatch())
        return station_text(QStringLiteral("plc_bad_port"), language).arg(m.captured(1));
    return error;
}

} // namespace

// The cause is tested before the error, since it tells a slow or refusing PLC from a dead link. An
// empty error means that the poll reported no failure yet brought no whole status.
QString link_failure_text(const PollResult& poll, const QString& language) {
    if (poll.error.isEmpty())
        return station_text(QStringLiteral("plc_incomplete"), language);
    // The client's own words for the two failures an operator can act on differently
    // from a dead link: the PLC is slow, or it refuses the request.
    static const QRegularExpression end_code(QStringLiteral("PLC end code (0x[0-9A-Fa-f]+)"));
    if (const auto match = end_code.match(poll.cause); match.hasMatch())
        return station_text(QStringLiteral("plc_end_code"), language).arg(match.captured(1));
    if (poll.cause.contains(QLatin1String("never answered")))
        return station_text(QStringLiteral("plc_never_answered"), language);
    if (poll.cause.contains(QLatin1String("timed out")))
        return station_text(QStringLiteral("plc_timed_out"), language);
    return setting_failure_text(poll.error, language);
}

PlcLinkStatus::PlcLinkStatus(QObject* parent)
    : QObject(parent) {
    // Gives the texts their unset wording before any setter has run.
    update();
}

void PlcLinkStatus::set_language(const QString& language) {
    language_ = language;
    update();
}

void PlcLinkStatus::set_address(const QString& address) {
    address_ = address;
    // Only the unset state moves on to waiting; in any other state the new address just replaces
    // the old one in the text.
    if (link_ == Link::unset)
        link_ = Link::waiting;
    update();
}

void PlcLinkStatus::set_refused(const QString& why) {
    refusal_ = why;
    link_ = Link::refused;
    update();
}

void PlcLinkStatus::take_poll(const PollResult& poll) {
    // The snapshot alone decides between online and offline; an error text beside a snapshot is
    // ignored.
    if (poll.snapshot) {
        link_ = Link::online;
        round_trip_ = poll.round_trip;
        band_bound_ = band_.take(poll.round_trip);
        plc_program_ = poll.snapshot->program;
        last_failure_.reset();
    } else {
        // Offline since the first failed poll after the link was last up (or since start).
        if (link_ != Link::offline)
            offline_since_ = poll.at;
        // Set only after the test above, which needs the former state: with failed polls at
        // 14:02:11 and 14:02:12, the text keeps saying 14:02:11.
        link_ = Link::offline;
        band_.reset();
        // The PLC's program is unknown while offline, so the comparison must not go on using the
        // last one read. Silence, in contrast, keeps it.
        plc_program_.reset();
        last_failure_ = poll;
    }
    update();
}

void PlcLinkStatus::watch(std::chrono::milliseconds age, QTime at) {
    // Silence can only follow an online link. From offline, only a successful poll leads back,
    // however small the age is.
    if (link_ != Link::online && link_ != Link::silent)
        return;
    // An age of exactly 2500 ms still counts as answering; 2501 ms is silent.
    if (age <= silent_after) {
        if (link_ == Link::silent) {
            link_ = Link::online;
            update();
        }
        return;
    }
    if (link_ == Link::online)
        silent_since_ = at;
    // The start of the silence is taken once, on the change from online, and is the time of that
    // call rather than of the last answer. The age is renewed at each call, so the seconds shown
    // keep counting.
    link_ = Link::silent;
    silent_for_ = age;
    update();
}

QTime PlcLinkStatus::lost_at() const {
    if (link_ == Link::silent)
        return silent_since_;
    if (link_ == Link::offline)
        return offline_since_;
    return QTime();
}

QString PlcLinkStatus::stale_text() const {
    if (!stale())
        return QString();
    return station_text(QStringLiteral("plc_offline_since"), language_)
        .arg(lost_at().toString(clock_format));
}

void PlcLinkStatus::set_plant(const QString& text, bool ok) {
    if (text == plant_text_ && ok == plant_ok_)
        return;
    plant_text_ = text;
    plant_ok_ = ok;
    emit plant_changed();
}

void PlcLinkStatus::set_screen_program(const std::optional<QString>& program) {
    screen_program_ = program;
    update();
}

QString PlcLinkStatus::link_text(bool whole_round_trip) const {
    switch (link_) {
    case Link::unset:
        return station_text(QStringLiteral("plc_link_unset"), language_);
    case Link::refused:
        return station_text(QStringLiteral("plc_ini_refused"), language_).arg(refusal_);
    case Link::waiting:
        return station_text(QStringLiteral("plc_link_waiting"), language_).arg(address_);
    case Link::online:
        // The band's bound stands in for the exact time here, so that small changes between polls
        // leave the visible text equal and cause no signal.
        if (!whole_round_trip)
            return station_text(QStringLiteral("plc_link_online_band"), language_)
                .arg(address_)
                .arg(band_bound_.count());
        return station_text(QStringLiteral("plc_link_online"), language_)
            .arg(address_)
            .arg(round_trip_.count());
    case Link::silent:
        // Whole seconds, rounded down: 2999 ms shows as 2, so the text changes at most once a
        // second.
        return station_text(QStringLiteral("plc_link_silent"), language_)
            .arg(address_)
            .arg(silent_for_.count() / 1000);
    case Link::offline:
        break;
    }
    // The three values go in through one arg() call, so a percent sign followed by a digit inside
    // the failure text is not taken for a placeholder. The failure is worded here, not when it was
    // stored, so it follows a change of language.
    return station_text(QStringLiteral("plc_link_offline"), language_)
        .arg(address_, offline_since_.toString(clock_format),
             last_failure_ ? link_failure_text(*last_failure_, language_) : QString());
}

QString PlcLinkStatus::compare_text() const {
    if (!plc_program_)
        return station_text(QStringLiteral("plc_program_unknown"), language_);
    if (!screen_program_)
        return station_text(QStringLiteral("plc_program_only"), language_).arg(*plc_program_);
    return station_text(programs_differ_ ? QStringLiteral("plc_program_differs")
                                         : QStringLiteral("plc_program_same"),
                        language_)
        .arg(*plc_program_)
        .arg(*screen_program_);
}

void PlcLinkStatus::update() {
    // The screen's program is text and the PLC's a number. Text that does not parse as a whole
    // number counts as different; if either side is absent, nothing is reported as different.
    const auto on_screen = screen_program_ ? parse_whole_number(*screen_program_) : std::nullopt;
    programs_differ_ =
        plc_program_ && screen_program_ && (!on_screen || *on_screen != *plc_program_);
    // Compared apart from the other texts and before the early return below, since the exact round
    // trip may change while everything drawn stays the same. compare_text() further down relies on
    // programs_differ_ being set already.
    if (const QString detail = link_text(true); detail != detail_) {
        detail_ = detail;
        emit detail_changed();
    }
    const QString text = link_text(false);
    const QString program_text = compare_text();
    const bool stale_now = stale();
    if (text == text_ && program_text == program_text_ && stale_now == stale_shown_)
        return; // the same look again every second: nothing to redraw
    text_ = text;
    program_text_ = program_text;
    stale_shown_ = stale_now;
    emit changed();
}

} // namespace tolvar
