// SPDX-License-Identifier: MIT
// Where File > Import… and Export… start: the user's Documents folder, then the folder of the
// last file chosen, noted in the settings file for later runs. The real dialogs are driven
// (Qt's own, as the platform's cannot be answered from a test).
#include "FileDialogs.h"
#include "Fixture.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace tivor;
using windowing::DialogPlaces;

namespace {

const QString kFilters = QStringLiteral("CSV (*.csv);;Tab-separated (*.tsv *.txt)");

// While it lives, answers the file dialogs that open: notes the folder each started in and
// the name it offered, then chooses the next of the given files (an empty one cancels).
class DialogAnswers : public QObject {
public:
    explicit DialogAnswers(QStringList choices) : choices_(std::move(choices)) {
        connect(&timer_, &QTimer::timeout, this, &DialogAnswers::Answer);
        timer_.start(5);
    }
    QStringList folders;  // where each dialog started
    QStringList offered;  // the file name each offered ("" when none)

private:
    void Answer() {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || choices_.isEmpty()) return;
        folders << dialog->directory().absolutePath();
        const QFileInfo selected(dialog->selectedFiles().value(0));
        offered << (selected.isDir() ? QString() : selected.fileName());
        const QString choice = choices_.takeFirst();
        if (choice.isEmpty()) {
            dialog->reject();
            return;
        }
        // As a user does: the whole path put into the name box (as a paste does; typed
        // character by character, the dialog would go into each folder on the way), then the
        // dialog's Open or Save button. selectFile is no stand-in: it fills that box only while
        // the box has no focus, which the dialog may already have given it.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QVERIFY(name && buttons);
        name->setFocus();
        name->selectAll();
        name->insert(choice);
        QAbstractButton* accept = buttons->button(dialog->acceptMode() == QFileDialog::AcceptOpen
                                                      ? QDialogButtonBox::Open
                                                      : QDialogButtonBox::Save);
        QVERIFY(accept && accept->isEnabled());
        QTest::mouseClick(accept, Qt::LeftButton);
    }
    QStringList choices_;
    QTimer timer_;
};

// A temporary home with a Documents folder and Tivor's settings file.
struct Home {
    Home() {
        places.documents = root.filePath("Documents");
        places.settingsFile = root.filePath("config/tivor/tivor.ini");
        QDir().mkpath(places.documents);
        QDir().mkpath(QFileInfo(places.settingsFile).path());
    }
    QString Folder(const QString& name) const {
        const QString path = root.filePath(name);
        QDir().mkpath(path);
        return path;
    }
    QTemporaryDir root;
    DialogPlaces places;
};

QString Open(const DialogPlaces& places) {
    return windowing::ChooseFileToOpen(nullptr, QStringLiteral("Import"), kFilters, places);
}

QString Save(const DialogPlaces& places) {
    return windowing::ChooseFileToSave(nullptr, QStringLiteral("Export"), kFilters,
                                       QStringLiteral("Tivor words.csv"), places);
}

}  // namespace

class FileDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void startInDocumentsThenWhereTheLastFileWasChosen_data();
    void startInDocumentsThenWhereTheLastFileWasChosen();
    void theNoteOutlivesTheRun();
    void aFolderThatHasGoneIsNotUsed_data();
    void aFolderThatHasGoneIsNotUsed();

private:
    QTemporaryDir userSettings_;  // where Qt's own dialog keeps its state, where that is a file
    QVariantMap dialogState_;     // what it kept in the user's settings before (the registry)
};

// Qt's own dialog keeps what it last showed in the user's settings ("QtProject"). Where those
// are files, they go to a folder of the test's own; in Windows' registry, what was there is
// put back at the end.
void FileDialogsTest::initTestCase() {
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, userSettings_.path());
    QSettings qt(QSettings::UserScope, "QtProject");
    qt.beginGroup("FileDialog");
    for (const QString& key : qt.allKeys()) dialogState_[key] = qt.value(key);
}

