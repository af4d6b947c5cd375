// SPDX-License-Identifier: MIT
// Killed at any moment, the dictionary keeps every saved word and nothing half-written.
#include "CrashWords.h"
#include "Fixture.h"
#include "frmMain.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>
#include "ReportList.h"

#include <sqlite3.h>

#include <csignal>

using namespace tivor;

namespace {

// Every row as word -> meaning; fails on a row that is not a whole driver word.
QHash<QString, QString> Contents(const QString& path) {
    test::OtherConnection db(path);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db.Handle(), "SELECT Istilah, IstilahDesc FROM EngToMalay", -1, &stmt,
                       nullptr);
    QHash<QString, QString> rows;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        rows.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))),
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1))));
    sqlite3_finalize(stmt);
    return rows;
}

}  // namespace

class CrashTest : public QObject {
    Q_OBJECT
private slots:
    void killedAtAnyMomentLosesNothing();
};

void CrashTest::killedAtAnyMomentLosesNothing() {
    const int kills = qEnvironmentVariableIntValue("TIVOR_KILLS") > 0
                          ? qEnvironmentVariableIntValue("TIVOR_KILLS")
                          : 200;
    test::DictionaryFile file({{"apel", "apple"}});
    const QString driver = QCoreApplication::applicationDirPath() + "/tivor-crash-driver";
    QRandomGenerator rng(42);
    QSet<long> saved;    // every word whose Save had returned, less those deleted
    QSet<long> deleted;  // every word whose Delete had returned
    int killedMidWrite = 0;
    for (int round = 0; round < kills; ++round) {
        QProcess p;
        p.start(driver, {file.Path(), QString::number(round * 1000000L)});
        QVERIFY(p.waitForStarted());
        QVERIFY(p.waitForReadyRead(5000));  // "ready"
        QTest::qSleep(rng.bounded(1, 40));
        ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
        QVERIFY(p.waitForFinished(5000));
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);
        const QByteArray err = p.readAllStandardError();
        QVERIFY2(err.isEmpty(), err.constData());
        long leaving = -1;  // a delete under way when the kill came: either outcome is right
        for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
            if (line.startsWith("S ")) saved.insert(line.mid(2).toLong());
            if (line.startsWith("X ")) leaving = line.mid(2).toLong();
            if (line.startsWith("D ")) {
                saved.remove(line.mid(2).toLong());
                deleted.insert(line.mid(2).toLong());
                leaving = -1;
            }
        }
        QCOMPARE(test::OtherConnection(file.Path()).IntegrityCheck(), QString("ok"));
        const QHash<QString, QString> rows = Contents(file.Path());
        if (leaving >= 0 && !rows.contains(test::CrashWord(leaving))) {
            saved.remove(leaving);
            deleted.insert(leaving);
        }
        for (long n : std::as_const(saved))
            QVERIFY2(rows.contains(test::CrashWord(n)), qPrintable(test::CrashWord(n)));
        for (long n : std::as_const(deleted)) QVERIFY(!rows.contains(test::CrashWord(n)));
        QList<long> unreported;
        for (auto it = rows.begin(); it != rows.end(); ++it) {
            if (it.key() == "apel") continue;
            const long n = it.key().mid(1).toLong();
            QCOMPARE(it.value(), test::CrashMeaning(n));  // whole, never half-written
            if (!saved.contains(n) && n != leaving) unreported << n;
        }
        // A save that was killed before it was reported may be there: this round's last one.
        QVERIFY(unreported.size() <= 1);
        for (long n : unreported) {
            QVERIFY(n / 1000000L == round);
            saved.insert(n);
        }
        if (rows.size() != saved.size() + 1 || leaving >= 0) ++killedMidWrite;
    }
    qInfo("%d kills, %lld words saved, %lld deleted, %d kills between a write and its report",
          kills, static_cast<long long>(saved.size()), static_cast<long long>(deleted.size()),
          killedMidWrite);
    // The program starts on the file and lists every word.
    mainwindow::frmMain window;
    QVERIFY(window.Load(file.Path()));
    QCOMPARE(window.findChild<tivor::windowing::ReportList*>("lstView")->model()->rowCount(),
             test::OtherConnection(file.Path()).Count());
}

QTEST_MAIN(CrashTest)
#include "tst_crash.moc"
