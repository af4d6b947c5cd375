// SPDX-License-Identifier: MIT
#include "SpellingMenu.h"

#include "Alert.h"
#include "SpellingChecker.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QPointer>

namespace tivor::windowing {

namespace {

// More would push the box's own entries off a small screen.
constexpr int kMostSuggestions = 8;

}  // namespace

void AddSpellingEntries(QMenu* menu, QWidget* box, const QString& word, SpellingChecker& checker,
                        const std::function<void(const QString&)>& replace) {
    // Everything is inserted before the entry that was first, so the entries appear in the order
    // of the calls below. In an empty menu this is null, and inserting before null appends.
    QAction* first = menu->actions().value(0);
    const auto add = [&](const QString& text, const char* name) {
        auto* action = new QAction(text, menu);
        action->setObjectName(QLatin1String(name));
        menu->insertAction(first, action);
        return action;
    };
    // Without replace no suggestions are looked up, and the menu starts with "Add to Dictionary".
    if (replace) {
        const QStringList suggestions = checker.Suggestions(word).mid(0, kMostSuggestions);
        for (const QString& suggestion : suggestions)
            QObject::connect(add(suggestion, "spellingSuggestion"), &QAction::triggered, menu,
                             [replace, suggestion] { replace(suggestion); });
        // With no suggestions, a separator here would be the menu's top line.
        if (!suggestions.isEmpty()) menu->insertSeparator(first);
    }
    // The entries outlive the menu's own signals only as long as the box does.
    QPointer<QWidget> owner(box);
    // The handlers hold a share of the word lists, so these outlive the checker if it goes first.
    std::shared_ptr<AcceptedWords> accepted = AcceptedWords::Shared();
    QObject::connect(
        add(QStringLiteral("Add to Dictionary"), "spellingAdd"), &QAction::triggered, menu,
        [owner, accepted, word] {
            QString error;
            // Add comes first in the condition, so the word is added even when the box is gone;
            // the box is needed just as the parent of the alert about a failed write.
            if (accepted->Add(word, &error) || !owner) return;
            ShowAlert(
                owner->window(),
                QStringLiteral("Tivor could not keep \u201c%1\u201d in your "
                               "word list, %2:\n%3\n\nIt is not marked "
                               "until Tivor ends.")
                    .arg(word, QDir::toNativeSeparators(AcceptedWords::PersonalFile()), error));
        });
    QObject::connect(add(QStringLiteral("Ignore"), "spellingIgnore"), &QAction::triggered, menu,
                     [accepted, word] { accepted->Ignore(word); });
    // Sets the spelling entries off from the box's own, if it had any.
    if (first) menu->insertSeparator(first);
}

}  // namespace tivor::windowing
