#include "shell/first_start.h"

#include "shell/diagnostics.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace tolvar {
namespace {

// The sample plc.ini of the package's documentation, compiled in (packaging/examples).
const QString sample_path = QStringLiteral(":/templates/plc.ini");

QByteArray sample_plc_ini() {
    QFile file(sample_path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes `bytes` as `path` unless a file of that name is there by then: the text goes to a
// file of its own beside it, which is then renamed without replacing (QFile::rename never
// replaces an existing file), so that a half-written template is never seen.
bool write_new_file(const QString& path, const QByteArray& bytes, QString* why) {
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush()) {
        *why = file.errorString();
        return false;
    }
    file.close();
    if (!QFile::rename(file.fileName(), path)) {
        *why = QFile::exists(path) ? QStringLiteral("another one was made meanwhile")
                                   : QStringLiteral("it could not be renamed into place");
        return false;
    }
    file.setAutoRemove(false);
    return true;
}

} // namespace

QByteArray plc_ini_template(const QByteArray& sample) {
    QByteArray out =
        "# The station made this template at its first start for this user, from the sample\n"
        "# plc.ini of its documentation. Every setting is commented out: the station reaches\n"
        "# no PLC until you remove the # before [plc] and before each key, and set the\n"
        "# address, the port and the devices of this machine. Then run `tolvar --check`.\n"
        "#\n";
    for (const QByteArray& line : sample.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith('#') || trimmed.startsWith(';'))
            out += line;
        else
            out += "# " + line;
        out += '\n';
    }
    while (out.endsWith("\n\n"))
        out.chop(1);
    return out;
}

void prepare_user_config(const QString& config_folder) {
    if (!QDir().mkpath(config_folder)) {
        diag(QStringLiteral("The config folder %1 could not be made").arg(config_folder));
        return;
    }
    const QString plc_ini = QDir(config_folder).filePath(QStringLiteral("plc.ini"));
    if (QFileInfo::exists(plc_ini) || QFileInfo(plc_ini).isSymLink())
        return;
    const QByteArray sample = sample_plc_ini();
    if (sample.isEmpty()) {
        diag(QStringLiteral("No plc.ini template in this build: %1 not made").arg(plc_ini));
        return;
    }
    QString why;
    if (write_new_file(plc_ini, plc_ini_template(sample), &why))
        diag(QStringLiteral("Made %1 from the template: fill in its [plc] section")
                 .arg(QDir::toNativeSeparators(plc_ini)));
    else
        diag(QStringLiteral("%1 not made: %2").arg(QDir::toNativeSeparators(plc_ini), why));
}

} // namespace tolvar
