/*
 * Answers the view from a plain list of marks and announces every change to it. data() gives an
 * empty value for a row past the end. replace() first updates the rows both lists share, then adds
 * or drops rows at the tail, so kept rows never change their number.
 */
#include "widgets/mark_list_model.h"

namespace tolvar {

int MarkListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(marks_.size());
}

QVariant MarkListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= marks_.size())
        return {};
    const Mark& mark = marks_[index.row()];
    switch (role) {
    case x_role:
        return mark.at.x();
    case y_role:
        return mark.at.y();
    case colour_role:
        return mark.colour;
    case text_role:
        return mark.text;
    default:
        return {};
    }
}

QHash<int, QByteArray> MarkListModel::roleNames() const {
    return {{x_role, "at_x"}, {y_role, "at_y"}, {colour_role, "colour"}, {text_role, "label"}};
}

void MarkListModel::replace(const QList<Mark>& marks) {
    const int kept = int(std::min(marks.size(), marks_.size()));
    int first_changed = -1;
    int last_changed = -1;
    for (int i = 0; i < kept; ++i) {
        if (marks_[i] == marks[i])
            continue;
        marks_[i] = marks[i];
        if (first_changed < 0)
            first_changed = i;
        last_changed = i;
    }
    // One signal covers the span from the first to the last changed row, unchanged rows between
    // them included: changes in rows 1 and 4 announce 1 to 4. Equal lists send no signal.
    if (first_changed >= 0)
        emit dataChanged(index(first_changed), index(last_changed));
    if (marks.size() > kept) {
        beginInsertRows({}, kept, int(marks.size()) - 1);
        marks_.append(marks.mid(kept));
        endInsertRows();
    } else if (marks_.size() > kept) {
        beginRemoveRows({}, kept, int(marks_.size()) - 1);
        marks_.resize(kept);
        endRemoveRows();
    }
}

void MarkListModel::append(const Mark& mark) {
    const int row = int(marks_.size());
    beginInsertRows({}, row, row);
    marks_.append(mark);
    endInsertRows();
}

} // namespace tolvar
