#pragma once
// The diagnostic output: the process's standard output, UTF-8, one flushed line per call.
// Safe to call from any thread. Tests may observe the lines with DiagnosticCapture.
#include <QString>
#include <QStringList>
#include <functional>

namespace tolvar {

void diag(const QString& line);

// From now on the diagnostic lines go to standard error: for the commands whose standard
// output is a report (the commissioning check).
void send_diagnostics_to_stderr();

// Observes every diagnostic line while it lives (tests); lines still go to stdout.
class DiagnosticCapture {
public:
    DiagnosticCapture();
    ~DiagnosticCapture();
    DiagnosticCapture(const DiagnosticCapture&) = delete;
    DiagnosticCapture& operator=(const DiagnosticCapture&) = delete;

    QStringList lines() const;
    bool contains(const QString& line) const;
    int count(const QString& line) const;
    void clear();

private:
    int id_;
};

} // namespace tolvar
