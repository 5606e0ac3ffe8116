#include "screens/select_category/select_category_screen.h"

#include "shell/tolvar.h"

namespace tolvar {

SelectCategoryScreen::SelectCategoryScreen(Tolvar* app, QObject* parent)
    : QObject(parent)
    , app_(app)
    , top_bar_title_(QStringLiteral("Machine lines")) {}

bool SelectCategoryScreen::on_enter() {
    if (const auto& products = app_->products(); products && !products->isEmpty()) {
        top_bar_title_ = QStringLiteral("Machine lines (%1 products)").arg(products->size());
        emit top_bar_title_changed();
    }
    return true;
}

void SelectCategoryScreen::exit_category() {
    app_->go_to(QStringLiteral("image_loader"), QStringLiteral("right"));
}

} // namespace tolvar
