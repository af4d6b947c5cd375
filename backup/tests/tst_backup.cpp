// SPDX-License-Identifier: MIT
// Backups made by themselves: when each is due, what a failure leaves, what is kept over a
// year, and a restore that brings back what a mistake took.
#include "BackupCheck.h"
#include "BackupClock.h"
#include "BackupCopy.h"
#include "BackupFiles.h"
#include "Backups.h"
#include "Connection.h"
#include "DictionaryLocation.h"
#include "FileDialogs.h"
#include "Fixture.h"
#include "Gui.h"
#include "ReportList.h"
#include "frmMain.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include <sqlite3.h>

#include <map>
#include <set>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#include <unistd.h>
#include <csignal>
#endif
#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

using namespace tivor;

namespace {

// The clock the backups go by, set by the test.
class TestClock {
public:
    explicit TestClock(QDateTime start) : now_(std::move(start)) {
        backup::SetClock([this] { return Now(); });
    }
    ~TestClock() { backup::SetClock({}); }
    QDateTime Now() const {
        std::lock_guard<std::mutex> hold(lock_);
        return now_;
    }
    void Pass(qint64 secs) {
        std::lock_guard<std::mutex> hold(lock_);
        now_ = now_.addSecs(secs);
    }
    void Set(const QDateTime& at) {
        std::lock_guard<std::mutex> hold(lock_);
        now_ = at;
    }

private:
    mutable std::mutex lock_;
    QDateTime now_;
};

const QDateTime kStart(QDate(2026, 3, 1), QTime(9, 0));

#ifdef Q_OS_UNIX
// A folder that takes no new file, even from root (who ignores permission bits): on Linux
// marked immutable where the file system allows it, else made read-only. Put back at the end.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& folder) : folder_(folder) {
        QDir().mkpath(folder);
#ifdef Q_OS_LINUX
        if (::geteuid() == 0) {
            const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
            int flags = 0;
            if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
                flags |= FS_IMMUTABLE_FL;
                immutable_ = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
            }
            if (fd >= 0) ::close(fd);
        }
#endif
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    }
    ~ReadOnlyFolder() {
#ifdef Q_OS_LINUX
        if (immutable_) {
            const int fd = ::open(QFile::encodeName(folder_).constData(), O_RDONLY | O_DIRECTORY);
            int flags = 0;
            if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
                flags &= ~FS_IMMUTABLE_FL;
                (void)::ioctl(fd, FS_IOC_SETFLAGS, &flags);
            }
            if (fd >= 0) ::close(fd);
        }
#endif
        QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Whether the folder really refuses a new file here.
    bool Refuses() const {
        QFile probe(QDir(folder_).filePath("probe"));
        const bool made = probe.open(QIODevice::WriteOnly);
        if (made) probe.remove();
        return !made;
    }

private:
    QString folder_;
    bool immutable_ = false;
};

// Lets no file of this process grow past a size, as a full disk would.
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes) {
        ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        limit.rlim_cur = static_cast<rlim_t>(bytes);
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &old_); }

private:
    rlimit old_{};
};
#endif

QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::vector<test::Word> ManyWords(int n) {
    std::vector<test::Word> words;
    for (int i = 0; i < n; ++i)
        words.push_back(
            {QStringLiteral("kata%1").arg(i, 5, 10, QLatin1Char('0')),
             QStringLiteral("meaning of word number %1, long enough to fill pages").arg(i)});
    return words;
}

// frmMain on a file, active, its controls found by name.
struct MainWindow {
    explicit MainWindow(const QString& path) {
        window = std::make_unique<mainwindow::frmMain>();
        loaded = window->Load(path);
        window->show();
        window->activateWindow();
        active = QTest::qWaitForWindowActive(window.get());
        list = window->findChild<windowing::ReportList*>("lstView");
        word = window->findChild<QLineEdit*>("txtWord");
        meaning = window->findChild<QPlainTextEdit*>("txtMeaning");
        save = window->findChild<QToolButton*>("cmdSave");
        remove = window->findChild<QToolButton*>("cmdDelete");
        status = window->findChild<QLabel*>("StatusBar1Panel1");
    }
    QStringList Words() const { return test::Column(list, 1); }
    void Click(const QString& listed) {
        const int row = static_cast<int>(Words().indexOf(listed));
        QVERIFY2(row >= 0, qPrintable(listed));
        test::ClickRow(list, row);
    }
    void Close() { window.reset(); }

