// SPDX-License-Identifier: MIT
// Which dictionary file the program works on, and how the user's own copy is made.
#include "DictionaryLocation.h"
#include "Fixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <thread>
#include <vector>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace tivor;
using windowing::ChooseDictionary;
using windowing::DictionaryPlaces;

namespace {

// A file that cannot be opened reads as an empty array, so a comparison of two results proves a
// copy only while the file on one side is known to hold bytes.
QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A program folder with its bundled dictionary, a user's data folder and a record file.
struct Places {
    // Makes the program folder but not the data folder, so whatever a test later finds there came
    // from ChooseDictionary or the test itself.
    explicit Places(bool installed) {
        places.appFolder = root.filePath("program");
        places.dataFolder = root.filePath("home/.local/share/tivor");
        places.recordFile = root.filePath("home/.config/tivor/tivor.ini");
        QDir().mkpath(places.appFolder);
        QFile::copy(bundledFile.Path(), Bundled());
        // This file beside the program is all that sets an installed program apart from a build
        // tree here.
        if (installed) test::WriteFile(QDir(places.appFolder).filePath("Tivor.installed"), "x");
    }
    QString Bundled() const { return QDir(places.appFolder).filePath("Tivor.mdb"); }
    QString Own() const { return QDir(places.dataFolder).filePath("Tivor.mdb"); }
    // Hidden files are listed too, so that a leftover temporary file with a leading dot would also
    // show. A folder that does not exist gives an empty list.
    QStringList DataFiles() const {
        return QDir(places.dataFolder).entryList(QDir::Files | QDir::Hidden);
    }

    QTemporaryDir root;
    test::DictionaryFile bundledFile{{"apel", "apple"}, {"bulan", "moon"}};
    DictionaryPlaces places;
};

// Answers the missing-copy question and counts how often it was asked.
struct Answer {
    bool agree = false;
    int asked = 0;
    // The callback holds a pointer to this Answer, which must outlive it, and reads `agree` only
    // when called.
    windowing::AskForNewCopy Ask() {
        return [this](const QString&) {
            ++asked;
            return agree;
        };
    }
};

}  // namespace

class LocationTest : public QObject {
    Q_OBJECT
private slots:
    void buildTreeUsesTheFileBesideTheProgram();
    void installedUsesTheUsersOwnCopy();
    void ownCopyIsNeverReplaced();
    void missingCopyIsMadeAgainOnlyWhenTheUserAgrees_data();
    void missingCopyIsMadeAgainOnlyWhenTheUserAgrees();
    void firstStartsAtOnceMakeOneWholeCopy();
    void readOnlyProgramFolderUsesTheOwnCopy();
};

void LocationTest::buildTreeUsesTheFileBesideTheProgram() {
    Places p(false);
    Answer answer;
    QCOMPARE(ChooseDictionary(p.places, answer.Ask()), p.Bundled());
    QVERIFY(!QFile::exists(p.places.dataFolder));
    QCOMPARE(QDir(p.places.appFolder).entryList(QDir::Files | QDir::Hidden),
             QStringList({"Tivor.mdb"}));  // the write test left nothing behind
}

// Root included: an installed program's own dictionary is never the one worked on.
void LocationTest::installedUsesTheUsersOwnCopy() {
    Places p(true);
    Answer answer;
    QCOMPARE(ChooseDictionary(p.places, answer.Ask()), p.Own());
    QCOMPARE(Bytes(p.Own()), Bytes(p.Bundled()));
    QCOMPARE(p.DataFiles(), QStringList({"Tivor.mdb"}));  // nothing half-made left beside it
#ifdef Q_OS_UNIX  // Windows keeps it private by the folder's own ACL
    // Masks out all but the two bits for other users, so the test says nothing about the group's.
    QCOMPARE(QFile::permissions(p.Own()) & (QFile::ReadOther | QFile::WriteOther),
             QFile::Permissions());
#endif
    QCOMPARE(answer.asked, 0);
}

void LocationTest::ownCopyIsNeverReplaced() {
    Places p(true);
    Answer answer;
    ChooseDictionary(p.places, answer.Ask());
    // The temporary connection is destroyed at the end of this statement, before the bytes are
    // read below. The added word makes the copy differ from the bundled file, so putting that back
    // would be noticed.
    test::OtherConnection(p.Own()).Insert("kata saya", "my word");
    const QByteArray mine = Bytes(p.Own());
    QCOMPARE(ChooseDictionary(p.places, answer.Ask()), p.Own());
    QCOMPARE(Bytes(p.Own()), mine);
    QCOMPARE(answer.asked, 0);
}

void LocationTest::missingCopyIsMadeAgainOnlyWhenTheUserAgrees_data() {
    QTest::addColumn<bool>("agree");
    QTest::newRow("declined") << false;
    QTest::newRow("agreed") << true;
}

void LocationTest::missingCopyIsMadeAgainOnlyWhenTheUserAgrees() {
    QFETCH(bool, agree);
    Places p(true);
    Answer answer;
    answer.agree = agree;
    // The first call makes the copy without asking, so the single question counted below belongs
    // to the second call, after the removal.
    ChooseDictionary(p.places, answer.Ask());
    QVERIFY(QFile::remove(p.Own()));
    const QString chosen = ChooseDictionary(p.places, answer.Ask());
    QCOMPARE(answer.asked, 1);
    QCOMPARE(chosen, agree ? p.Own() : QString());
    QCOMPARE(QFile::exists(p.Own()), agree);
    if (agree) QCOMPARE(Bytes(p.Own()), Bytes(p.Bundled()));
}

void LocationTest::firstStartsAtOnceMakeOneWholeCopy() {
    Places p(true);
    // Sized before the threads start: each keeps a reference to its own element, which a growing
    // vector would move.
    std::vector<QString> chosen(8);
    std::vector<std::thread> starts;
    for (auto& path : chosen)
        starts.emplace_back([&p, &path] {
            // Refuses a new copy, so a start that took another's unfinished work for a missing
            // copy would not return the expected path.
            path = ChooseDictionary(p.places, [](const QString&) { return false; });
        });
    // All are joined before the first check, since a failed QCOMPARE returns at once and
    // destroying a joinable std::thread ends the program.
    for (auto& t : starts) t.join();
    for (const QString& path : chosen) QCOMPARE(path, p.Own());
    QCOMPARE(Bytes(p.Own()), Bytes(p.Bundled()));
    QCOMPARE(p.DataFiles(), QStringList({"Tivor.mdb"}));
    QCOMPARE(test::OtherConnection(p.Own()).IntegrityCheck(), QString("ok"));
}

void LocationTest::readOnlyProgramFolderUsesTheOwnCopy() {
#ifdef Q_OS_UNIX
    // Root could write to the folder despite its bits, and the program would then have no reason
    // to leave it.
    if (::geteuid() == 0) QSKIP("file permissions do not bind root");
#else
    QSKIP("folder permission bits mean nothing to Windows");
#endif
    Places p(false);
    // Without the write bit no file can be created in the folder, yet the bundled one can still be
    // reached and read for copying.
    QFile::setPermissions(p.places.appFolder, QFile::ReadOwner | QFile::ExeOwner);
    Answer answer;
    const QString chosen = ChooseDictionary(p.places, answer.Ask());
    // Given back before the checks, as a failing one returns early and the temporary folder could
    // not then be emptied.
    QFile::setPermissions(p.places.appFolder,
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(chosen, p.Own());
    QCOMPARE(Bytes(p.Own()), Bytes(p.Bundled()));
}

QTEST_GUILESS_MAIN(LocationTest)
#include "tst_location.moc"
