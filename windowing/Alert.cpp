// SPDX-License-Identifier: MIT
#include "Alert.h"

#include <QMessageBox>

namespace tivor::windowing {

// Blocks in the box's own event loop until it is dismissed; prompt is shown literally, even if it
// contains markup.
void ShowAlert(QWidget* parent, const QString& prompt) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Alert"), prompt, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("Alert"));
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace tivor::windowing
