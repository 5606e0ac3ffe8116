#include "screens/products/product_screen.h"

#include "shell/tolvar.h"

namespace tolvar {

ProductScreen::ProductScreen(Tolvar* app, const QString& name, QObject* parent)
    : QObject(parent)
    , app_(app)
    , name_(name) {}

bool ProductScreen::on_enter() {
    line_ = app_->current_line();
    products_ = app_->get_product_by_line(line_);
    emit products_changed();
    return true;
}

void ProductScreen::go_back() {
    app_->go_to(QStringLiteral("image_loader"), QStringLiteral("right"));
}

} // namespace tolvar
