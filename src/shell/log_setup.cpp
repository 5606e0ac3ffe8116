#include "shell/log_setup.h"

#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

namespace tolvar {
namespace {

QMutex log_mutex;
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
        log_file_handle->flush();
    }
}

} // namespace

QString format_log_line(const QString& level, const QString& message) {
    const QString stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss,zzz"));
    return stamp + QStringLiteral(" - ") + level + QStringLiteral(" - ") + message;
}

void install_log_handler(const QString& log_file) {
    {
        QMutexLocker lock(&log_mutex);
        delete log_file_handle;
        log_file_handle = new QFile(log_file);
        if (!log_file_handle->open(QIODevice::Append | QIODevice::Text)) {
            delete log_file_handle;
            log_file_handle = nullptr;
        }
    }
    qInstallMessageHandler(handle_message);
}

} // namespace tolvar
