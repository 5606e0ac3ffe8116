/*
 * Writes runs one by one into an .xlsx file through libxlsxwriter. The constructor opens the
 * workbook and writes the header row, add() puts each run on the next row, and finish() closes the
 * workbook, which assembles the file. The status of each cell written goes through check(), which
 * keeps the first failure in error_; once that is set, add() refuses and finish() returns false.
 */
#include "history/history_workbook.h"

#include <QFileInfo>
#include <QStringList>
#include <xlsxwriter.h>

namespace tolvar {
namespace {

lxw_datetime spreadsheet_time(const QDateTime& utc) {
    const QDateTime local = utc.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    // Milliseconds go into the fraction of the seconds: 7 s and 250 ms give 7.25. The cell format
    // shows whole seconds.
    return {d.year(), d.month(),  d.day(),
            t.hour(), t.minute(), double(t.second()) + double(t.msec()) / 1000.0};
}

} // namespace

struct HistoryWorkbook::Book {
    lxw_workbook* workbook = nullptr;
    lxw_worksheet* sheet = nullptr;
    lxw_format* time = nullptr;
    lxw_format* seconds = nullptr;
    lxw_format* header = nullptr;
    QByteArray folder; // for libxlsxwriter's scratch files: beside the export, not in /tmp
};

HistoryWorkbook::HistoryWorkbook(const QString& path)
    : book_(std::make_unique<Book>()) {
    book_->folder = QFile::encodeName(QFileInfo(path).absolutePath());
    lxw_workbook_options options{};
    // Rows go to a scratch file once a later one starts, so cells must be written in row order;
    // within the current row the columns may come in any order, which add() relies on.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = book_->folder.data();
    options.use_zip64 = LXW_TRUE;
    book_->workbook = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (!book_->workbook) {
        error_ = QStringLiteral("the workbook could not be started");
        return;
    }
    book_->sheet = workbook_add_worksheet(book_->workbook, "Runs");
    book_->time = workbook_add_format(book_->workbook);
    format_set_num_format(book_->time, "yyyy-mm-dd hh:mm:ss");
    book_->seconds = workbook_add_format(book_->workbook);
    format_set_num_format(book_->seconds, "0.000");
    book_->header = workbook_add_format(book_->workbook);
    format_set_bold(book_->header);
    // One entry per column, in the order of the names below; a new column also needs both loop
    // bounds raised and a write in add().
    const double widths[] = {10, 36, 12, 20, 20, 12, 16, 24};
    for (int c = 0; c < 8; ++c)
        worksheet_set_column(book_->sheet, lxw_col_t(c), lxw_col_t(c), widths[c], nullptr);
    worksheet_freeze_panes(book_->sheet, 1, 0);
    const QStringList names = {"program", "product_name", "line",   "started",
                               "ended",   "duration_s",   "result", "checkpoints"};
    for (int c = 0; c < 8; ++c)
        if (!check(worksheet_write_string(book_->sheet, 0, lxw_col_t(c),
                                          names[c].toUtf8().constData(), book_->header)))
            return;
    row_ = 1;
}

HistoryWorkbook::~HistoryWorkbook() {
    if (book_->workbook)
        workbook_close(book_->workbook); // an unfinished workbook: its scratch files go
}

bool HistoryWorkbook::check(int status) {
    if (status == LXW_NO_ERROR)
        return true;
    if (error_.isEmpty())
        error_ = QString::fromUtf8(lxw_strerror(lxw_error(status)));
    return false;
}

bool HistoryWorkbook::add(const RunRecord& run) {
    // Also covers a constructor that gave up early, when the sheet may still be null.
    if (!error_.isEmpty())
        return false;
    lxw_worksheet* sheet = book_->sheet;
    const auto row = lxw_row_t(row_++);
    const auto text = [&](lxw_col_t col, const QString& value) {
        return check(worksheet_write_string(sheet, row, col, value.toUtf8().constData(), nullptr));
    };
    QStringList checkpoints;
    for (int c : run.checkpoints)
        checkpoints << QString::number(c);
    lxw_datetime ended = spreadsheet_time(run.ended);
    // Stops at the first cell that fails. Columns 3 and 5 are left for below, since an unknown
    // start or duration leaves its cell empty.
    bool ok = check(worksheet_write_number(sheet, row, 0, run.program, nullptr)) &&
              text(1, run.product_name) && text(2, run.line) &&
              check(worksheet_write_datetime(sheet, row, 4, &ended, book_->time)) &&
              text(6, result_text(run.result)) && text(7, checkpoints.join(' '));
    if (ok && run.started) {
        lxw_datetime started = spreadsheet_time(*run.started);
        ok = check(worksheet_write_datetime(sheet, row, 3, &started, book_->time));
    }
    if (ok && run.duration_ms)
        ok = check(worksheet_write_number(sheet, row, 5, double(*run.duration_ms) / 1000.0,
                                          book_->seconds));
    return ok;
}

bool HistoryWorkbook::finish() {
    if (!book_->workbook)
        return false;
    // The pointer is cleared here because closing frees the workbook, and the destructor would
    // otherwise close it a second time.
    const lxw_error status = workbook_close(std::exchange(book_->workbook, nullptr));
    return check(status) && error_.isEmpty();
}

} // namespace tolvar
