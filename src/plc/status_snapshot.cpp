/*
 * Ties each status word to its key and its field through one ordered table, used both to list the
 * keys and to fill a snapshot. Words read in the order of status_snapshot_keys() therefore land in
 * the right fields.
 */
#include "plc/status_snapshot.h"

#include <utility>

namespace tolvar {
namespace {

// The words before the checkpoints, in reading order; p1 ... p20 follow them.
constexpr std::array<std::pair<const char*, int StatusSnapshot::*>, 7> head_words{{
    {"program_data", &StatusSnapshot::program},
    {"started", &StatusSnapshot::started},
    {"ready", &StatusSnapshot::ready},
    {"running", &StatusSnapshot::running},
    {"ok", &StatusSnapshot::ok},
    {"ng", &StatusSnapshot::ng},
    {"total_cp", &StatusSnapshot::total},
}};

// 7 + 20 = 27: a row added to the table without adjusting `size` stops the build.
static_assert(head_words.size() + StatusSnapshot::checkpoints == StatusSnapshot::size);

} // namespace

std::optional<StatusSnapshot> StatusSnapshot::from_words(const std::vector<int>& words) {
    // The exact count keeps `at` in range: words[6] fills `total`, words[7] p[0] and words[26]
    // p[19].
    if (words.size() != std::size_t(size))
        return std::nullopt;
    StatusSnapshot s;
    std::size_t at = 0;
    for (const auto& word : head_words)
        s.*word.second = words[at++];
    for (int& checkpoint : s.p)
        checkpoint = words[at++];
    return s;
}

const QStringList& status_snapshot_keys() {
    static const QStringList keys = [] {
        QStringList k;
        for (const auto& word : head_words)
            k << QLatin1String(word.first);
        for (int i = 1; i <= StatusSnapshot::checkpoints; ++i)
            k << QStringLiteral("p%1").arg(i);
        return k;
    }();
    return keys;
}

} // namespace tolvar
