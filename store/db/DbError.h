// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace tivor::store {

// A failure reported by the database, carried back to the window as a value.
// code 0 means success; otherwise code and message are SQLite's own, and cause, when set,
// says in plain words what stood in the way and where (the file, its folder). The one code
// of our own, kChangedElsewhere, says that a write was refused because the row or the file
// no longer held what the user was shown; message then says so in plain words.
struct [[nodiscard]] DbError {
    static constexpr int kChangedElsewhere = -1;

    int code = 0;
    QString message;
    QString cause;

    explicit operator bool() const { return code != 0; }
    // Another program holds a lock on the file (SQLITE_BUSY, SQLITE_LOCKED).
    bool Busy() const { return code == 5 || code == 6; }
    bool ChangedElsewhere() const { return code == kChangedElsewhere; }
    QString Text() const {
        QString t =
            ChangedElsewhere() ? message : QStringLiteral("Error %1: %2").arg(code).arg(message);
        if (!cause.isEmpty()) t += QStringLiteral("\n\n") + cause;
        return t;
    }
};

// The words of a dictionary are more than the words in memory can hold (WordIndex::kMostBytes),
// with SQLite's own code for a value too big.
inline DbError WordsTooLarge(const QString& file) {
    return {18, QStringLiteral("the words take more than 4 GiB"),
            QStringLiteral("Tivor holds every word of %1 in memory, and its words, or their "
                           "forms without case and accents, take more than the 4 GiB it can "
                           "hold. Nothing in the file was changed. Split the dictionary into "
                           "smaller ones (tivor-makedb --export, then --import of the parts).")
                .arg(file)};
}

}  // namespace tivor::store
