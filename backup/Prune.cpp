// SPDX-License-Identifier: MIT
#include "Prune.h"

#include <algorithm>
#include <map>
#include <numeric>

namespace tivor::backup {

namespace {

// Marks, for each key, the newest backup with it; only keys that pass `wanted`.
template <class KeyOf, class Wanted>
void KeepNewestOfEach(const std::vector<Dated>& all, const std::vector<std::size_t>& newestFirst,
                      KeyOf keyOf, Wanted wanted, std::vector<bool>* kept) {
    // Walking newest first makes the first index met for a key its newest; later ones are skipped.
    // Marks are only added to kept, so the rules combine as a union.
    std::map<decltype(keyOf(all[0])), bool> seen;
    for (std::size_t i : newestFirst) {
        const auto key = keyOf(all[i]);
        if (!wanted(key) || seen.count(key)) continue;
        seen[key] = true;
        (*kept)[i] = true;
    }
}

}  // namespace

std::vector<bool> Kept(const std::vector<Dated>& all, const QDateTime& now) {
    std::vector<bool> kept(all.size(), false);
    if (all.empty()) return kept;
    std::vector<std::size_t> newestFirst(all.size());
    std::iota(newestFirst.begin(), newestFirst.end(), std::size_t{0});
    // Sorts positions, not backups, so that kept still answers in the caller's order.
    std::stable_sort(newestFirst.begin(), newestFirst.end(),
                     [&](std::size_t a, std::size_t b) { return all[a].at > all[b].at; });
    const int latestRun = all[newestFirst.front()].run;
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].run == latestRun) kept[i] = true;

    // Runs in the order of their newest backup: the first 10 met are the last 10 runs.
    std::map<qint64, bool> runs;
    for (std::size_t i : newestFirst) {
        if (runs.count(all[i].run)) continue;
        // Only a run not met before reaches this test, so the walk ends at the eleventh run.
        if (static_cast<int>(runs.size()) == kRunsKept) break;
        runs[all[i].run] = true;
        kept[i] = true;
    }
    const QDate today = now.date();
    // On 30 March, 1 March is 29 days back and passes; 28 February is 30 back and does not.
    KeepNewestOfEach(
        all, newestFirst, [](const Dated& m) { return m.at.date().toJulianDay(); },
        [&](qint64 day) { return today.toJulianDay() - day < kDaysKept; }, &kept);
    // Counting months across years keeps the difference right: January 2027 is 24324 and February
    // 2026 is 24313, 11 apart and kept; January 2026 is 12 apart and not.
    const int thisMonth = today.year() * 12 + today.month() - 1;
    KeepNewestOfEach(
        all, newestFirst,
        [](const Dated& m) { return m.at.date().year() * 12 + m.at.date().month() - 1; },
        [&](int month) { return thisMonth - month < kMonthsKept; }, &kept);
    return kept;
}

}  // namespace tivor::backup
