/*
 * Builds readable failure reports along two separate paths. For an exception, the frames recorded
 * at the throw are joined with its kind and message, and the text goes to the diagnostic output
 * and then to the log file. For a fatal signal under glibc, the handler writes to file descriptors
 * directly and builds no Qt strings. It depends on the static path buffer that
 * install_fatal_signal_report fills before it registers the handler.
 */
#include "shell/crash_report.h"

#include "shell/diagnostics.h"
#include "shell/own_file.h"
#include "shell/throw_trace.h"

#include <QFile>
#include <QTextStream>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <typeinfo>

#if defined(__GLIBC__)
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>
#elif defined(_WIN32)
#include "shell/windows/stack_trace.h"
#endif

namespace tolvar {
namespace {

constexpr int max_frames = 64;

#if defined(__GLIBC__)

QString demangle(const char* name) {
    int status = 0;
    // The returned buffer is allocated with malloc and belongs to the caller, hence the free
    // below. A name that cannot be demangled is shown as it is.
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    QString result = QString::fromUtf8(status == 0 && readable ? readable : name);
    std::free(readable);
    return result;
}

QString frames_text() {
    QString out = QStringLiteral("Traceback (most recent call first):\n");
    // The recorded frames are used because the stack has already been unwound to the handler by
    // now; a fresh backtrace would not show where the exception came from.
    const ThrownFrames& thrown = last_thrown_frames();
    char** symbols = backtrace_symbols(thrown.frames, thrown.count);
    for (int i = 0; i < thrown.count; ++i) {
        const char* line = symbols ? symbols[i] : "?";
        // "binary(mangled+0x12) [0x...]": show the function's readable name.
        QString text = QString::fromUtf8(line);
        const qsizetype open = text.indexOf('(');
        const qsizetype plus = text.indexOf('+', open);
        // With "app(_Z3foov+0x12)", open is 3 and plus is 11, so the 7 characters between them
        // become "foo()". With "app(+0x12)", plus is 4, there is no name to convert and the text
        // stays unchanged.
        if (open >= 0 && plus > open + 1) {
            const QByteArray mangled = text.mid(open + 1, plus - open - 1).toUtf8();
            text = text.left(open + 1) + demangle(mangled.constData()) + text.mid(plus);
        }
        out += QStringLiteral("  #%1 %2\n").arg(i).arg(text);
    }
    std::free(symbols);
    return out;
}
#elif defined(_WIN32)
QString frames_text() {
    const ThrownFrames& thrown = last_thrown_frames();
    return QStringLiteral("Traceback (most recent call first):\n") +
           QString::fromStdString(windows::describe_frames(thrown.frames, thrown.count));
}
#else
QString frames_text() {
    return QStringLiteral("(no chain of calls on this system)\n");
}
#endif

// Static storage, so the handler needs no allocation to find the path. An empty string means that
// no file is written.
char signal_log_path[4096];

} // namespace

QString current_exception_message(const std::exception* e) {
    return e ? QString::fromUtf8(e->what()) : QStringLiteral("unknown failure");
}

QString current_exception_report(const std::exception* e) {
#if defined(__GLIBC__)
    // This also finds the type of a thrown object that is not a std::exception, where `e` is null.
    // It works only while the exception is being handled.
    const std::type_info* type = abi::__cxa_current_exception_type();
    const QString kind = type ? demangle(type->name()) : QStringLiteral("unknown");
#else
    const QString kind = e ? QString::fromUtf8(typeid(*e).name()) : QStringLiteral("unknown");
#endif
    return frames_text() + kind + QStringLiteral(": ") + current_exception_message(e);
}

void write_crash_report(const QString& error_log, const QString& message, const QString& report) {
    // Comes first, so the report is still put out when the log file cannot be opened.
    diag(report);
    QFile file(error_log);
    QString why;
    if (!open_own_file(file, QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text, &why)) {
        diag(QStringLiteral("%1: %2").arg(error_log, why));
        return;
    }
    QTextStream out(&file);
    out << message << ": \n" << report << '\n';
}

#if defined(__GLIBC__)
namespace {

// A single write may accept only part of the text, so the loop continues from the first unwritten
// byte and gives up on an error.
void write_all(int fd, const char* text) {
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = ::write(fd, text, left);
        if (n <= 0)
            return;
        text += n;
        left -= size_t(n);
    }
}

void on_fatal_signal(int sig) {
    void* frames[max_frames];
    const int count = backtrace(frames, max_frames);
    // Not strictly signal-safe, but read-only in glibc; the process ends right after.
    const char* name = strsignal(sig); // NOLINT(concurrency-mt-unsafe)
    // The file is opened and truncated here rather than at installation, so an earlier report
    // survives until a fatal signal occurs.
    const int fd = signal_log_path[0] != '\0'
                       ? open_own_file(signal_log_path, O_WRONLY | O_CREAT | O_TRUNC).fd
                       : -1;
    for (int out : {1, fd}) {
        if (out < 0)
            continue;
        write_all(out, "Fatal signal: ");
        write_all(out, name ? name : "?");
        write_all(out, ": \nTraceback (most recent call first):\n");
        // Writes straight to the descriptor without calling malloc, which matters when the heap
        // may be damaged. The names stay mangled here.
        backtrace_symbols_fd(frames, count, out);
    }
    if (fd >= 0)
        ::close(fd);
    // With the default action restored, raising the signal again ends the process by that same
    // signal, so its parent sees the real cause.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

} // namespace
#endif

void install_fatal_signal_report(const QString& error_log) {
#if defined(__GLIBC__)
    // A path cut to the buffer would name another file: such a report goes to the
    // diagnostic output only.
    const QByteArray path = QFile::encodeName(error_log);
    // The strict comparison leaves room for the terminating zero: 4095 bytes fit, 4096 do not.
    if (path.size() < qsizetype(sizeof(signal_log_path)) && !path.contains('\0')) {
        std::memcpy(signal_log_path, path.constData(), size_t(path.size()) + 1);
    } else {
        signal_log_path[0] = '\0';
        std::fprintf(stderr, "%s: the path is too long for the report of a fatal signal\n",
                     path.constData());
    }
    void* warm[1];
    backtrace(warm, 1); // loads libgcc now, not inside the handler
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        std::signal(sig, on_fatal_signal);
#else
    Q_UNUSED(error_log);
#endif
}

} // namespace tolvar
