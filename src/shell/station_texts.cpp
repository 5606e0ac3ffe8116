/*
 * Looks up the layouts' texts with station_text, running each lookup inside for_view.
 */
#include "shell/station_texts.h"

#include "shell/view_guard.h"

namespace tolvar {

QString StationTexts::text(const QString& key, const QString& language) const {
    return for_view([&] { return station_text(key, language); });
}

} // namespace tolvar
