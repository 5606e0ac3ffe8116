#pragma once
// The marks of drawings.json as the station draws them, held in memory: the file is read
// again only when it changed (its size or times), and every read and write runs on a
// thread of its own, one at a time in the order asked for, so that no lookup and no redraw
// waits on the file. The marks drawn meanwhile are those of the last read; `changed` says
// when newer ones are there. A failure that is no fault of the file (memory running out)
// takes the crash path. UI thread, but for the tasks it starts.
#include "widgets/marks_file.h"

#include <QHash>
#include <QObject>
#include <deque>
#include <functional>
#include <memory>

namespace tolvar {

class TaskRunner;

class MarksStore : public QObject {
    Q_OBJECT

public:
    // The file as last read.
    struct Snapshot {
        FileStamp stamp;
        bool exists = false;
        std::optional<MarksFailure> failure;
        QHash<QString, ProductMarks> products;
    };

    MarksStore(QString path, TaskRunner& tasks, QObject* parent = nullptr);

    QString path() const { return file_.path(); }
    // Empty until the first read has ended.
    const Snapshot& snapshot() const { return *snapshot_; }
    bool read_once() const { return read_once_; }
    const ProductMarks* product(const QString& id) const;

    // Looks at the file and reads it again when it changed since the last read.
    void refresh();
    // As refresh, for a lookup: once the marks are those of the file as it is now,
    // `unreadable_at_lookup` follows when it cannot be read.
    void check_at_lookup();
    // True while a read or change has not ended.
    bool busy() const { return running_ || !jobs_.empty(); }

    // The changes, carried out in the order asked for; `done` gets the outcome on the UI
    // thread, after `changed`.
    using Done = std::function<void(const MarksFile::Outcome&)>;
    void save(const QString& product, const QString& number, const QList<MarkPoint>& points,
              Done done);
    void remove(const QString& product, const QString& number, Done done);

    // The placement that the points of `product` placed before placements were kept are
    // taken as placed in: `first` when asked first (this session), which is written into
    // the file once. None when the product has no such points.
    Placement unplaced_placement(const QString& product, const Placement& first);

signals:
    void changed();
    void unreadable_at_lookup(const MarksFailure& failure, const FileStamp& stamp);
    // Writing the placements of earlier marks was refused: once per product.
    void placing_refused(const QString& product, const MarksFailure& failure);

private:
    using Outcome = MarksFile::Outcome;
    // A job runs on a task thread with the file; it gives the new marks when it read or
    // wrote the file, and what to do on the UI thread.
    struct Result {
        std::shared_ptr<const Snapshot> snapshot;
        bool written = false; // the file is the job's own
        std::function<void()> then;
        QStringList duplicates; // of the file as read
        // The file's value, freed on the job's thread once the UI thread has the rest.
        std::shared_ptr<MarksRead> read;
    };
    using Job = std::function<Result(const MarksFile&)>;

    void enqueue(Job job);
    void start_next();
    void finished(Result result);
    bool stale() const;
    static std::shared_ptr<const Snapshot> snapshot_of(const MarksRead& read);
    void describe(const Result& result);
    void report_lookup();

    MarksFile file_;
    TaskRunner& tasks_;
    std::shared_ptr<const Snapshot> snapshot_;
    bool read_once_ = false;
    std::deque<Job> jobs_;
    bool running_ = false;
    bool look_again_ = false;
    bool lookup_waiting_ = false;
    QHash<QString, Placement> unplaced_;
    std::optional<FileStamp> described_; // the file whose keys given twice were named
};

} // namespace tolvar
