#pragma once
// The status snapshot: the 27 words the station reads from the machine at every poll. One
// table gives each word's plc.ini key and its place, for the poll and for the decision.
#include "shell/station_constants.h"

#include <QStringList>
#include <array>
#include <optional>
#include <vector>

namespace tolvar {

struct StatusSnapshot {
    static constexpr int checkpoints = checkpoint_count;
    static constexpr int size = 7 + checkpoints;

    int program = 0;
    int started = 0;
    int ready = 0;
    int running = 0;
    int ok = 0;
    int ng = 0;
    int total = 0;
    std::array<int, checkpoints> p{};

    // nullopt unless `words` holds exactly the 27 values, in reading order.
    static std::optional<StatusSnapshot> from_words(const std::vector<int>& words);
};

// The plc.ini keys of the 27 words, in reading order: program_data, started, ready,
// running, ok, ng, total_cp, p1 ... p20.
const QStringList& status_snapshot_keys();

} // namespace tolvar
