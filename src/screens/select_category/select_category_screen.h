#pragma once
// The machine line selection screen: one button per machine line of the plant.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace tolvar {

class Tolvar;

class SelectCategoryScreen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application object")
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString top_bar_title READ top_bar_title NOTIFY top_bar_title_changed)

public:
    explicit SelectCategoryScreen(Tolvar* app, QObject* parent = nullptr);

    // The screen's name is its own, not its creator's.
    QString name() const { return QStringLiteral("select_category"); }
    Tolvar* app() const { return app_; }
    QString top_bar_title() const { return top_bar_title_; }

    Q_INVOKABLE bool on_enter();
    Q_INVOKABLE void exit_category();

signals:
    void top_bar_title_changed();

private:
    Tolvar* app_;
    QString top_bar_title_;
};

} // namespace tolvar
