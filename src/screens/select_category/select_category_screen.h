#pragma once
// The machine line selection screen: one large button for each of the plant's ten machine
// lines; a line chosen here becomes the application's current line and opens the product
// list. The view (SelectCategory.qml) builds one button per row of `categories` into its
// grid `grid_layout`. Everything here runs on the UI thread.
#include "screens/select_category/line_list_model.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace tolvar {

class Tolvar;

class SelectCategoryScreen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application object")
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString top_bar_title READ top_bar_title NOTIFY top_bar_title_changed)
    Q_PROPERTY(tolvar::LineListModel* categories READ categories CONSTANT)

public:
    explicit SelectCategoryScreen(Tolvar* app, QObject* parent = nullptr);

    // The plant's machine lines in button order; matched exactly against a record's line.
    static const QStringList& machine_lines();

    // The screen's name is its own, not its creator's.
    QString name() const { return QStringLiteral("select_category"); }
    Tolvar* app() const { return app_; }
    // Empty until an entry has counted a catalogue with records: the layout's own title
    // shows until then.
    QString top_bar_title() const;
    // The lines whose buttons the grid shows, in order.
    LineListModel* categories() const { return categories_; }

    // Counts the catalogue into the title and rebuilds the buttons.
    Q_INVOKABLE bool on_enter();
    Q_INVOKABLE void populate_categories();
    // `line`: the text of the released button.
    Q_INVOKABLE void select_category(const QString& line);
    Q_INVOKABLE void exit_category();

signals:
    void top_bar_title_changed();

private:
    Tolvar* app_;
    LineListModel* categories_;
    // The size of the last catalogue that was not empty at an entry.
    std::optional<qsizetype> counted_;
};

} // namespace tolvar
