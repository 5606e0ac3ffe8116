#pragma once
// The catalogue the station holds: the records of the last workbook read that succeeded,
// the read under way, and the workbook's stamp at that read, so that a refresh reads the
// workbook again only when it changed. Reads run on a task thread; the records are
// replaced on the UI thread in one assignment. UI thread unless a comment says otherwise.
#include "catalogue/product_catalogue.h"
#include "catalogue/product_record.h"
#include "catalogue/product_table.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>

namespace tolvar {

class TaskRunner;

class CatalogueStore : public QObject {
    Q_OBJECT

public:
    CatalogueStore(TaskRunner& tasks, QObject* parent = nullptr);

    // Absent until a read has succeeded.
    const std::optional<ProductTable>& records() const { return records_; }
    // Starts reading `path`; the records replace the catalogue when the read succeeds. A
    // request while the same workbook is being read is answered by one more read after
    // it; a read of another workbook makes the earlier read's result void.
    void read(const QString& path);
    // As read, unless the read under way, or the last one if the workbook has not changed
    // since, already gives what it would.
    void refresh(const QString& path);
    // True while a read is under way.
    bool loading() const { return read_.has_value(); }
    void replace(ProductTable records);
    ProductList by_line(const QString& line) const;

signals:
    // The records were replaced.
    void changed();
    // The workbook `path` could not be read: `why` (the catalogue stays as it was).
    void read_failed(const QString& path, const QString& why);

private:
    // A workbook as last seen: a read of it gives the same records while these stay.
    struct Stamp {
        QString path;
        qint64 size = -1;
        qint64 modified_ms = -1;
        bool operator==(const Stamp&) const = default;
    };
    static Stamp stamp_of(const QString& path);
    void start(const QString& path);
    // A read's records, held compactly once it has succeeded.
    struct Taken {
        std::optional<ProductTable> records;
        QString error;
    };
    void take(std::uint64_t serial, Stamp stamp, Taken result);

    TaskRunner& tasks_;
    std::optional<ProductTable> records_;
    struct Read {
        QString path;
        std::uint64_t serial = 0;
        bool again = false; // requested once more while under way
    };
    std::optional<Read> read_; // the latest read, while under way
    std::uint64_t serial_ = 0;
    std::optional<Stamp> stamp_; // of the last read that succeeded
};

} // namespace tolvar
