#pragma once
// What the marked image shows over its picture, as a list for the view: the point markers
// of the overlay, or the number labels. Positions are in the view's frame of the image
// (origin top-left, y downward). A new list changes the rows it shares with the old one in
// place, so that a redraw in new colours moves no item of the view. UI thread.
#include <QAbstractListModel>
#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tolvar {

struct Mark {
    QPointF at; // a marker's centre; a label's top-left corner
    QColor colour;
    QString text; // labels only
    bool operator==(const Mark&) const = default;
};

class MarkListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of a marked image")

public:
    enum Role { x_role = Qt::UserRole + 1, y_role, colour_role, text_role };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<Mark>& marks() const { return marks_; }
    void replace(const QList<Mark>& marks);
    void append(const Mark& mark);
    void clear() { replace({}); }

private:
    QList<Mark> marks_;
};

} // namespace tolvar
