/*
 * Each entry wraps the current line's records in a new filter, and searches pick from that filter
 * and hand the result to the row model. Typed text waits in a debouncer first, while Enter acts at
 * once. A chosen row or a sole match sets the application's current program and switches to the
 * image_loader screen.
 */
#include "screens/products/product_screen.h"

#include "app/tolvar.h"
#include "catalogue/program_text.h"
#include "shell/debouncer.h"
#include "shell/diagnostics.h"
#include "shell/view_guard.h"

#include <chrono>

namespace tolvar {

ProductScreen::ProductScreen(Tolvar* app, const QString& name, QObject* parent)
    : QObject(parent)
    , app_(app)
    , name_(name)
    , rows_(new ProductListModel(this))
    , search_(new Debouncer(
          [this](const QString& text) {
              // A search asked for in entry 1 that fires after entry 2 began compares 1 with 2 and
              // is dropped.
              if (search_entry_ == entries_)
                  filter_products(text);
          },
          this)) {}

bool ProductScreen::on_enter() {
    return for_view([this] {
        ++entries_;
        line_ = app_->current_line();
        filter_ = std::make_shared<const ProductFilter>(app_->get_product_by_line(line_));
        // The task captures its own shared pointer, so the filter stays alive even if another
        // entry replaces filter_ while folding still runs.
        app_->tasks().start([filter = filter_](std::stop_token) { filter->fold(); });
        // products() reads through filter_, so the new filter must be in place before the title
        // and the list are made.
        product_title_ = QStringLiteral("%1 (Total: %2)").arg(line_).arg(products().size());
        take_texts();
        // The search field keeps its text; the list follows it again at its next change.
        update_product_list(products());
        return true;
    });
}

void ProductScreen::take_texts() {
    search_hint_ = app_->get_lang(QStringLiteral("search_product"));
    program_header_ = app_->get_lang(QStringLiteral("program_header"));
    product_header_ = app_->get_lang(QStringLiteral("product_header"));
    list_name_ = app_->get_lang(QStringLiteral("product_title"));
    emit texts_changed();
}

void ProductScreen::update_product_list(const ProductList& filtered_products) {
    rows_->show(filtered_products);
}

void ProductScreen::choose_product(const QString& program) {
    for_view([&] {
        if (program.isEmpty())
            return;
        app_->set_current_program(program);
        diag(QStringLiteral("Program chosen on the product list: %1").arg(program));
        app_->go_to(QStringLiteral("image_loader"), QStringLiteral("right"));
    });
}

void ProductScreen::searching(const QString& text, double delay) {
    for_view([&] {
        search_entry_ = entries_;
        // Seconds become whole milliseconds: 0.5 gives 500.
        search_->request(text, std::chrono::milliseconds(qRound64(delay * 1000)));
    });
}

void ProductScreen::filter_products(const QString& search_text) {
    for_view([&] { update_product_list(filter_->matching(search_text)); });
}

void ProductScreen::search_entered(const QString& text, int current_row) {
    for_view([&] {
        if (const auto row = rows_->program_at(current_row)) {
            choose_product(*row);
            return;
        }
        // Tested before the text search, so a program number goes to land_scan and leaves the list
        // as it is.
        if (is_scanned_number(text)) {
            app_->land_scan(program_input(text));
            return;
        }
        // A typed search still waiting would otherwise run after this one and set the list again.
        search_->cancel();
        const ProductList left = filter_->matching(text);
        update_product_list(left);
        if (left.size() == 1)
            choose_product(left.front().program);
    });
}

void ProductScreen::go_back() {
    for_view([this] { app_->go_to(QStringLiteral("select_category"), QStringLiteral("right")); });
}

} // namespace tolvar
