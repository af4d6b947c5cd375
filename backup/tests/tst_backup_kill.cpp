// SPDX-License-Identifier: MIT
// Killed at any moment during a backup or a restore, nothing whole is lost: the dictionary
// and every backup made before are as they were, or the dictionary is the one restored.
#include "BackupCheck.h"
#include "BackupCopy.h"
#include "BackupFiles.h"
#include "Backups.h"
#include "Fixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <csignal>

using namespace tivor;

namespace {

QByteArray Hash(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result();
}

std::vector<test::Word> ManyWords(const QString& stem, int n) {
    std::vector<test::Word> words;
    for (int i = 0; i < n; ++i)
        words.push_back(
            {stem + QString::number(i),
             QStringLiteral("a meaning long enough to fill some pages, number %1").arg(i)});
    return words;
}

// Runs the driver, kills it after a while, and gives what it said it had done.
QList<QByteArray> RunAndKill(const QStringList& args, int afterMs) {
    QProcess p;
    p.start(QCoreApplication::applicationDirPath() + "/tivor-backup-driver", args);
    if (!p.waitForStarted() || !p.waitForReadyRead(5000)) return {"did not start"};
    QTest::qSleep(afterMs);
    ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
    p.waitForFinished(5000);
    const QByteArray err = p.readAllStandardError();
    if (!err.isEmpty()) return {"error: " + err};
    QList<QByteArray> lines = p.readAllStandardOutput().split('\n');
    lines.removeAll(QByteArray());
    lines.removeAll("ready");
    return lines;
}

// The next start: the backups' thread sweeps what was cut short.
void StartAgain(const QString& dictionary, const QString& folder) {
    backup::Backups b(dictionary, folder, true);
}

int Kills() {
    const int n = qEnvironmentVariableIntValue("TIVOR_KILLS");
    return n > 0 ? n : 40;
}

}  // namespace

class BackupKillTest : public QObject {
    Q_OBJECT
private slots:
    void killDuringBackupsLeavesEveryFileWhole();
    void killDuringRestoreLeavesOneWholeDictionary();
};

void BackupKillTest::killDuringBackupsLeavesEveryFileWhole() {
    TIVOR_SKIP_FORK_UNDER_TSAN();
    test::DictionaryFile file(ManyWords("kata", 20000));
    const QString folder = backup::DefaultFolder(file.Path());
    const QByteArray dictionary = Hash(file.Path());
    QMap<QString, QByteArray> older;  // every whole backup so far, by path
    QRandomGenerator rng(36);
    int cut = 0;
    for (int round = 0; round < Kills(); ++round) {
        const QList<QByteArray> said =
            RunAndKill({"backup", file.Path(), folder}, int(rng.bounded(1, 60)));
        QVERIFY2(said.isEmpty() || said.first().startsWith("B "), said.first().constData());
        for (const QByteArray& line : said) older.insert(QString::fromUtf8(line.mid(2)), {});
        QCOMPARE(Hash(file.Path()), dictionary);
        // Every backup it said it made is listed and whole, and stays as it was.
        const std::vector<backup::BackupFile> listed = backup::ListBackups(folder);
        for (const backup::BackupFile& f : listed)
            if (!older.contains(f.path)) older.insert(f.path, {});  // made as the kill came
        QCOMPARE(int(listed.size()), older.size());
        for (auto it = older.begin(); it != older.end(); ++it) {
            const QByteArray now = Hash(it.key());
            if (it.value().isEmpty()) {
                QCOMPARE(test::OtherConnection(it.key()).IntegrityCheck(), QString("ok"));
                QCOMPARE(test::OtherConnection(it.key()).Count(), 20000);
                it.value() = now;
            }
            QVERIFY2(now == it.value(), qPrintable(it.key()));
        }
        if (!test::Leftovers(folder).isEmpty()) ++cut;
        StartAgain(file.Path(), folder);
        QCOMPARE(test::Leftovers(folder), QStringList());
        if (older.size() > 40) {  // room
            for (auto it = older.begin(); it != older.end(); ++it) QFile::remove(it.key());
            older.clear();
        }
    }
    qInfo("%d kills, %d of them during a backup", Kills(), cut);
}

void BackupKillTest::killDuringRestoreLeavesOneWholeDictionary() {
    TIVOR_SKIP_FORK_UNDER_TSAN();
    test::DictionaryFile one(ManyWords("satu", 20000));
    test::DictionaryFile other(ManyWords("dua", 15000));
    const QString folder = backup::DefaultFolder(one.Path());
    backup::Made a, b;
    const QDateTime at = QDateTime::currentDateTime();
    QVERIFY(backup::MakeBackup(one.Path(), folder, at, at, &a).Ok());
    QVERIFY(backup::MakeBackup(other.Path(), folder, at.addSecs(1), at, &b).Ok());
    const QByteArray hashA = Hash(a.path), hashB = Hash(b.path);
    QRandomGenerator rng(37);
    int restores = 0;
    for (int round = 0; round < Kills(); ++round) {
        const QList<QByteArray> said =
            RunAndKill({"restore", one.Path(), a.path, b.path}, int(rng.bounded(1, 60)));
        QVERIFY2(said.isEmpty() || said.first().startsWith("R "), said.first().constData());
        restores += int(said.size());
        // Either of the two, whole; and the last restore reported is in place, or a later one.
        const QByteArray now = Hash(one.Path());
        QVERIFY(now == hashA || now == hashB);
        QCOMPARE(test::OtherConnection(one.Path()).IntegrityCheck(), QString("ok"));
        QCOMPARE(Hash(a.path), hashA);
        QCOMPARE(Hash(b.path), hashB);
        StartAgain(one.Path(), folder);
        QVERIFY(!QFileInfo::exists(backup::RestoreCopyPath(one.Path())));
    }
    qInfo("%d kills, %d restores between them", Kills(), restores);
}

QTEST_MAIN(BackupKillTest)
#include "tst_backup_kill.moc"
