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

} // namespace

void diag(const QString& line) {
    const QByteArray bytes = line.toUtf8();
    std::lock_guard lock(diag_mutex());
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    for (auto& [id, lines] : captures())
        lines.append(line);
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

bool DiagnosticCapture::contains(const QString& line) const {
    return lines().contains(line);
}

int DiagnosticCapture::count(const QString& line) const {
    return int(lines().count(line));
}

// Not const, whatever the check says: it empties this capture's lines, which live in the
// shared table rather than in the object.
void DiagnosticCapture::clear() { // NOLINT(readability-make-member-function-const)
    std::lock_guard lock(diag_mutex());
    captures()[id_].clear();
}

} // namespace tolvar
