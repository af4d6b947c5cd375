// SPDX-License-Identifier: MIT
// The word list draws the cells it showed before from what it kept of them; the list must
// still come out pixel for pixel as the same list drawing every cell in place, whatever it
// showed before: other texts, the same again, scrolled, a row selected, the focus, another
// font or width. Run as it is and at 150 % and 200 % (QT_SCALE_FACTOR).
#include "CellDelegate.h"
#include "ReportList.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QtTest>

using tivor::windowing::CellDelegate;
using tivor::windowing::ReportList;

namespace {

// The rows a list shows: a number and a word each.
void Fill(QStandardItemModel& model, const QStringList& words) {
    model.setRowCount(0);
    model.setColumnCount(2);
    model.setHorizontalHeaderLabels({QStringLiteral("No."), QStringLiteral("Word")});
    for (int row = 0; row < words.size(); ++row)
        model.appendRow(
            {new QStandardItem(QString::number(row + 1)), new QStandardItem(words[row])});
}

QStringList Words(const QString& stem, int count) {
    QStringList words;
    for (int i = 0; i < count; ++i) words << stem + QString::number(i * 7919 % 1000);
    return words;
}

// A list and its model; `inPlace` gives every column a delegate of its own, which the list
// draws in place rather than from what it kept.
struct Shown {
    QStandardItemModel model;
    ReportList* list;
    Shown(bool inPlace, QWidget* window) : list(new ReportList(window)) {
        list->setModel(&model);
        if (inPlace)
            for (int column = 0; column < 2; ++column)
                list->setItemDelegateForColumn(column, new CellDelegate(list));
        list->SetColumnWidths({40, 150});
    }
};

// Both lists side by side in one active window, with a box that holds the focus unless a
// list is to have it, as each is drawn.
struct Window {
    QWidget window;
    QLineEdit* box = new QLineEdit(&window);
    Shown kept{false, &window}, inPlace{true, &window};
    bool focused = false;
    Window() {
        auto* layout = new QHBoxLayout(&window);
        layout->addWidget(box);
        layout->addWidget(kept.list);
        layout->addWidget(inPlace.list);
        kept.list->setFixedSize(240, 200);
        inPlace.list->setFixedSize(240, 200);
        window.show();
        window.activateWindow();
    }
    QImage Drawn(ReportList* list) {
        if (focused)
            list->setFocus();
        else
            box->setFocus();
        QCoreApplication::processEvents();
        return list->grab().toImage();
    }
};

}  // namespace

class ListCellsTest : public QObject {
    Q_OBJECT
private slots:
    void keptCellsDrawAsInPlace_data();
    void keptCellsDrawAsInPlace();
};

void ListCellsTest::keptCellsDrawAsInPlace_data() {
    QTest::addColumn<QStringList>("steps");
    // Each step: "fill STEM", "scroll N", "select ROW", "focus", "font", "width".
    QTest::newRow("refills and a term taken back")
        << QStringList{"fill abandon", "fill Côte", "fill abandon", "fill Côte"};
    QTest::newRow("scrolled a row and back")
        << QStringList{"fill kata", "scroll 1", "scroll 3", "scroll 0"};
    QTest::newRow("a row selected, with and without the focus")
        << QStringList{"fill rumah", "select 2", "focus", "select 4", "fill rumah"};
    QTest::newRow("other scripts and long words")
        << QStringList{"fill 日本語 кошка مرحبا", "fill a word far too long to fit the cell",
                       "fill 日本語 кошка مرحبا"};
    QTest::newRow("another font, another width")
        << QStringList{"fill abandon", "font", "fill abandon", "width", "fill abandon"};
}

void ListCellsTest::keptCellsDrawAsInPlace() {
    QFETCH(QStringList, steps);
    Window w;
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    for (const QString& step : steps) {
        const QString what = step.section(u' ', 0, 0), arg = step.section(u' ', 1);
        if (what == u"focus") w.focused = true;
        for (Shown* s : {&w.kept, &w.inPlace}) {
            if (what == u"fill") Fill(s->model, Words(arg, 40));
            if (what == u"scroll") s->list->verticalScrollBar()->setValue(arg.toInt());
            if (what == u"select") s->list->setCurrentIndex(s->model.index(arg.toInt(), 1));
            if (what == u"font") s->list->setFont(QFont(QApplication::font().family(), 13));
            if (what == u"width") s->list->setColumnWidth(1, 90);
        }
        const QImage expected = w.Drawn(w.inPlace.list);
        QCOMPARE(w.Drawn(w.kept.list), expected);
        // Drawn again, all from what was kept.
        QCOMPARE(w.Drawn(w.kept.list), expected);
    }
}

QTEST_MAIN(ListCellsTest)
#include "tst_listcells.moc"
