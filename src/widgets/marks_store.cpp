/*
 * Carries every read and change of the marks file to a task thread as a job and brings the result
 * back to the UI thread. enqueue queues a job, start_next runs it with a copy of the MarksFile,
 * and finished puts the job's snapshot in place, tells the listeners and goes on with the queue. A
 * job reads the file anew instead of relying on the snapshot, so a change applies to what the file
 * holds at that moment. The queue, the flags and the pointer to the current snapshot are touched
 * on the UI thread alone, so they need no lock.
 */
#include "widgets/marks_store.h"

#include "shell/diagnostics.h"
#include "shell/task_runner.h"
#include "shell/view_guard.h"

#include <exception>
#include <utility>

namespace tolvar {

MarksStore::MarksStore(QString path, TaskRunner& tasks, QObject* parent)
    : QObject(parent)
    , file_(std::move(path))
    , tasks_(tasks)
    , snapshot_(std::make_shared<const Snapshot>()) {}

// Runs on the job's thread, so the costly conversion of all products stays off the UI thread.
// After a change it gets the same MarksRead that the change worked on, which saves a second read.
std::shared_ptr<const MarksStore::Snapshot> MarksStore::snapshot_of(const MarksRead& read) {
    auto snapshot = std::make_shared<Snapshot>();
    snapshot->stamp = read.stamp;
    snapshot->exists = read.exists;
    snapshot->failure = read.failure;
    snapshot->products.reserve(qsizetype(read.marks.size()));
    for (const auto& [key, value] : read.marks.items())
        snapshot->products.insert(QString::fromStdString(key), member_marks(value, key));
    return snapshot;
}

// The pointer leads into the current snapshot and ends with it: do not keep it past the next
// `changed`.
const ProductMarks* MarksStore::product(const QString& id) const {
    const auto found = snapshot_->products.constFind(id);
    return found == snapshot_->products.cend() ? nullptr : &*found;
}

bool MarksStore::stale() const {
    // Before the first read the empty snapshot's stamp could equal that of a missing file, so the
    // stamps alone would not ask for that read.
    return !read_once_ || snapshot_->stamp != FileStamp::of(file_.path());
}

void MarksStore::refresh() {
    if (busy()) {
        look_again_ = true; // once the jobs asked for have ended
        return;
    }
    if (!stale())
        return;
    enqueue([](const MarksFile& file) {
        auto read = std::make_shared<MarksRead>(file.read());
        return Result{snapshot_of(*read), false, {}, read->duplicates, read};
    });
}

void MarksStore::check_at_lookup() {
    refresh();
    // refresh has either queued a read, after which finished reports, or found the snapshot
    // current, so that the answer is known now.
    if (busy())
        lookup_waiting_ = true;
    else
        report_lookup();
}

void MarksStore::report_lookup() {
    // Cleared before the signal, so that a lookup made by a slot is not lost.
    lookup_waiting_ = false;
    if (snapshot_->failure)
        emit unreadable_at_lookup(*snapshot_->failure, snapshot_->stamp);
}

void MarksStore::enqueue(Job job) {
    jobs_.push_back(std::move(job));
    if (!running_)
        start_next();
}

void MarksStore::start_next() {
    if (jobs_.empty())
        return;
    running_ = true;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    tasks_.start([this, file = file_, job = std::move(job)](std::stop_token) {
        try {
            Result result = job(file);
            // Taken out of the result before it is handed over, so that the last reference is
            // dropped here and not on the UI thread.
            std::shared_ptr<MarksRead> read = std::move(result.read);
            defer(this,
                  [this, result = std::move(result)]() mutable { finished(std::move(result)); });
            read.reset();
        } catch (...) {
            // Not the file's fault (the parser reports those): memory ran out, or a fault of
            // the station's own. It ends the station as a failure on the UI thread would.
            defer(this, [failure = std::current_exception()] {
                for_view([&] { std::rethrow_exception(failure); });
            });
        }
    });
}

// Once per state of the file, although every job reads it.
void MarksStore::describe(const Result& result) {
    if (result.duplicates.isEmpty() || described_ == result.snapshot->stamp)
        return;
    described_ = result.snapshot->stamp;
    diag(QStringLiteral("%1 gives keys twice; the last of each is used: %2")
             .arg(path(), result.duplicates.join(QStringLiteral("; "))));
}

void MarksStore::finished(Result result) {
    running_ = false;
    if (result.snapshot)
        describe(result);
    if (result.snapshot) {
        // Compared before the exchange below replaces the old stamp. A job that wrote counts as
        // news even if size and times happen to be equal.
        const bool news =
            !read_once_ || result.written || result.snapshot->stamp != snapshot_->stamp;
        // The marks replaced are freed on a thread of their own: tens of thousands of points
        // made on another thread take the UI thread milliseconds to free.
        tasks_.start([replaced = std::exchange(snapshot_, std::move(result.snapshot))](
                         std::stop_token) mutable { replaced.reset(); });
        read_once_ = true;
        if (news)
            emit changed();
    }
    // Runs after the exchange, so a `done` that asks for product() already sees the marks its
    // change left.
    if (result.then)
        result.then();
    if (!jobs_.empty()) {
        start_next();
        return;
    }
    // Asked only once the queue is empty, since each job has read the file anyway. If a new read
    // starts here, a waiting lookup is reported after that one.
    if (std::exchange(look_again_, false) && stale()) {
        refresh();
        return;
    }
    if (lookup_waiting_)
        report_lookup();
}

void MarksStore::save(const QString& product, const QString& number, const QList<MarkPoint>& points,
                      Done done) {
    enqueue([=, done = std::move(done)](const MarksFile& file) {
        auto read = std::make_shared<MarksRead>(file.read());
        // Copied first, as the change gets `read` by reference. Once written, the file comes from
        // the parsed value, which has each key once, so the list is then dropped.
        const QStringList duplicates = read->duplicates;
        const Outcome outcome = file.save(*read, product, number, points);
        return Result{snapshot_of(*read), outcome.written, [done, outcome] { done(outcome); },
                      outcome.written ? QStringList() : duplicates, read};
    });
}

void MarksStore::remove(const QString& product, const QString& number, Done done) {
    enqueue([=, done = std::move(done)](const MarksFile& file) {
        auto read = std::make_shared<MarksRead>(file.read());
        const QStringList duplicates = read->duplicates;
        const Outcome outcome = file.remove(*read, product, number);
        return Result{snapshot_of(*read), outcome.written, [done, outcome] { done(outcome); },
                      outcome.written ? QStringList() : duplicates, read};
    });
}

Placement MarksStore::unplaced_placement(const QString& product, const Placement& first) {
    const auto known = unplaced_.constFind(product);
    if (known != unplaced_.cend())
        return *known;
    // Remembered before the job runs: redraws meanwhile get the same placement and queue no second
    // job. It stays after a refusal too, so a later call with another `first` still gets this one.
    unplaced_.insert(product, first);
    enqueue([this, product, first](const MarksFile& file) {
        auto read = std::make_shared<MarksRead>(file.read());
        const QStringList duplicates = read->duplicates;
        const Outcome outcome = file.place(*read, product, first);
        std::function<void()> then;
        if (outcome.status == MarksFile::Status::refused && outcome.failure)
            then = [this, product, failure = *outcome.failure] {
                emit placing_refused(product, failure);
            };
        return Result{snapshot_of(*read), outcome.written, std::move(then),
                      outcome.written ? QStringList() : duplicates, read};
    });
    return first;
}

} // namespace tolvar