    std::unique_ptr<mainwindow::frmMain> window;
    bool loaded = false;
    bool active = false;
    windowing::ReportList* list;
    QLineEdit* word;
    QPlainTextEdit* meaning;
    QToolButton* save;
    QToolButton* remove;
    QLabel* status;
};

// One change made as a user makes it, on alpha, beta and delta; `n` makes each different.
void Act(MainWindow& w, const QString& action, int n, const QString& folder) {
    const QString tag = QString::number(n);
    if (action == "Save") {
        QTest::keyClicks(w.word, "cinta" + tag);
        QTest::keyClicks(w.meaning, "love");
        QTest::mouseClick(w.save, Qt::LeftButton);
    } else if (action == "Delete") {
        w.Click(n == 0 ? "beta" : "delta");
        QTest::mouseClick(w.remove, Qt::LeftButton);
    } else if (action == "Update Word") {
        w.Click(n == 0 ? "beta" : "delta");
        w.word->setText(w.word->text() + tag);
        w.window->findChild<QAction*>("mnuUpdateWord")->trigger();
    } else if (action == "Import") {
        const QString csv = QDir(folder).filePath("words" + tag + ".csv");
        test::WriteFile(csv, "Word,Meaning\r\ngamma" + tag.toUtf8() + ",g\r\n");
        windowing::SetFileChooser([&](bool save) { return save ? QString() : csv; });
        test::AlertWatcher yes(QMessageBox::YesToAll);
        w.window->findChild<QAction*>("mnuImport")->trigger();
        windowing::SetFileChooser({});
    }
}

void SetSetting(const QString& key, const QVariant& value) {
    QSettings settings(windowing::SettingsFile(), QSettings::IniFormat);
    settings.setValue(key, value);
    settings.sync();
}

}  // namespace

class BackupTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { store::SetLockWait(200); }
    void init() { test::StartWithNoSettings(); }
    void cleanupTestCase() { test::RemoveSettings(); }
    void backupIsMadeWhenDue_data();
    void backupIsMadeWhenDue();
    void backupIsAPlainWholeDictionary_data();
    void backupIsAPlainWholeDictionary();
    void failureLeavesEveryBackupWhole_data();
    void failureLeavesEveryBackupWhole();
    void failureStopsBackupsNeverASave();
    void settingsTurnThemOffOrMoveThem_data();
    void settingsTurnThemOffOrMoveThem();
    void restoreBringsBackADeletedWord();
    void pruningKeepsWhatTheRuleSaysOverAYear();
};

// A first change is backed up at once; later ones once 30 minutes have passed since the
// last backup (at the change, or by the clock while none comes), or when the window closes.
void BackupTest::backupIsMadeWhenDue_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("firstWait");   // minutes from a first Save to the action; -1: none
    QTest::addColumn<int>("secondWait");  // minutes after the action, before the window closes
    QTest::addColumn<int>("whileOpen");   // backups in the folder before it closes
    QTest::addColumn<int>("afterClose");  // and after
    for (const char* action : {"Save", "Delete", "Update Word", "Import"}) {
        const QString a = QString::fromLatin1(action);
        QTest::newRow(qPrintable(a + ", the first change")) << a << -1 << 0 << 1 << 1;
        QTest::newRow(qPrintable(a + " 10 minutes after a backup")) << a << 10 << 0 << 1 << 2;
        QTest::newRow(qPrintable(a + " 31 minutes after a backup")) << a << 31 << 0 << 2 << 2;
        QTest::newRow(qPrintable(a + " 10 minutes after, then 21 without changes"))
            << a << 10 << 21 << 2 << 2;
    }
}