void FileDialogsTest::cleanupTestCase() {
    QSettings qt(QSettings::UserScope, "QtProject");
    qt.remove("FileDialog");
    qt.beginGroup("FileDialog");
    for (auto it = dialogState_.cbegin(); it != dialogState_.cend(); ++it)
        qt.setValue(it.key(), it.value());
}

void FileDialogsTest::startInDocumentsThenWhereTheLastFileWasChosen_data() {
    QTest::addColumn<QString>("name");  // of the folder the user goes to
    QTest::newRow("plain") << "words";
    QTest::newRow("spaces, beyond ASCII") << "My word lists ñ 日本 😀";
}

void FileDialogsTest::startInDocumentsThenWhereTheLastFileWasChosen() {
    QFETCH(QString, name);
    Home home;
    const QString elsewhere = home.Folder(name);
    const QString input = QDir(elsewhere).filePath("in.csv");
    test::WriteFile(input, "Word,Meaning\r\n");
    const QString output = QDir(home.places.documents).filePath("out.tsv");
    DialogAnswers answers({input, output, QString(), QString()});
    QCOMPARE(Open(home.places), input);
    QCOMPARE(Save(home.places), output);     // starts where the import's file was
    QCOMPARE(Open(home.places), QString());  // starts where the export went; cancelled
    QCOMPARE(Save(home.places), QString());  // a cancelled dialog noted nothing
    QCOMPARE(answers.folders, QStringList({home.places.documents, elsewhere, home.places.documents,
                                           home.places.documents}));
    QCOMPARE(answers.offered, QStringList({"", "Tivor words.csv", "", "Tivor words.csv"}));
}

// The note is in the settings file itself, for a later run (which the next case plays, from
// a file written as a run would leave it); the notes other parts of Tivor keep there stay.
void FileDialogsTest::theNoteOutlivesTheRun() {
    Home home;
    test::WriteFile(home.places.settingsFile,
                    "[dictionary]\nmade=/home/someone/.local/share/tivor/Tivor.mdb\n");
    const QString folder = home.Folder("exports");
    DialogAnswers answers({QDir(folder).filePath("all.csv")});
    QVERIFY(!Save(home.places).isEmpty());
    QFile file(home.places.settingsFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    const QStringList lines = QString::fromUtf8(written).split(QRegularExpression("\r?\n"));
    QVERIFY2(lines.contains("folder=" + folder), written.constData());
    QVERIFY2(lines.contains("made=/home/someone/.local/share/tivor/Tivor.mdb"),
             written.constData());
}

void FileDialogsTest::aFolderThatHasGoneIsNotUsed_data() {
    QTest::addColumn<bool>("lastFolderGone");
    QTest::addColumn<bool>("documentsGone");
    QTest::addColumn<QString>("start");  // "last", "documents" or "home"
    QTest::newRow("both there") << false << false << "last";
    QTest::newRow("last folder gone") << true << false << "documents";
    QTest::newRow("last folder and Documents gone") << true << true << "home";
    QTest::newRow("Documents gone, last folder there") << false << true << "last";
}

void FileDialogsTest::aFolderThatHasGoneIsNotUsed() {
    QFETCH(bool, lastFolderGone);
    QFETCH(bool, documentsGone);
    QFETCH(QString, start);
    Home home;
    const QString last = home.Folder("last");
    // As an earlier run left it.
    test::WriteFile(home.places.settingsFile, "[dialogs]\nfolder=" + last.toUtf8() + "\n");
    if (lastFolderGone) QVERIFY(QDir(last).removeRecursively());
    if (documentsGone) QVERIFY(QDir(home.places.documents).removeRecursively());
    const QString expected = start == "last"        ? last
                             : start == "documents" ? home.places.documents
                                                    : QDir::homePath();
    DialogAnswers answers({QString()});
    QCOMPARE(Open(home.places), QString());
    QCOMPARE(answers.folders, QStringList({expected}));
}

QTEST_MAIN(FileDialogsTest)
#include "tst_filedialogs.moc"
