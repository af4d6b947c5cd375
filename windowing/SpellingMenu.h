// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <functional>

class QMenu;
class QWidget;

namespace tivor::windowing {

class SpellingChecker;

// Puts at the top of a box's context menu what the user can do with a marked word: take one
// of the dictionary's suggestions (replace is given it; none when the box is read-only),
// "Add to Dictionary" (the personal word list) and "Ignore" (until the program ends).
void AddSpellingEntries(QMenu* menu, QWidget* box, const QString& word, SpellingChecker& checker,
                        const std::function<void(const QString&)>& replace);

}  // namespace tivor::windowing
