// SPDX-License-Identifier: MIT
// Spelling marked in the main window's editor: the word checked as English, its meaning as
// Indonesian, against two tiny dictionaries of the tests' own (tests/data/spelling); the
// context menu's suggestions, Add to Dictionary and Ignore; Edit > Check Spelling.
#include "Fixture.h"
#include "Gui.h"
#include "MeaningEdit.h"
#include "SpellingChecker.h"
#include "SpellingHighlighter.h"
#include "SpellingLine.h"
#include "frmMain.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <memory>

using namespace tivor;

namespace {

// "xyzzy" is no word of either language, but one of the dictionary's own.
const std::vector<test::Word> kWords = {{"house", "rumah"}, {"xyzzy", "kata ajaib"}};

struct Window {
    explicit Window(const QString& path) {
        window = std::make_unique<mainwindow::frmMain>();
        loaded = window->Load(path);
        window->show();
        word = window->findChild<QLineEdit*>("txtWord");
        meaning = window->findChild<QPlainTextEdit*>("txtMeaning");
        check = window->findChild<QAction*>("mnuCheckSpelling");
    }
    QWidget* Box(const QString& name) const {
        return name == "word" ? static_cast<QWidget*>(word) : meaning;
    }
    QString Text(const QString& name) const {
        return name == "word" ? word->text() : meaning->toPlainText();
    }
    // The words drawn with the wave, in order.
    QStringList Marked(const QString& name) const {
        QStringList out;
        if (name == "word") {
            auto* marks = word->findChild<windowing::SpellingLine*>("spellingMarks");
            if (!marks) return out;
            for (const windowing::TextSpan& m : marks->Marks())
                out << word->text().mid(m.start, m.length);
            return out;
        }
        for (QTextBlock b = meaning->document()->begin(); b.isValid(); b = b.next())
            for (const QTextLayout::FormatRange& r : b.layout()->formats())
                if (r.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline &&
                    r.format.underlineColor() == Qt::red)
                    out << b.text().mid(r.start, r.length);
        return out;
    }
    // Right-clicks the box on the nth character and picks the entry of its menu as a user
    // does; false when the menu has no such entry.
    bool PickFromMenu(const QString& name, int at, const QString& entry) {
        QWidget* target;
        QPoint pos;
        if (name == "word") {
            target = word;
            // The middle of the character: where the box puts the cursor for a click there.
            const QFontMetrics m(word->font());
            word->setCursorPosition(at);
            const QRect cursor = word->inputMethodQuery(Qt::ImCursorRectangle).toRect();
            pos = QPoint(cursor.x() + 5 + m.horizontalAdvance(word->text().at(at)) / 2,
                         cursor.center().y());
            word->setCursorPosition(0);
        } else {
            target = meaning->viewport();
            QTextCursor c(meaning->document());
            c.setPosition(at);
            pos = meaning->cursorRect(c).center() + QPoint(2, 0);
        }
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, target->mapToGlobal(pos));
        QApplication::sendEvent(target, &event);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return false;
        for (QAction* action : menu->actions()) {
            if (action->text() != entry) continue;
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            return true;
        }
        menu->close();
        return false;
    }

    std::unique_ptr<mainwindow::frmMain> window;
    bool loaded = false;
    QLineEdit* word;
    QPlainTextEdit* meaning;
    QAction* check;
};

// Key by key; QtTest's own clicks take Latin-1 letters only.
void Type(Window& w, const QString& box, const QString& text) {
    for (QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(w.Box(box), c.toLatin1());
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w.Box(box), &press);
        QApplication::sendEvent(w.Box(box), &release);
    }
}

void RemovePersonalList() {
    const QString file = windowing::AcceptedWords::PersonalFile();
    QFile::remove(file);
    QDir().rmdir(file);  // the case that made it a folder
}

}  // namespace

class SpellingTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        test::StartWithNoSettings();
        windowing::SetSpellingFolders({QStringLiteral(TIVOR_TEST_DATA "/spelling")});
    }
    void cleanup() {
        test::StartWithNoSettings();
        RemovePersonalList();
    }
    void misspelledWordsAreMarked_data();
    void misspelledWordsAreMarked();
    void suggestionFromTheMenu_data();
    void suggestionFromTheMenu();
    void addToDictionaryIsRemembered_data();
    void addToDictionaryIsRemembered();
    void personalListThatCannotBeWritten();
    void checkSpellingOff();
    void aMeaningShownInPartIsKeptWhole();
    void noDictionaryNoCheck();
    void cleanupTestCase() { test::RemoveSettings(); }
};