void BackupTest::backupIsMadeWhenDue() {
    QFETCH(QString, action);
    QFETCH(int, firstWait);
    QFETCH(int, secondWait);
    QFETCH(int, whileOpen);
    QFETCH(int, afterClose);
    test::DictionaryFile file({{"alpha", "a"}, {"beta", "b"}, {"delta", "d"}});
    const QString folder = backup::DefaultFolder(file.Path());
    TestClock clock(kStart);
    {
        MainWindow w(file.Path());
        QVERIFY(w.loaded && w.active);
        if (firstWait >= 0) {
            Act(w, "Save", 0, file.Folder());
            QTRY_COMPARE(test::BackupContents(folder).size(), 1);
            clock.Pass(firstWait * 60);
        }
        Act(w, action, 1, file.Folder());
        clock.Pass(secondWait * 60);
        QTRY_COMPARE(test::BackupContents(folder).size(), whileOpen);
        QTest::qWait(1200);  // a tick of the clock: nothing more is due
        QCOMPARE(test::BackupContents(folder).size(), whileOpen);
        // The newest holds the file as it is when all changes were backed up.
        if (whileOpen == afterClose)
            QCOMPARE(test::BackupContents(folder).first(), test::WordsOf(file.Path()));
        w.Close();
    }
    const QStringList backups = test::BackupContents(folder);
    QCOMPARE(backups.size(), afterClose);
    QCOMPARE(backups.first(), test::WordsOf(file.Path()));
    QCOMPARE(test::Leftovers(folder), QStringList());
}

// Whatever journal the dictionary keeps, its backup is one file that opens as it is.
void BackupTest::backupIsAPlainWholeDictionary_data() {
    QTest::addColumn<QByteArray>("journal");
    QTest::newRow("rollback journal") << QByteArray("delete");
    QTest::newRow("WAL") << QByteArray("wal");
}

void BackupTest::backupIsAPlainWholeDictionary() {
    QFETCH(QByteArray, journal);
    test::DictionaryFile file({{"alpha", "a"}, {"beta", "b"}});
    test::OtherConnection(file.Path()).Exec(("PRAGMA journal_mode = " + journal).constData());
    const QString folder = backup::DefaultFolder(file.Path());
    backup::Made made;
    QVERIFY(backup::MakeBackup(file.Path(), folder, kStart, kStart, &made).Ok());
    QCOMPARE(made.words, 2);
    QCOMPARE(test::BackupContents(folder), QStringList({"alpha,beta"}));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
             QStringList({"Tivor 2026-03-01 090000.mdb"}));
    test::OtherConnection copy(made.path);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(copy.Handle(), "PRAGMA journal_mode", -1, &stmt, nullptr);
    QCOMPARE(sqlite3_step(stmt), SQLITE_ROW);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))), "delete");
    sqlite3_finalize(stmt);
}

// A backup that cannot be made says why in the system's words, leaves nothing half-written,
// and leaves the dictionary and the backups made before as they were.
void BackupTest::failureLeavesEveryBackupWhole_data() {
    QTest::addColumn<QString>("fault");
    QTest::newRow("full disk") << "full disk";
    QTest::newRow("read-only folder") << "read-only folder";
}

void BackupTest::failureLeavesEveryBackupWhole() {
#ifndef Q_OS_UNIX
    QSKIP("stands POSIX limits and permissions in for a full disk and a read-only folder");
#else
    QFETCH(QString, fault);
    test::DictionaryFile file(ManyWords(2000));
    const QString folder = backup::DefaultFolder(file.Path());
    backup::Made first;
    QVERIFY(backup::MakeBackup(file.Path(), folder, kStart, kStart, &first).Ok());
    QCOMPARE(first.words, 2000);
    const QByteArray dictionary = Bytes(file.Path());
    const QByteArray older = Bytes(first.path);
    backup::Made second;
    backup::Done done;
    if (fault == "full disk") {
        FileSizeLimit limit(dictionary.size() / 2);
        done = backup::MakeBackup(file.Path(), folder, kStart.addSecs(3600), kStart, &second);
    } else {
        ReadOnlyFolder readOnly(folder);
        if (!readOnly.Refuses()) QSKIP("this file system lets the folder take files");
        done = backup::MakeBackup(file.Path(), folder, kStart.addSecs(3600), kStart, &second);
    }
    QVERIFY(!done.Ok());
    qInfo("%s: %s", qPrintable(fault), qPrintable(done.error));
    QCOMPARE(test::Leftovers(folder), QStringList());
    QCOMPARE(backup::ListBackups(folder).size(), std::size_t(1));
    QCOMPARE(Bytes(first.path), older);
    QCOMPARE(Bytes(file.Path()), dictionary);
#endif
}

