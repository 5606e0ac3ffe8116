#pragma once
// The toolkit's latest warnings about the layouts, kept so that the crash path of a layout
// that could not be made can say why.
#include <QString>

class QQmlEngine;

namespace tolvar {

// From now on, `engine`'s warnings are kept (the latest few) and still printed.
void keep_layout_warnings(QQmlEngine& engine);
// The latest warnings, one per line; empty when there were none.
QString latest_layout_warnings();

} // namespace tolvar