void SpellingTest::misspelledWordsAreMarked_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("marked");
    QTest::newRow("a typo in the meaning") << "meaning"
                                           << "rumah besra" << QStringList{"besra"};
    QTest::newRow("a typo in the word") << "word"
                                        << "the hosue" << QStringList{"hosue"};
    QTest::newRow("the other language's word") << "word"
                                               << "rumah house" << QStringList{"rumah"};
    // The Indonesian dictionary is in ISO-8859-1: é is written in it as one byte.
    QTest::newRow("an accent in the dictionary's encoding")
        << "meaning"
        << "kaf\u00e9 kafe" << QStringList{"kafe"};
    QTest::newRow("a letter it cannot hold is left unmarked")
        << "meaning"
        << "kaf\u0151 kafe" << QStringList{"kafe"};
    QTest::newRow("words across a hyphen") << "meaning"
                                           << "anak-anak anak-anka" << QStringList{"anak-anka"};
    QTest::newRow("codes and numbers") << "meaning"
                                       << "A4 2024 x86 besra" << QStringList{"besra"};
    QTest::newRow("a word the dictionary holds")
        << "meaning"
        << "terima xyzzy Xyzzy besra" << QStringList{"besra"};
    QTest::newRow("a word the dictionary holds, in the word box")
        << "word"
        << "xyzzy hosue" << QStringList{"hosue"};
    QTest::newRow("several lines") << "meaning"
                                   << "besra\nrumah\nkudda" << QStringList{"besra", "kudda"};
    QTest::newRow("a word too long to check")
        << "meaning" << QString(101, 'q') + " besra" << QStringList{"besra"};
}

void SpellingTest::misspelledWordsAreMarked() {
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QStringList, marked);
    test::DictionaryFile file(kWords);
    Window w(file.Path());
    QVERIFY(w.loaded);
    QVERIFY(w.check->isChecked());                // on at first
    if (box == "meaning") w.meaning->setFocus();  // Enter in the box starts a new line
    for (const QString& line : text.split('\n')) {
        Type(w, box, line);
        if (line != text.split('\n').last()) QTest::keyClick(w.Box(box), Qt::Key_Return);
    }
    QCOMPARE(w.Text(box), text);
    QTRY_COMPARE(w.Marked(box), marked);
    // Typing on keeps the other marks where they are, and checks the new word once it pauses.
    Type(w, box, " hosue besra");
    QCOMPARE(w.Marked(box), marked);
    const QStringList more = marked + QStringList({"hosue", "besra"});
    QTRY_COMPARE(w.Marked(box), more);
}

void SpellingTest::suggestionFromTheMenu_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("at");
    QTest::addColumn<QString>("suggestion");
    QTest::addColumn<QString>("after");
    QTest::newRow("meaning") << "meaning"
                             << "rumah besra kuda" << 7 << "besar"
                             << "rumah besar kuda";
    QTest::newRow("word") << "word"
                          << "the hosue" << 6 << "house"
                          << "the house";
    QTest::newRow("on a line of its own") << "meaning"
                                          << "rumah\nkudda besar" << 8 << "kuda"
                                          << "rumah\nkuda besar";
}

void SpellingTest::suggestionFromTheMenu() {
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(int, at);
    QFETCH(QString, suggestion);
    QFETCH(QString, after);
    test::DictionaryFile file(kWords);
    Window w(file.Path());
    QVERIFY(w.loaded);
    if (box == "word")
        w.word->setText(text);
    else
        w.meaning->setPlainText(text);
    QTRY_COMPARE(w.Marked(box).size(), 1);
    QVERIFY(w.PickFromMenu(box, at, suggestion));
    QCOMPARE(w.Text(box), after);
    QTRY_COMPARE(w.Marked(box), QStringList());
    // One step of Undo takes it back.
    QTest::keyClick(w.Box(box), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.Text(box), text);
    // Off a marked word the box's own menu shows, with no suggestion.
    QVERIFY(!w.PickFromMenu(box, 1, suggestion));
    QVERIFY(!w.PickFromMenu(box, 1, "Ignore"));
}

void SpellingTest::addToDictionaryIsRemembered_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("kept");  // after the window's restart
    QTest::newRow("Add to Dictionary") << "Add to Dictionary" << true;
    QTest::newRow("Ignore") << "Ignore" << false;
}

// Either way the word's every mark goes at once, in both boxes; only an added word stays
// unmarked after a restart.
void SpellingTest::addToDictionaryIsRemembered() {
    QFETCH(QString, entry);
    QFETCH(bool, kept);
    test::DictionaryFile file(kWords);
    {
        Window w(file.Path());
        QVERIFY(w.loaded);
        w.meaning->setPlainText("besra kudda besra");
        w.word->setText("besra hosue");
        QTRY_COMPARE(w.Marked("meaning"), QStringList({"besra", "kudda", "besra"}));
        QTRY_COMPARE(w.Marked("word"), QStringList({"besra", "hosue"}));
        QVERIFY(w.PickFromMenu("meaning", 13, entry));
        QCOMPARE(w.Marked("meaning"), QStringList{"kudda"});
        QCOMPARE(w.Marked("word"), QStringList{"hosue"});
        w.meaning->setPlainText("besra kuda");
        QTest::qWait(windowing::SpellingHighlighter::kPauseMs * 2);
        QTRY_COMPARE(w.Marked("meaning"), QStringList());
    }
    Window again(file.Path());
    QVERIFY(again.loaded);
    again.meaning->setPlainText("besra kudda");
    QTRY_VERIFY(again.Marked("meaning").contains("kudda"));
    QCOMPARE(again.Marked("meaning"),
             kept ? QStringList{"kudda"} : QStringList({"besra", "kudda"}));
}

