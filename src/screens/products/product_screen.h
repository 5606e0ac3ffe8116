#pragma once
// The product list screen: the products of the current machine line, one row each with
// its program number and name, narrowed by a search field. Choosing a row hands its
// program to the operator screen and returns there. The view (Products.qml) binds to the
// properties below and shows `product_list` in a list view. Everything here runs on the
// UI thread but the lower-casing of a new line's texts for the search.
#include "catalogue/product_filter.h"
#include "catalogue/product_record.h"
#include "screens/products/product_list_model.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace tolvar {

class Debouncer;
class Tolvar;

class ProductScreen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application object")
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString line READ line NOTIFY texts_changed)
    Q_PROPERTY(QString product_title READ product_title NOTIFY texts_changed)
    Q_PROPERTY(QString search_hint READ search_hint NOTIFY texts_changed)
    Q_PROPERTY(QString program_header READ program_header NOTIFY texts_changed)
    Q_PROPERTY(QString product_header READ product_header NOTIFY texts_changed)
    Q_PROPERTY(QString list_name READ list_name NOTIFY texts_changed)
    Q_PROPERTY(tolvar::ProductListModel* product_list READ product_list CONSTANT)

public:
    ProductScreen(Tolvar* app, const QString& name, QObject* parent = nullptr);

    QString name() const { return name_; }
    QString line() const { return line_; }
    // The records of the current line, as taken at the latest entry.
    const ProductList& products() const { return filter_->records(); }
    ProductListModel* product_list() const { return rows_; }

    QString product_title() const { return product_title_; }
    QString search_hint() const { return search_hint_; }
    QString program_header() const { return program_header_; }
    QString product_header() const { return product_header_; }
    QString list_name() const { return list_name_; }

    // Takes the current line's products and shows them all, with the texts of the
    // current language.
    Q_INVOKABLE bool on_enter();
    // Shows exactly `filtered_products`, in order.
    void update_product_list(const ProductList& filtered_products);
    // Hands `program` to the operator screen and goes there; an empty program does nothing.
    Q_INVOKABLE void choose_product(const QString& program);
    // The debounced search: filter_products with the latest text once it has been still
    // for `delay` seconds.
    Q_INVOKABLE void searching(const QString& text = QString(), double delay = 0.5);
    Q_INVOKABLE void filter_products(const QString& search_text);
    // Enter in the search field, with `current_row` the row the arrows went to (-1 for
    // none): that row opens; else a program number is taken as a scan (looked up on the
    // operator screen with its PLC call); else the only row left opens. Other text is
    // searched for at once.
    Q_INVOKABLE void search_entered(const QString& text, int current_row);
    // Back to the line selection.
    Q_INVOKABLE void go_back();

signals:
    void texts_changed();

private:
    void take_texts();

    Tolvar* app_;
    QString name_;
    ProductListModel* rows_;
    Debouncer* search_;
    // The search over the records of the latest entry; a task of the application's task
    // runner lower-cases their texts meanwhile, so that the first search need not.
    std::shared_ptr<const ProductFilter> filter_ = std::make_shared<const ProductFilter>();
    QString line_;
    // Entries so far, and the entry during which the pending search was asked for: a
    // search typed before the screen was left must not narrow the list of a new entry.
    int entries_ = 0;
    int search_entry_ = 0;

    QString product_title_;
    QString search_hint_;
    QString program_header_;
    QString product_header_;
    QString list_name_;
};

} // namespace tolvar
