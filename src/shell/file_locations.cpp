#include "shell/file_locations.h"

#include "shell/diagnostics.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QProcessEnvironment>

#if defined(Q_OS_WIN)
#include "shell/windows/app_data.h"
#endif

namespace tolvar {
namespace {

QMutex layout_mutex;
QString bundle_folder_value;
int development_layout = -1; // -1: not decided yet

QString per_user_folder() {
#if defined(Q_OS_WIN)
    return QDir::fromNativeSeparators(QString::fromStdWString(windows::per_user_data_folder()));
#elif defined(Q_OS_MACOS)
    return QDir::home().filePath(QStringLiteral("Library/Application Support/Brenvik/Tolvar"));
#else
    return QDir::home().filePath(QStringLiteral(".config/Brenvik/Tolvar"));
#endif
}

// Cleaning also resolves dot segments and doubled slashes: "/opt/app" with "../x" gives "/opt/x".
QString join(const QString& folder, const QString& relative) {
    return QDir::cleanPath(folder + QLatin1Char('/') + relative);
}

// Resolved against the working directory at each call; what is remembered is the decision about
// the layout, not this path.
QString development_resource_folder() {
    return QDir::current().absoluteFilePath(QStringLiteral("_internal"));
}

} // namespace

QString get_app_data_path(const QString& filename) {
    const QString folder = per_user_folder();
    QDir().mkpath(folder);
    return join(folder, filename);
}

bool is_development_layout() {
    QMutexLocker lock(&layout_mutex);
    if (development_layout < 0)
        development_layout = QFileInfo(development_resource_folder()).isDir() ? 1 : 0;
    return development_layout == 1;
}

void redetect_layout() {
    QMutexLocker lock(&layout_mutex);
    development_layout = -1;
}

QString resource_path(const QString& relative_path) {
    // Each function called here takes the mutex and releases it again. The mutex is not recursive,
    // so holding it around this line would deadlock.
    const QString base = is_development_layout() ? development_resource_folder() : bundle_folder();
    return join(base, relative_path);
}

QString config_path(const QString& filename) {
    if (is_development_layout())
        diag(QDir::toNativeSeparators(get_app_data_path(filename)));
    return config_file_path(filename);
}

QString config_file_path(const QString& filename) {
    return is_development_layout() ? resource_path(filename) : get_app_data_path(filename);
}

void set_bundle_folder(const QString& folder) {
    QMutexLocker lock(&layout_mutex);
    bundle_folder_value = folder;
}

QString bundle_folder() {
    QMutexLocker lock(&layout_mutex);
    return bundle_folder_value.isEmpty() ? QDir::currentPath() : bundle_folder_value;
}

} // namespace tolvar