// The list's file cannot be made (a folder has its name): the user is told, and the word is
// still left unmarked until the program ends.
void SpellingTest::personalListThatCannotBeWritten() {
    QVERIFY(QDir().mkpath(windowing::AcceptedWords::PersonalFile()));
    test::DictionaryFile file(kWords);
    Window w(file.Path());
    QVERIFY(w.loaded);
    w.meaning->setPlainText("besra");
    QTRY_COMPARE(w.Marked("meaning"), QStringList{"besra"});
    test::AlertWatcher alerts;
    QVERIFY(w.PickFromMenu("meaning", 1, "Add to Dictionary"));
    QTRY_COMPARE(alerts.AllSeen().size(), 1);
    QCOMPARE(alerts.AllSeen()[0].title, QString("Alert"));
    QCOMPARE(alerts.AllSeen()[0].icon, QMessageBox::Warning);
    QVERIFY2(alerts.Texts()[0].contains("\u201cbesra\u201d") &&
                 alerts.Texts()[0].contains(
                     QDir::toNativeSeparators(windowing::AcceptedWords::PersonalFile())),
             qPrintable(alerts.Texts()[0]));
    QCOMPARE(w.Marked("meaning"), QStringList());
}

void SpellingTest::checkSpellingOff() {
    test::DictionaryFile file(kWords);
    {
        Window w(file.Path());
        QVERIFY(w.loaded);
        w.meaning->setPlainText("besra");
        w.word->setText("hosue");
        QTRY_COMPARE(w.Marked("meaning"), QStringList{"besra"});
        QTRY_COMPARE(w.Marked("word"), QStringList{"hosue"});
        w.check->trigger();
        QVERIFY(!w.check->isChecked());
        QCOMPARE(w.Marked("meaning"), QStringList());
        QCOMPARE(w.Marked("word"), QStringList());
    }
    Window again(file.Path());
    QVERIFY(again.loaded);
    QVERIFY(!again.check->isChecked());
    again.meaning->setPlainText("besra");
    again.word->setText("hosue");
    QTest::qWait(windowing::SpellingHighlighter::kPauseMs * 3);
    QCOMPARE(again.Marked("meaning"), QStringList());
    QCOMPARE(again.Marked("word"), QStringList());
    again.check->trigger();
    QTRY_COMPARE(again.Marked("meaning"), QStringList{"besra"});
    QTRY_COMPARE(again.Marked("word"), QStringList{"hosue"});
}

// Marks are formats, not changes of the text: a meaning too long to show whole, of which the
// box shows the beginning, is still kept whole for Save once its beginning has been checked.
void SpellingTest::aMeaningShownInPartIsKeptWhole() {
    QString longMeaning;
    while (longMeaning.size() <= windowing::MeaningEdit::kShownChars) longMeaning += "rumah besra ";
    longMeaning.chop(1);  // a meaning is listed trimmed
    test::DictionaryFile file({{"house", longMeaning}});
    Window w(file.Path());
    QVERIFY(w.loaded);
    test::ClickRow(w.window->findChild<QAbstractItemView*>("lstView"), 0);
    auto* box = w.window->findChild<windowing::MeaningEdit*>("txtMeaning");
    QVERIFY(box->ShowsPart());
    QTRY_VERIFY_WITH_TIMEOUT(w.Marked("meaning").size() > 1000, 20000);
    // Turned off and on again, the marks go and come back.
    w.check->trigger();
    QCOMPARE(w.Marked("meaning"), QStringList());
    w.check->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(w.Marked("meaning").size() > 1000, 20000);
    QVERIFY(box->ShowsPart());
    QCOMPARE(box->Meaning(), longMeaning);
}

// Without a dictionary for its language a box is simply not checked: no mark, no Alert.
void SpellingTest::noDictionaryNoCheck() {
    QTemporaryDir onlyEnglish;
    QVERIFY(QFile::copy(TIVOR_TEST_DATA "/spelling/en_US.aff", onlyEnglish.filePath("en_US.aff")));
    QVERIFY(QFile::copy(TIVOR_TEST_DATA "/spelling/en_US.dic", onlyEnglish.filePath("en_US.dic")));
    windowing::SetSpellingFolders({onlyEnglish.path()});
    test::DictionaryFile file(kWords);
    {
        test::AlertWatcher alerts;
        Window w(file.Path());
        QVERIFY(w.loaded);
        w.meaning->setPlainText("besra");
        w.word->setText("hosue");
        QTRY_COMPARE(w.Marked("word"), QStringList{"hosue"});
        QTest::qWait(windowing::SpellingHighlighter::kPauseMs * 3);
        QCOMPARE(w.Marked("meaning"), QStringList());
        QCOMPARE(alerts.Texts(), QStringList());
    }
    windowing::SetSpellingFolders({QStringLiteral(TIVOR_TEST_DATA "/spelling")});
}

QTEST_MAIN(SpellingTest)
#include "tst_spelling.moc"
