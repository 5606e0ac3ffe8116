// Fills a run history database as a busy line leaves it: RUNS runs over the last 100
// days, the latest tenth today, of the programs 1000 ... 10999 of the shift's catalogue.
// The file is made by the station's own store, so that its format is the station's.
//   shift_history DATABASE RUNS
#include "history/history_store.h"

#include <QCoreApplication>
#include <QDate>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <cstdio>

namespace {

bool fill(const QString& path, int runs) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
    db.setDatabaseName(path);
    if (!db.open())
        return false;
    db.transaction();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO runs (program, product_name, line, started_at, ended_at,"
                             " duration_ms, result, checkpoints) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    const qint64 today = QDate::currentDate().startOfDay().toMSecsSinceEpoch();
    const int recent = runs - runs / 10;
    for (int i = 0; i < runs; ++i) {
        const qint64 start = i >= recent ? today + qint64(i - recent) * 8000
                                         : today - qint64(recent - i) * 86400000LL * 100 / recent;
        q.addBindValue(1000 + i % 10000);
        q.addBindValue(QStringLiteral("Bracket %1").arg(i % 10000));
        q.addBindValue(QStringLiteral("P%1").arg(i % 10));
        q.addBindValue(start);
        q.addBindValue(start + 40000 + i % 7000);
        q.addBindValue(40000 + i % 7000);
        q.addBindValue(i % 9 == 0 ? QStringLiteral("NG") : QStringLiteral("OK"));
        q.addBindValue(QStringLiteral("1 2 3 4 5 6 7 8 9 10"));
        if (!q.exec())
            return false;
    }
    return db.commit();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: shift_history DATABASE RUNS\n");
        return 2;
    }
    {
        tolvar::HistoryStore store;
        if (!store.open(args.at(1))) {
            std::fprintf(stderr, "shift_history: %s\n", qPrintable(store.error()));
            return 1;
        }
    }
    if (!fill(args.at(1), args.at(2).toInt())) {
        std::fprintf(stderr, "shift_history: cannot fill %s\n", qPrintable(args.at(1)));
        return 1;
    }
    return 0;
}
