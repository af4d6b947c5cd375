// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>

#include <functional>

namespace tivor::backup {

// The time the backups go by: when one is due, the name it gets, which are kept. The
// system's local time unless a test set another; any thread may ask.
QDateTime Now();
// Replaces the clock (a test steps through a year in seconds); an empty one restores the
// system's. Set it while no backup runs.
void SetClock(std::function<QDateTime()> clock);

}  // namespace tivor::backup
