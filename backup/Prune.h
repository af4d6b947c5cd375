// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>

#include <vector>

namespace tivor::backup {

// One backup as the rule sees it: when it was made, and by which run (any number the run's
// backups share: the time the run began, which each backup carries as the time it was
// last modified; a backup copied elsewhere and back may count as a run of its own).
struct Dated {
    QDateTime at;
    qint64 run = 0;
};

// How many of each are kept.
constexpr int kRunsKept = 10;
constexpr int kDaysKept = 30;
constexpr int kMonthsKept = 12;

// Which backups the rule keeps at `now`, by their place in `all`: every one of the latest run
// (a mistake of this run is undone from the backup made before it), the newest of each of
// the last 10 runs, the newest of each of the last 30 days (today among them), the newest of
// each of the last 12 months (this one among them), and so always the newest of all.
std::vector<bool> Kept(const std::vector<Dated>& all, const QDateTime& now);

}  // namespace tivor::backup