void BackupTest::failureStopsBackupsNeverASave() {
#ifndef Q_OS_UNIX
    QSKIP("stands POSIX permissions in for a read-only folder");
#else
    test::DictionaryFile file({{"alpha", "a"}, {"beta", "b"}, {"delta", "d"}});
    const QString folder = backup::DefaultFolder(file.Path());
    TestClock clock(kStart);
    ReadOnlyFolder readOnly(folder);
    if (!readOnly.Refuses()) QSKIP("this file system lets the folder take files");
    MainWindow w(file.Path());
    QVERIFY(w.loaded && w.active);
    test::AlertWatcher alerts;
    Act(w, "Save", 1, file.Folder());
    QTRY_VERIFY(w.status->text().contains(" \u2013 Backups stopped: "));
    QVERIFY2(!w.status->text().endsWith("Backups stopped: "), qPrintable(w.status->text()));
    // Said, and kept in sight while the user goes on; the Saves go through.
    clock.Pass(31 * 60);
    Act(w, "Save", 2, file.Folder());
    QVERIFY(w.Words().contains("cinta2"));
    QVERIFY(w.status->text().startsWith("5 words \u2013 Backups stopped: "));
    QCOMPARE(alerts.Texts(), QStringList());
    QCOMPARE(test::OtherConnection(file.Path()).Count(), 5);
    w.Close();
    QCOMPARE(test::BackupContents(folder), QStringList());
#endif
}

void BackupTest::settingsTurnThemOffOrMoveThem_data() {
    QTest::addColumn<QVariant>("on");
    QTest::addColumn<QString>("named");  // backups/folder; empty: not set
    QTest::addColumn<QString>("where");  // where they go, under the dictionary's folder
    QTest::addColumn<int>("made");
    QTest::newRow("neither") << QVariant() << QString() << "backups" << 1;
    QTest::newRow("off") << QVariant(false) << QString() << "backups" << 0;
    QTest::newRow("on, moved by name") << QVariant(true) << "kept"
                                       << "kept" << 1;
    QTest::newRow("moved by path") << QVariant() << "<abs>/elsewhere/b"
                                   << "elsewhere/b" << 1;
}

void BackupTest::settingsTurnThemOffOrMoveThem() {
    QFETCH(QVariant, on);
    QFETCH(QString, named);
    QFETCH(QString, where);
    QFETCH(int, made);
    test::DictionaryFile file({{"alpha", "a"}, {"beta", "b"}, {"delta", "d"}});
    if (on.isValid()) SetSetting("backups/on", on);
    if (!named.isEmpty()) SetSetting("backups/folder", named.replace("<abs>", file.Folder()));
    TestClock clock(kStart);
    {
        MainWindow w(file.Path());
        QVERIFY(w.loaded);
        Act(w, "Save", 1, file.Folder());
    }
    const QString folder = QDir(file.Folder()).filePath(where);
    QCOMPARE(test::BackupContents(folder).size(), made);
    if (where != "backups") QVERIFY(!QFileInfo::exists(backup::DefaultFolder(file.Path())));
}

// A word deleted by mistake comes back from the backup made before; the dictionary as it
// was is backed up first, listed first, so the restore itself can be taken back.
void BackupTest::restoreBringsBackADeletedWord() {
    test::DictionaryFile file({{"alpha", "a"}, {"beta", "b"}, {"delta", "d"}});
    const QString folder = backup::DefaultFolder(file.Path());
    TestClock clock(kStart);
    MainWindow w(file.Path());
    QVERIFY(w.loaded && w.active);
    Act(w, "Save", 1, file.Folder());  // backed up: alpha, beta, cinta1, delta
    QTRY_COMPARE(test::BackupContents(folder).size(), 1);
    clock.Pass(3600);
    Act(w, "Delete", 0, file.Folder());  // beta goes, and the backup of it
    QTRY_COMPARE(test::BackupContents(folder).size(), 2);
    clock.Pass(60);
    Act(w, "Save", 2, file.Folder());
    QCOMPARE(w.Words(), QStringList({"alpha", "cinta1", "cinta2", "delta"}));
    clock.Pass(60);

    // The user opens the list, goes down to the oldest and presses Enter.
    QStringList listed;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        auto* list = dialog->findChild<QListWidget*>("lstBackups");
        QTRY_VERIFY(list->item(1)->text().contains("changed") ||
                    list->item(1)->text().contains("more"));
        for (int i = 0; i < list->count(); ++i) listed << list->item(i)->text();
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
    });
    test::AlertWatcher alerts;
    w.window->findChild<QAction*>("mnuRestore")->trigger();
    QCOMPARE(listed, QStringList({"2026-03-01 10:00:00 \u2013 3 words, 1 word fewer",
                                  "2026-03-01 09:00:00 \u2013 4 words, 1 word changed"}));
    QCOMPARE(alerts.Texts(), QStringList());
    QCOMPARE(w.Words(), QStringList({"alpha", "beta", "cinta1", "delta"}));
    QCOMPARE(test::WordsOf(file.Path()), "alpha,beta,cinta1,delta");
    QCOMPARE(w.status->text(),
             "4 words \u2013 restored the backup of 2026-03-01 09:00:00; the "
             "words as they were are in the backup of 2026-03-01 10:02:00");
    QCOMPARE(test::BackupContents(folder),
             QStringList(
                 {"alpha,cinta1,cinta2,delta", "alpha,cinta1,delta", "alpha,beta,cinta1,delta"}));
    QVERIFY(!QFileInfo::exists(backup::RestoreCopyPath(file.Path())));
    // The restored file is ours: the next Save goes into it, with no word of another file.
    Act(w, "Save", 3, file.Folder());
    QCOMPARE(alerts.Texts(), QStringList());
    QCOMPARE(test::WordsOf(file.Path()), "alpha,beta,cinta1,cinta3,delta");
}

