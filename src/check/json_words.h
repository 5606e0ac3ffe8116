#pragma once
// A JSON text's syntax fault in plain words, with the line and column where it lies, for
// the engineer who edits a file by hand: "line 3, column 12: a comma before the closing
// '}'; remove it".
#include <QByteArray>
#include <QString>

namespace tolvar {

// Empty when the text parses as JSON.
QString json_syntax_fault(const QByteArray& text);

} // namespace tolvar
