#pragma once
// The run history as an .xlsx workbook, written by libxlsxwriter: one sheet "Runs" with the
// CSV's columns, and each cell of its type: the program a number, the times dates (local
// wall time, which a spreadsheet's dates carry no zone for), the duration a number of
// seconds, the texts text cells, which a spreadsheet never evaluates, so they need no
// apostrophe. Rows are written as they come, so that memory stays small for any history.
#include "history/run_record.h"

#include <QString>
#include <memory>

namespace tolvar {

class HistoryWorkbook {
public:
    // Starts the workbook at `path` (a scratch file: the caller moves it into place).
    explicit HistoryWorkbook(const QString& path);
    ~HistoryWorkbook();
    HistoryWorkbook(const HistoryWorkbook&) = delete;
    HistoryWorkbook& operator=(const HistoryWorkbook&) = delete;

    // False, with error(), when a cell could not be written; later rows are then ignored.
    bool add(const RunRecord& run);
    // Writes the file; false with error().
    bool finish();
    QString error() const { return error_; }

private:
    struct Book;
    bool check(int status);

    std::unique_ptr<Book> book_;
    int row_ = 0;
    QString error_;
};

} // namespace tolvar
