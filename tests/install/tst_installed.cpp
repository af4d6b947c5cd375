// SPDX-License-Identifier: MIT
// Run from an installed program's folder, as root or as a user who cannot write there: the
// program works on the user's own copy of the bundled dictionary, never on the bundled one.
#include "DictionaryLocation.h"
#include "frmMain.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include "ReportList.h"

using namespace tivor;

namespace {

QByteArray Hash(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

QStringList Words(mainwindow::frmMain& w) {
    const QAbstractItemModel* model =
        w.findChild<tivor::windowing::ReportList*>("lstView")->model();
    QStringList out;
    for (int row = 0; row < model->rowCount(); ++row) out << model->index(row, 1).data().toString();
    return out;
}

}  // namespace

class InstalledTest : public QObject {
    Q_OBJECT
private slots:
    void usesAndKeepsTheUsersOwnCopy();
};

void InstalledTest::usesAndKeepsTheUsersOwnCopy() {
    const QString folder = QCoreApplication::applicationDirPath();
    const QString bundled = folder + "/Tivor.mdb";
    QVERIFY2(QFile::exists(folder + "/Tivor.installed"), "run this from an installed program");
    const QByteArray bundledHash = Hash(bundled);
    const QString own = QDir::homePath() + "/.local/share/tivor/Tivor.mdb";
    QVERIFY(!QFile::exists(own));

    QCOMPARE(windowing::DictionaryPath(), own);
    QVERIFY(QFile::exists(own));
    {
        mainwindow::frmMain w;
        QVERIFY(w.Load(windowing::DictionaryPath()));
        w.show();
        const int bundledWords = static_cast<int>(Words(w).size());
        QVERIFY2(bundledWords > 10000, qPrintable(QString::number(bundledWords)));
        w.findChild<QLineEdit*>("txtWord")->setText("zzinstalled");
        w.findChild<QPlainTextEdit*>("txtMeaning")->setPlainText("saved by the install test");
        QTest::mouseClick(w.findChild<QToolButton*>("cmdSave"), Qt::LeftButton);
        QCOMPARE(Words(w).size(), bundledWords + 1);
    }
    // A second start finds the word: the copy is the user's now, never made again.
    mainwindow::frmMain again;
    QVERIFY(again.Load(windowing::DictionaryPath()));
    QTest::keyClicks(again.findChild<QLineEdit*>("txtSearch"), "zzinstalled");
    QCOMPARE(Words(again), QStringList({"zzinstalled"}));
    QCOMPARE(Hash(bundled), bundledHash);
}

QTEST_MAIN(InstalledTest)
#include "tst_installed.moc"
