#pragma once
// The cores of a benchmark's second pass: two of the ones the process was given, so that
// a figure is measured on all of them and on two. TOLVAR_BENCH_TWO_CORES (e.g. "2,3")
// names the two; otherwise the first two given.
#include <QByteArray>
#include <QList>
#include <sched.h>

namespace tolvar::bench {

inline cpu_set_t two_cores_of(const cpu_set_t& given) {
    cpu_set_t two;
    CPU_ZERO(&two);
    const QByteArray chosen = qgetenv("TOLVAR_BENCH_TWO_CORES");
    if (!chosen.isEmpty()) {
        for (const QByteArray& core : chosen.split(','))
            CPU_SET(core.toInt(), &two);
        return two;
    }
    for (int core = 0, taken = 0; core < CPU_SETSIZE && taken < 2; ++core)
        if (CPU_ISSET(core, &given)) {
            CPU_SET(core, &two);
            ++taken;
        }
    return two;
}

} // namespace tolvar::bench
