#pragma once
// The line buttons of the line selection's grid: one row per machine line, its name in
// the role "display". Setting the list resets the model, so the grid drops every button
// and builds one per row again. UI thread only.
#include <QStringListModel>
#include <QtQml/qqmlregistration.h>

namespace tolvar {

class LineListModel : public QStringListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the line selection screen")

public:
    using QStringListModel::QStringListModel;
};

} // namespace tolvar
