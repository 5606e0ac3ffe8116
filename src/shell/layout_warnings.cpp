#include "shell/layout_warnings.h"

#include <QMutex>
#include <QQmlEngine>
#include <QQmlError>
#include <QStringList>

namespace tolvar {
namespace {

constexpr qsizetype kept = 8;

QMutex& warnings_mutex() {
    static QMutex mutex;
    return mutex;
}

QStringList& warnings() {
    static QStringList list;
    return list;
}

} // namespace

void keep_layout_warnings(QQmlEngine& engine) {
    QObject::connect(&engine, &QQmlEngine::warnings, &engine, [](const QList<QQmlError>& list) {
        const QMutexLocker lock(&warnings_mutex());
        for (const QQmlError& w : list)
            warnings() << w.toString();
        while (warnings().size() > kept)
            warnings().removeFirst();
    });
}

QString latest_layout_warnings() {
    const QMutexLocker lock(&warnings_mutex());
    return warnings().join(QLatin1Char('\n'));
}

} // namespace tolvar
