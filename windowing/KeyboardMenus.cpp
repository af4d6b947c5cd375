// SPDX-License-Identifier: MIT
#include "KeyboardMenus.h"

#include <QApplication>
#include <QMenuBar>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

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

    // Some styles (Fusion among them) highlight a menu of the bar only while it is open, so
    // the one Alt has put the keys on looked like every other. While the bar itself has the
    // focus, its chosen menu is drawn as if open.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element == CE_MenuBarItem && item && (item->state & State_Selected) &&
            qobject_cast<const QMenuBar*>(widget) && widget->hasFocus()) {
            QStyleOptionMenuItem chosen = *item;
            chosen.state |= State_Sunken;
            QProxyStyle::drawControl(element, &chosen, painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

}  // namespace

void UseKeyboardMenus(QApplication& app) {
    // The application's own style underneath: only this one hint changes.
    app.setStyle(new KeyboardMenuStyle(app.style()->name()));
}

}  // namespace tivor::windowing
