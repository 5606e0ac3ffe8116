#include "catalogue/catalogue_store.h"

#include "shell/diagnostics.h"
#include "shell/task_runner.h"
#include "shell/thread_priority.h"

#include <QDateTime>
#include <QFileInfo>
#include <utility>

namespace tolvar {

CatalogueStore::CatalogueStore(TaskRunner& tasks, QObject* parent)
    : QObject(parent)
    , tasks_(tasks) {}

void CatalogueStore::read(const QString& path) {
    if (path.isEmpty())
        return;
    if (read_ && read_->path == path) {
        // The file may have changed since that read opened it.
        read_->again = true;
        return;
    }
    start(path);
}

void CatalogueStore::refresh(const QString& path) {
    if (path.isEmpty())
        return;
    if (read_ && read_->path == path)
        return;
    if (!read_ && stamp_ && *stamp_ == stamp_of(path))
        return;
    read(path);
}

CatalogueStore::Stamp CatalogueStore::stamp_of(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return {path};
    return {path, info.size(), info.lastModified().toMSecsSinceEpoch()};
}

void CatalogueStore::start(const QString& path) {
    const std::uint64_t serial = ++serial_;
    read_ = Read{path, serial};
    tasks_.start([this, path, serial](std::stop_token stop) {
        // The read and its helper threads give way to the window's frames: on two cores
        // they would otherwise slow the first frames and the screens' creation.
        lower_this_thread_priority();
        // Taken before the read: a change while it runs shows at the next request.
        Stamp stamp = stamp_of(path);
        CatalogueReadResult read = read_product_workbook(path, stop);
        if (stop.stop_requested())
            return;
        // Made here, not on the UI thread; the reader's list goes with this block.
        Taken result{read.records ? std::optional<ProductTable>(*read.records) : std::nullopt,
                     read.error};
        read = {};
        defer(this, [this, serial, stamp = std::move(stamp), result = std::move(result)]() mutable {
            take(serial, std::move(stamp), std::move(result));
        });
    });
}

void CatalogueStore::take(std::uint64_t serial, Stamp stamp, Taken result) {
    if (!read_ || read_->serial != serial)
        return; // a read of another workbook was requested since
    const bool again = read_->again;
    const QString path = read_->path;
    read_.reset();
    if (result.records) {
        stamp_ = std::move(stamp);
        replace(std::move(*result.records));
    } else {
        diag(result.error);
        emit read_failed(path, result.error);
    }
    if (again)
        read(path);
}

void CatalogueStore::replace(ProductTable records) {
    records_ = std::move(records);
    emit changed();
}

ProductList CatalogueStore::by_line(const QString& line) const {
    return records_ ? records_->by_line(line) : ProductList();
}

} // namespace tolvar
