// SPDX-License-Identifier: MIT
// "Did you mean" in the main window: a term that lists nothing shows the nearest words beside
// the count once the empty list is there, and a click on one, or its key, searches for it.
#include "FileDialogs.h"
#include "Fixture.h"
#include "Gui.h"
#include "ReportList.h"
#include "frmMain.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

using namespace tivor;
using test::DictionaryFile;

namespace {

const std::vector<test::Word> kWords = {{"receive", "terima"}, {"relieve", "lega"},
                                        {"deceive", "tipu"},   {"recede", "surut"},
                                        {"house", "rumah"},    {"kuda", "horse"}};

struct Window {
    explicit Window(const QString& path) {
        loaded = window.Load(path);
        window.show();
        list = window.findChild<windowing::ReportList*>("lstView");
        search = window.findChild<QLineEdit*>("txtSearch");
        status = window.findChild<QLabel*>("StatusBar1Panel1");
        meanings = window.findChild<QAction*>("mnuSearchMeanings");
    }
    // The panel shows links only while it offers words.
    bool HintShown() const { return status->textFormat() == Qt::RichText; }
    // The status bar's panel as read.
    QString StatusText() const {
        if (!HintShown()) return status->text();
        QTextDocument shown;
        shown.setHtml(status->text());
        return shown.toPlainText();
    }
    QStringList Words() const { return test::Column(list, 1); }

    mainwindow::frmMain window;
    bool loaded = false;
    windowing::ReportList* list;
    QLineEdit* search;
    QLabel* status;
    QAction* meanings;
};

// Clicks the nth link of the hint where the label draws it.
void ClickLink(QLabel* hint, int n) {
    QTextDocument doc;
    doc.setHtml(hint->text());
    const QString plain = doc.toPlainText();
    const QString prefix = plain.left(plain.indexOf("mean ") + 5);
    const QStringList words = plain.mid(prefix.size()).chopped(1).split(", ");
    const QFontMetrics metrics(hint->font());
    const int before =
        metrics.horizontalAdvance(prefix + words.mid(0, n).join(", ") + (n > 0 ? ", " : ""));
    const int x = hint->contentsRect().left() + before + metrics.horizontalAdvance(words[n]) / 2;
    QTest::mouseClick(hint, Qt::LeftButton, Qt::NoModifier, QPoint(x, hint->height() / 2));
}

}  // namespace

class SuggestHintTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::StartWithNoSettings(); }
    void cleanup() { test::StartWithNoSettings(); }
    void hintFollowsTheEmptyList_data();
    void hintFollowsTheEmptyList();
    void offeredWordGoesIntoTheSearchBox_data();
    void offeredWordGoesIntoTheSearchBox();
    void savedWordIsOffered();
    void aNoteAfterTheHintIsPlainText();
    void cleanupTestCase() { test::RemoveSettings(); }
};

void SuggestHintTest::hintFollowsTheEmptyList_data() {
    QTest::addColumn<bool>("meaningsToo");
    QTest::addColumn<QString>("term");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a typo") << false << "recieve"
                            << "0 words for 'recieve' \u2013 did you mean receive, relieve, "
                               "recede?";
    QTest::newRow("a meaning's word") << true << "hrose"
                                      << "0 words for 'hrose' in words and meanings \u2013 did "
                                         "you mean horse, house?";
    QTest::newRow("nothing near") << false << "xylophone"
                                  << "0 words for 'xylophone'";
    QTest::newRow("words listed") << false << "eive"
                                  << "2 words for 'eive'";
}

void SuggestHintTest::hintFollowsTheEmptyList() {
    QFETCH(bool, meaningsToo);
    QFETCH(QString, term);
    QFETCH(QString, shown);
    DictionaryFile file(kWords);
    Window w(file.Path());
    QVERIFY(w.loaded);
    if (meaningsToo) {
        w.meanings->trigger();
        QVERIFY(QTest::qWaitFor([&] { return !w.status->text().contains("reading"); }, 20000));
    }
    QTest::keyClicks(w.search, term);
    // The list answers the key at once; the hint comes after it.
    QCOMPARE(w.status->text(), shown.section(QString(" \u2013 did"), 0, 0));
    QVERIFY(!w.HintShown());
    if (shown.contains("did you mean"))
        QTRY_VERIFY(w.HintShown());
    else
        QTest::qWait(100);
    QCOMPARE(w.StatusText(), shown);
    // The next key takes it away.
    QTest::keyClick(w.search, Qt::Key_Backspace);
    QVERIFY(!w.HintShown());
}

