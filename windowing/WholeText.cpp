// SPDX-License-Identifier: MIT
#include "WholeText.h"

#include <QFontMetricsF>
#include <QLabel>

namespace tivor::windowing {

namespace {

// A face condensed further than this starts to look like another face; what does not fit by
// then is left as it is, for the tests to find.
constexpr int kNarrowestStretch = 85;

}  // namespace

bool TextFits(const QLabel* label) {
    const int margin = label->margin();
    const QRectF room = QRectF(label->contentsRect()).adjusted(margin, margin, -margin, -margin);
    int flags = int(label->alignment()) | Qt::TextExpandTabs;
    if (label->wordWrap()) flags |= Qt::TextWordWrap;
    return room.contains(QFontMetricsF(label->font()).boundingRect(room, flags, label->text()));
}

void KeepLabelsWhole(QWidget* window) {
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (label->text().isEmpty() || TextFits(label)) continue;
        QFont font = label->font();
        const int from = font.stretch() == QFont::AnyStretch ? QFont::Unstretched : font.stretch();
        for (int stretch = from - 1; stretch >= kNarrowestStretch; --stretch) {
            font.setStretch(stretch);
            label->setFont(font);
            if (TextFits(label)) break;
        }
    }
}

}  // namespace tivor::windowing
