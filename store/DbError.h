#pragma once

#include <QString>

namespace tivor::store {

// A failure reported by the database, carried back to the window as a value.
// code 0 means success; otherwise code and message are SQLite's own.
struct DbError {
    int code = 0;
    QString message;

    explicit operator bool() const { return code != 0; }
    QString text() const { return QStringLiteral("Error %1: %2").arg(code).arg(message); }
};

}  // namespace tivor::store