// A year of runs, one or two most days, each making backups every half hour it works: the
// folder keeps every one of the last run, the last of each of the last 10 runs, the newest
// of each of the last 30 days and of each of the last 12 months, and nothing else.
void BackupTest::pruningKeepsWhatTheRuleSaysOverAYear() {
    test::DictionaryFile file({{"alpha", "a"}});
    const QString folder = backup::DefaultFolder(file.Path());
    TestClock clock(kStart);
    std::vector<QDateTime> runLast;  // the last backup of each run
    std::vector<QDateTime> made;     // every backup made
    std::vector<QDateTime> lastRun;  // those of the last run
    std::uint32_t seed = 7;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % unsigned(n));
    };
    for (int day = 0; day < 365; ++day) {
        const QDate date = kStart.date().addDays(day);
        const int runs = next(4) == 0 ? 0 : 1 + next(2);  // some days none, some two
        for (int r = 0; r < runs; ++r) {
            clock.Set(QDateTime(date, QTime(8 + r * 8, next(60))));
            backup::Backups b(file.Path(), folder, true);
            lastRun.clear();
            const int halfHours = 1 + next(4);
            for (int h = 0; h < halfHours; ++h) {
                made.push_back(backup::Now());
                lastRun.push_back(made.back());
                b.Changed();
                QDeadlineTimer deadline(10000);
                while (b.Finished() < std::uint64_t(h + 1) && !deadline.hasExpired())
                    QThread::msleep(1);
                QCOMPARE(b.Finished(), std::uint64_t(h + 1));
                clock.Pass(31 * 60);
            }
            runLast.push_back(made.back());
            b.Closing();
        }
    }
    std::set<QDateTime> want(lastRun.begin(), lastRun.end());
    for (std::size_t i = runLast.size() > 10 ? runLast.size() - 10 : 0; i < runLast.size(); ++i)
        want.insert(runLast[i]);
    std::map<QDate, QDateTime> byDay;
    std::map<int, QDateTime> byMonth;
    for (const QDateTime& at : made) {
        byDay[at.date()] = std::max(byDay[at.date()], at);
        const int month = at.date().year() * 12 + at.date().month();
        byMonth[month] = std::max(byMonth[month], at);
    }
    const QDate today = clock.Now().date();
    for (const auto& [dayDate, at] : byDay)
        if (dayDate.daysTo(today) < 30) want.insert(at);
    const int thisMonth = today.year() * 12 + today.month();
    for (const auto& [month, at] : byMonth)
        if (thisMonth - month < 12) want.insert(at);
    std::set<QDateTime> have;
    for (const backup::BackupFile& f : backup::ListBackups(folder)) have.insert(f.at);
    QCOMPARE(have, want);
    QVERIFY(have.size() <= 10 + 30 + 12);
    qInfo("%zu backups made in a year, %zu kept", made.size(), have.size());
}

QTEST_MAIN(BackupTest)
#include "tst_backup.moc"
