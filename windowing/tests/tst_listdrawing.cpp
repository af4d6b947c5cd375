// SPDX-License-Identifier: MIT
// The word list draws its cells and its scroll bars from what it drew before; each must
// still come out pixel for pixel as Qt's own drawing of the same thing, whatever came before
// it. Run once as it is and once at 150 % (QT_SCALE_FACTOR=1.5).
#include "CachedScrollBar.h"
#include "CellDelegate.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QtTest>

using tivor::windowing::CachedScrollBar;
using tivor::windowing::CellDelegate;

namespace {

constexpr int kCellWidth = 160;

// A family here whose line spacing holds leading of that sign (0 for none), if any.
QString FamilyWithLeading(int sign) {
    for (const QString& family : QFontDatabase::families()) {
        const int leading = QFontMetrics(QFont(family, 10)).leading();
        if ((leading > 0) - (leading < 0) == sign) return family;
    }
    return {};
}

QImage Blank(QSize size) {
    const qreal ratio = qApp->devicePixelRatio();
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    return image;
}

QStyleOptionViewItem CellOption(const QFont& font, int width, bool selected) {
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, width, QFontMetrics(font).height() + 2);
    option.font = font;
    option.fontMetrics = QFontMetrics(font);
    option.palette = QApplication::palette();
    option.state = QStyle::State_Enabled | QStyle::State_Active;
    if (selected) option.state |= QStyle::State_Selected;
    return option;
}

QImage DrawnByDelegate(const CellDelegate& delegate, const QString& text,
                       const QStyleOptionViewItem& option) {
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), text);
    QImage image = Blank(option.rect.size());
    QPainter painter(&image);
    delegate.paint(&painter, option, model.index(0, 0));
    return image;
}

// The cell as QPainter::drawText lays out one line of it, cut to fit.
QImage DrawnByQt(const QString& text, const QStyleOptionViewItem& option) {
    QImage image = Blank(option.rect.size());
    QPainter painter(&image);
    const bool selected = option.state & QStyle::State_Selected;
    if (selected) painter.fillRect(option.rect, option.palette.brush(QPalette::Highlight));
    painter.setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter.setFont(option.font);
    QString line = text;
    for (QChar& c : line)
        if (c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = u' ';
    const QRect room = option.rect.adjusted(3, 0, -3, 0);
    painter.drawText(room, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     option.fontMetrics.elidedText(line, Qt::ElideRight, room.width()));
    return image;
}

QImage Grab(QScrollBar& bar) { return bar.grab().toImage(); }

// Sets both bars alike: orientation is fixed, the rest follows.
struct BarState {
    QSize size;
    int maximum, value, page;
    bool enabled = true;
};

void Apply(QScrollBar& bar, const BarState& state) {
    bar.resize(state.size);
    bar.setRange(0, state.maximum);
    bar.setPageStep(state.page);
    bar.setValue(state.value);
    bar.setEnabled(state.enabled);
}

}  // namespace

class ListDrawingTest : public QObject {
    Q_OBJECT
private slots:
    void cellsDrawAsQtDrawsText_data();
    void cellsDrawAsQtDrawsText();
    void cellsFollowFontAndWidth();
    void scrollBarsDrawAsQtDrawsThem_data();
    void scrollBarsDrawAsQtDrawsThem();
};

void ListDrawingTest::cellsDrawAsQtDrawsText_data() {
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("selected");
    const QString families[] = {QApplication::font().family(), FamilyWithLeading(1),
                                FamilyWithLeading(-1)};
    const struct {
        const char* name;
        QString text;
    } texts[] = {
        {"plain", QStringLiteral("abandon")},
        {"accents", QStringLiteral("Côte d'Ivoire")},
        {"other scripts", QStringLiteral("日本語 кошка مرحبا")},
        {"too long", QStringLiteral("a word far too long to fit in the cell it is drawn in")},
        {"breaks and tabs", QStringLiteral("one\ntwo\tthree\r\u2028four")},
        {"number", QStringLiteral("1048576")},
        {"empty", QString()},
    };
    for (const QString& family : families) {
        if (family.isEmpty()) continue;
        for (const auto& t : texts)
            for (bool selected : {false, true})
                QTest::addRow("%s, %s%s", qPrintable(family), t.name, selected ? ", selected" : "")
                    << family << t.text << selected;
    }
}

void ListDrawingTest::cellsDrawAsQtDrawsText() {
    QFETCH(QString, family);
    QFETCH(QString, text);
    QFETCH(bool, selected);
    const QFont font(family, 10);
    const QStyleOptionViewItem option = CellOption(font, kCellWidth, selected);
    CellDelegate delegate;
    const QImage expected = DrawnByQt(text, option);
    QCOMPARE(DrawnByDelegate(delegate, text, option), expected);
    // Drawn again from what it kept.
    QCOMPARE(DrawnByDelegate(delegate, text, option), expected);
}

// What the delegate keeps of a text must not outlive the font or width it was made for.
void ListDrawingTest::cellsFollowFontAndWidth() {
    const QString text = QStringLiteral("Côte d'Ivoire and more beside");
    CellDelegate delegate;
    const QFont small(QApplication::font().family(), 9);
    const QFont large(QApplication::font().family(), 14, QFont::Bold);
    for (const auto& option :
         {CellOption(small, kCellWidth, false), CellOption(large, kCellWidth, false),
          CellOption(large, kCellWidth / 2, false), CellOption(small, kCellWidth / 2, false),
          CellOption(small, kCellWidth, false)})
        QCOMPARE(DrawnByDelegate(delegate, text, option), DrawnByQt(text, option));
}

void ListDrawingTest::scrollBarsDrawAsQtDrawsThem_data() {
    QTest::addColumn<Qt::Orientation>("orientation");
    QTest::addColumn<QList<int>>("steps");  // indexes into the states below, in turn
    QTest::newRow("vertical, refills") << Qt::Vertical << QList<int>{0, 1, 0, 2, 3, 0};
    QTest::newRow("vertical, at the end and disabled") << Qt::Vertical << QList<int>{4, 5, 9, 4};
    QTest::newRow("horizontal, two widths in turn")
        << Qt::Horizontal << QList<int>{6, 7, 6, 7, 8, 6};
}

void ListDrawingTest::scrollBarsDrawAsQtDrawsThem() {
    QFETCH(Qt::Orientation, orientation);
    QFETCH(QList<int>, steps);
    const BarState states[] = {
        {{14, 300}, 10000, 0, 20},         // 0: a long list at the top
        {{14, 300}, 7393, 0, 20},          // 1: another, the handle as it was
        {{14, 300}, 30, 0, 20},            // 2: a short one, a longer handle
        {{14, 300}, 10000, 5000, 20},      // 3: halfway down
        {{14, 300}, 500, 500, 20},         // 4: at the end
        {{14, 300}, 500, 100, 20, false},  // 5: disabled
        {{241, 14}, 100, 0, 241},          // 6: with the vertical bar beside it
        {{255, 14}, 86, 0, 255},           // 7: without it
        {{255, 14}, 86, 86, 255},          // 8: scrolled to the end
        {{14, 300}, 500, 500, 20, false},  // 9: as 4, disabled
    };
    QScrollBar plain(orientation);
    CachedScrollBar cached(orientation);
    for (int step : steps) {
        Apply(plain, states[step]);
        Apply(cached, states[step]);
        QCOMPARE(Grab(cached), Grab(plain));
    }
}

QTEST_MAIN(ListDrawingTest)
#include "tst_listdrawing.moc"
