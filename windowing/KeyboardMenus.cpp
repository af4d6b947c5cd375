// SPDX-License-Identifier: MIT
#include "KeyboardMenus.h"

#include <QApplication>
#include <QProxyStyle>

namespace tivor::windowing {

namespace {

class KeyboardMenuStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        if (hint == SH_MenuBar_AltKeyNavigation) return 1;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

}  // namespace

void UseKeyboardMenus(QApplication& app) {
    // The application's own style underneath: only this one hint changes.
    app.setStyle(new KeyboardMenuStyle(app.style()->name()));
}

}  // namespace tivor::windowing
