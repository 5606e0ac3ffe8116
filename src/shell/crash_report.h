#pragma once
// The crash path: the full report of a failure that escaped the event loop goes to the
// diagnostic output and to "error.log" (its message, ": ", a line break, the report).
#include <QString>
#include <exception>

namespace tolvar {

// The report of the exception being handled: its kind, its message and the chain of calls
// that raised it (captured where it was thrown).
QString current_exception_report(const std::exception* e);
QString current_exception_message(const std::exception* e);

// Writes the report to the diagnostic output and replaces the content of `error_log`.
void write_crash_report(const QString& error_log, const QString& message, const QString& report);

// Fatal signals (a crash outside any exception) leave a report of the same kind in
// `error_log`, written with async-signal-safe calls only.
void install_fatal_signal_report(const QString& error_log);

} // namespace tolvar
