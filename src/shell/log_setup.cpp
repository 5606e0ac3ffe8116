/*
 * Sends Qt's messages to a log file: install_log_handler opens the file and registers
 * handle_message, which formats each record and appends it. Both take log_mutex around the shared
 * file pointer, because Qt calls the handler on whichever thread logs.
 */
#include "shell/log_setup.h"

#include "shell/own_file.h"

#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <cstdio>
#include <memory>

namespace tolvar {
namespace {

QMutex log_mutex;
// Owned here and guarded by log_mutex; null means that records are dropped.
QFile* log_file_handle = nullptr;

const char* level_name(QtMsgType type) {
    switch (type) {
    case QtInfoMsg:
        return "INFO";
    case QtWarningMsg:
        return "WARNING";
    case QtCriticalMsg:
        return "ERROR";
    case QtFatalMsg:
        return "CRITICAL";
    case QtDebugMsg:
        break;
    }
    // Null tells handle_message to drop the record, as for debug messages.
    return nullptr;
}

void handle_message(QtMsgType type, const QMessageLogContext&, const QString& message) {
    const char* level = level_name(type);
    if (!level)
        return;
    const QByteArray line = (format_log_line(QLatin1String(level), message) + '\n').toUtf8();
    QMutexLocker lock(&log_mutex);
    if (log_file_handle) {
        log_file_handle->write(line);
        // Flushed per record, so that a crash does not lose lines still in QFile's buffer.
        log_file_handle->flush();
    }
}

} // namespace

QString format_log_line(const QString& level, const QString& message) {
    const QString stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss,zzz"));
    return stamp + QStringLiteral(" - ") + level + QStringLiteral(" - ") + message;
}

bool install_log_handler(const QString& log_file) {
    auto file = std::make_unique<QFile>(log_file);
    QString why;
    const bool opened =
        open_own_file(*file, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text, &why);
    if (!opened) {
        file.reset();
        std::fprintf(stderr, "%s: %s; the station runs without this log\n", qPrintable(log_file),
                     qPrintable(why));
    }
    {
        QMutexLocker lock(&log_mutex);
        // Deleted under the lock, so no thread can be writing to the old file; after a failed open
        // the pointer becomes null.
        delete log_file_handle;
        log_file_handle = file.release();
    }
    qInstallMessageHandler(handle_message);
    return opened;
}

} // namespace tolvar