void SuggestHintTest::offeredWordGoesIntoTheSearchBox_data() {
    QTest::addColumn<bool>("byKey");
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("focus");  // where the key is pressed
    QTest::newRow("click on the first") << false << 0 << "receive"
                                        << "";
    QTest::newRow("click on the third") << false << 2 << "recede"
                                        << "";
    QTest::newRow("Ctrl+1 in the search box") << true << 0 << "receive"
                                              << "txtSearch";
    QTest::newRow("Ctrl+2 in the meaning box") << true << 1 << "relieve"
                                               << "txtMeaning";
}

void SuggestHintTest::offeredWordGoesIntoTheSearchBox() {
    QFETCH(bool, byKey);
    QFETCH(int, which);
    QFETCH(QString, word);
    QFETCH(QString, focus);
    DictionaryFile file(kWords);
    Window w(file.Path());
    QVERIFY(w.loaded);
    w.window.activateWindow();
    w.search->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    QTest::keyClicks(w.search, "recieve");
    QTRY_VERIFY(w.HintShown());
    if (byKey) {
        auto* target = w.window.findChild<QWidget*>(focus);
        target->setFocus();
        QTRY_VERIFY(target->hasFocus());
        QTest::keyClick(target, Qt::Key(Qt::Key_1 + which), Qt::ControlModifier);
    } else {
        ClickLink(w.status, which);
    }
    QTRY_COMPARE(w.search->text(), word);
    QCOMPARE(w.Words(), QStringList({word}));
    QCOMPARE(w.StatusText(), QString("1 word for '%1'").arg(word));
    QVERIFY(w.search->hasFocus());
}

// The words compared with follow the dictionary's changes.
void SuggestHintTest::savedWordIsOffered() {
    DictionaryFile file(kWords);
    Window w(file.Path());
    QVERIFY(w.loaded);
    QTest::keyClicks(w.search, "recieve");
    QTRY_VERIFY(w.HintShown());
    w.window.findChild<QLineEdit*>("txtWord")->setText("zebra");
    w.window.findChild<QPlainTextEdit*>("txtMeaning")->setPlainText("kuda belang");
    w.window.findChild<QToolButton*>("cmdSave")->click();
    w.search->clear();
    QTest::keyClicks(w.search, "zebar");
    QTRY_VERIFY(w.HintShown());
    QCOMPARE(w.StatusText(), QString("0 words for 'zebar' \u2013 did you mean zebra?"));
}

// A note the window adds to the count (here an export's) takes the hint's place and shows as
// written: a file name's "&lt;" is not taken for markup (a name Windows allows too).
void SuggestHintTest::aNoteAfterTheHintIsPlainText() {
    DictionaryFile file(kWords);
    Window w(file.Path());
    QVERIFY(w.loaded);
    QTest::keyClicks(w.search, "recieve");
    QTRY_VERIFY(w.HintShown());
    QTemporaryDir dir;
    const QString out = dir.filePath("a &amp; &lt;b&gt;.csv");
    windowing::SetFileChooser([&](bool) { return out; });
    test::AlertWatcher alerts;  // none is expected; one would otherwise wait for an answer
    w.window.findChild<QAction*>("mnuExport")->trigger();
    windowing::SetFileChooser({});
    QCOMPARE(alerts.Texts(), QStringList());
    QVERIFY(!w.HintShown());
    QCOMPARE(w.status->text(),
             QString("0 words for 'recieve' \u2013 6 words written to a &amp; &lt;b&gt;.csv"));
}

QTEST_MAIN(SuggestHintTest)
#include "tst_suggesthint.moc"
