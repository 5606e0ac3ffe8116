/*
 * Fills a button model with a fixed list of machine lines and keeps a product count for the title.
 * An entry logs the state of the catalogue, updates the count if there are records, then refills
 * the model. Choosing a line stores it in the application and opens the products screen, while
 * leaving goes to image_loader.
 */
#include "screens/select_category/select_category_screen.h"

#include "shell/diagnostics.h"
#include "app/tolvar.h"
#include "shell/view_guard.h"

namespace tolvar {

SelectCategoryScreen::SelectCategoryScreen(Tolvar* app, QObject* parent)
    : QObject(parent)
    , app_(app)
    , categories_(new LineListModel(this)) {}

const QStringList& SelectCategoryScreen::machine_lines() {
    // Built once, at the first call, so the returned reference stays valid for later callers.
    static const QStringList lines = {QStringLiteral("P110"),  QStringLiteral("P300"),
                                      QStringLiteral("P400"),  QStringLiteral("P750"),
                                      QStringLiteral("P1000"), QStringLiteral("P1300"),
                                      QStringLiteral("P2500"), QStringLiteral("P2800"),
                                      QStringLiteral("BL300"), QStringLiteral("BL600")};
    return lines;
}

// After the catalogue was emptied the latest count with records stays.
QString SelectCategoryScreen::top_bar_title() const {
    if (!counted_)
        return QString();
    return QStringLiteral("Select Machine Line (Total: %1)").arg(*counted_);
}

bool SelectCategoryScreen::on_enter() {
    return for_view([this] {
        if (const auto& products = app_->products(); !products) {
            diag(QStringLiteral("No product catalogue has been read"));
        } else {
            diag(QStringLiteral("Products in the catalogue: %1").arg(products->size()));
            if (!products->isEmpty()) {
                // An entry that finds 120 records makes the title end in "(Total: 120)"; a missing
                // or empty catalogue does not reach this line.
                counted_ = products->size();
                emit top_bar_title_changed();
            }
        }
        // Runs whatever the catalogue held, so the buttons appear even when no products were read.
        populate_categories();
        return true;
    });
}

// A reset of the model: the grid drops every button and builds one per line again.
void SelectCategoryScreen::populate_categories() {
    for_view([this] { categories_->setStringList(machine_lines()); });
}

void SelectCategoryScreen::select_category(const QString& line) {
    for_view([&] {
        // Set before the switch, because the product list takes its records from the application's
        // current line when it is entered.
        app_->set_current_line(line);
        app_->go_to(QStringLiteral("products"), QStringLiteral("left"));
    });
}

void SelectCategoryScreen::exit_category() {
    for_view([this] { app_->go_to(QStringLiteral("image_loader"), QStringLiteral("right")); });
}

} // namespace tolvar
