#include "shell/diagnostics.h"

#include <cstdio>
#include <map>
#include <mutex>

namespace tolvar {
namespace {

std::mutex& diag_mutex() {
    static std::mutex m;
    return m;
}

std::map<int, QStringList>& captures() {
    static std::map<int, QStringList> c;
    return c;
}

int next_capture_id = 0;

std::FILE* diag_stream = stdout;

} // namespace

void diag(const QString& line) {
    const QByteArray bytes = line.toUtf8();
    std::lock_guard lock(diag_mutex());
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), diag_stream);
    std::fputc('\n', diag_stream);
    std::fflush(diag_stream);
    for (auto& [id, lines] : captures())
        lines.append(line);
}

void send_diagnostics_to_stderr() {
    std::lock_guard lock(diag_mutex());
    diag_stream = stderr;
}

DiagnosticCapture::DiagnosticCapture() {
    std::lock_guard lock(diag_mutex());
    id_ = next_capture_id++;
    captures()[id_];
}

DiagnosticCapture::~DiagnosticCapture() {
    std::lock_guard lock(diag_mutex());
    captures().erase(id_);
}

QStringList DiagnosticCapture::lines() const {
    std::lock_guard lock(diag_mutex());
    return captures()[id_];
}

// Answered under the lock: a copy taken under it and read after would share its data with
// the list that diag() goes on appending to.
bool DiagnosticCapture::contains(const QString& line) const {
    std::lock_guard lock(diag_mutex());
    return captures()[id_].contains(line);
}

int DiagnosticCapture::count(const QString& line) const {
    std::lock_guard lock(diag_mutex());
    return int(captures()[id_].count(line));
}

// Not const, whatever the check says: it empties this capture's lines, which live in the
// shared table rather than in the object.
void DiagnosticCapture::clear() { // NOLINT(readability-make-member-function-const)
    std::lock_guard lock(diag_mutex());
    captures()[id_].clear();
}

} // namespace tolvar
