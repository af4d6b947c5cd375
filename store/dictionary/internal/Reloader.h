// SPDX-License-Identifier: MIT
#pragma once

#include "DbError.h"
#include "WordIndex.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

struct sqlite3;

namespace tivor::store {

// Reads every word of the file again, when asked, on a thread of its own and a connection
// opened for each read, and hands over the words it read as a new index that nobody else
// has seen; asked for meanings, every meaning too, folded in the index. It reads by ranges
// of the NOCASE index (and the meanings by stretches of Ids), each in a read transaction of
// its own, and in one transaction when the file changed in between. It works on one core:
// the window's searches keep the others; except for a read asked for on all cores (the
// meanings a user has just asked to search), which reads on connections of its own at
// once, under one read transaction, on threads of its own. The window's thread never waits
// for it, except for the moment a pause takes to make it let go of its read lock.
class Reloader {
public:
    struct Read {
        std::uint64_t ticket = 0;                // the request it answers; 0: none landed
        std::shared_ptr<const WordIndex> words;  // null when the read failed
        DbError error;
        // It read the meanings alone (RequestMeanings): laid out for the Ids given, null (and
        // words null) when the read failed or did not have exactly those Ids.
        bool meaningsAlone = false;
        std::shared_ptr<WordIndex::LaidOut> meanings;
    };

    // landed is called on the reading thread each time a read has ended.
    Reloader(QString path, std::function<void()> landed);
    ~Reloader();
    Reloader(const Reloader&) = delete;
    Reloader& operator=(const Reloader&) = delete;

    // Asks for a read that begins after this call, sized like `like`; returns its ticket. A
    // read already going on is stopped for it, but not more than twice in a row: then it
    // ends and lands first, since under a stream of commits stopping each would let none land.
    // withMeanings: the index it hands over holds every meaning; allCores: it reads on all
    // cores at once, for a user who waits for it.
    std::uint64_t Request(const WordIndex* like, bool withMeanings = false, bool allCores = false);
    // Asks for a read of every meaning alone, on all cores, laid out for the rows of these
    // Ids (the words as the file holds them now, in their order).
    std::uint64_t RequestMeanings(std::vector<qint64> ids);
    // No read is wanted any more; one going on is abandoned, and none asked for so far lands.
    void Cancel();
    // The read that ended last, once; ticket 0 when none has since the last Take.
    Read Take();

    // While one lives the thread holds no lock on the file: a read going on is abandoned at
    // once and begun again afterwards. For our writes, which would otherwise wait for it.
    class Pause {
    public:
        explicit Pause(Reloader& r);
        ~Pause();
        Pause(const Pause&) = delete;
        Pause& operator=(const Pause&) = delete;

    private:
        Reloader& r_;
    };

    // The same as a Pause, for a hold that is not scoped: every Hold is matched by one Release,
    // from any thread.
    void Hold();
    void Release();
    // Ends the thread: no read begins or lands after it, and landed is called no more. The
    // object stays usable for holds still out, which then cost nothing.
    void Stop();

    // How many reads have ended (well or not) since the start: for tests.
    std::uint64_t Ended() const { return ended_; }

private:
    void Loop();
    // Every row's Id and word (and meaning, with `meanings`), by ranges (inTurns), on all
    // cores, or in one read transaction, which has ended when it returns; *changed when the
    // file changed between two ranges.
    DbError ReadRows(WordIndex::Builder* words, MeaningRead* meanings, bool inTurns, bool allCores,
                     bool* changed);
    DbError ReadOnAllCores(sqlite3* db, WordIndex::Builder* words, MeaningRead* meanings);
    // Every meaning alone, on all cores where the file can be read so, else on one connection.
    DbError ReadMeaningsAlone(MeaningRead* meanings);
    // A connection of its own for one read, its handlers set; null (and *e) when it cannot open.
    sqlite3* OpenForRead(DbError* e);
    static int OnProgress(void* self);
    static int OnBusy(void* self, int tries);

    const QString path_;                    // the file read, as the connection opened it
    const std::function<void()> onLanded_;  // told on the thread when a read has ended
    std::mutex mutex_;                      // guards every field below but the atomics
    std::condition_variable wake_;  // for the thread: a request, the end of a pause, stopping
    std::condition_variable idle_;  // for a pause: reading_ was cleared
    std::uint64_t lastTicket_ = 0;  // the ticket last handed out
    std::uint64_t wanted_ = 0;      // the newest ticket asked for and not yet begun (0: none)
    std::uint64_t dropBelow_ = 0;   // the lowest ticket whose read may still land (Cancel)
    int restarts_ = 0;              // reads newer requests stopped since one last landed
    std::size_t expectRows_ = 0;    // how many rows the words known hold (to size a read)
    qsizetype expectBytes_ = 0;     // and how many bytes
    bool withMeanings_ = false;     // the read asked for reads every meaning too
    // The rows' Ids the read asked for lays the meanings out for (null: it reads every word).
    std::shared_ptr<std::vector<qint64>> meaningsFor_;
    bool allCores_ = false;  // on every core: asked for until a read lands
    bool reading_ = false;   // the thread may hold a read lock on the file
    int pauses_ = 0;         // how many writes of ours need the file without it
    bool stopping_ = false;  // the owner is going
    Read landed_;            // the last read that ended, until Take
    // Mirrors "a pause, a cancel or the end stands" for SQLite's handlers, which must not
    // take the mutex.
    std::atomic<bool> abandon_{false};
    std::atomic<std::uint64_t> ended_{0};  // how many reads have ended
    std::thread thread_;
};

}  // namespace tivor::store
