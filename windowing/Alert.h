// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

class QWidget;

namespace tivor::windowing {

// The program's one kind of message: modal, exclamation icon, one OK, titled "Alert".
void ShowAlert(QWidget* parent, const QString& prompt);

}  // namespace tivor::windowing
