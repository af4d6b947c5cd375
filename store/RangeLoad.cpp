// SPDX-License-Identifier: MIT
#include "RangeLoad.h"

#include "Connection.h"
#include "CorePool.h"

#include <sqlite3.h>

#include <atomic>
#include <iterator>

namespace tivor::store {

namespace {

std::atomic<qint64> gMinRows{50000};

// Bounds between ranges, ascending under NOCASE: the text before "0", digits, upper-case
// letters (which NOCASE puts among the lower-case ones) and so on. Words of one script share
// their first bytes, so the ranges above ASCII follow the lead bytes of UTF-8: Latin
// letters with accents, Greek and Cyrillic, kana, the common CJK blocks.
const char* const kBounds[] = {
    "",         "0",    "[",    "\\",   "a",    "b",    "c",    "d",    "e",    "f",
    "g",        "h",    "i",    "j",    "k",    "l",    "m",    "n",    "o",    "p",
    "q",        "r",    "s",    "sch",  "t",    "u",    "v",    "w",    "x",    "y",
    "z",        "{",    "\x80", "\xC4", "\xC6", "\xCE", "\xD0", "\xE0", "\xE3", "\xE3\x82",
    "\xE3\x83", "\xE4", "\xE5", "\xE6", "\xE7", "\xE8", "\xE9", "\xEA"};
constexpr int kBoundCount = int(std::size(kBounds));

// Range 0 is the NULL words, 1 what sorts below any text, 2 .. kBoundCount+1 the text from
// one bound up to the next; the last one runs to the end, blobs included. Together they are
// the load statement's rows in its order.
constexpr int kRanges = kBoundCount + 2;

// The rows of a range, folded by the core that read them.
using Rows = WordIndex::FoldedRows;

// How many stretches of Ids the meanings are read in: several for each core, so that the
// cores finish together however the meanings' lengths fall.
constexpr int kMeaningStretches = 64;

// One value from a one-row statement; false on any error.
bool Scalar(sqlite3* db, const char* sql, QByteArray* value) {
    Statement s;
    DbError e = s.Prepare(db, sql);
    if (e || !s.Step(&e)) return false;
    *value = s.Bytes(0).toByteArray();
    s.Reset();
    return true;
}

// The statement for every kind of range, on a read-only connection of a worker's own, or
// on one the caller opened.
class RangeReader {
public:
    bool Open(const QString& path, const std::atomic<bool>* abandon) {
        if (sqlite3_open_v2(path.toUtf8().constData(), &db_,
                            SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
            return false;
        owned_ = true;
        sqlite3_busy_timeout(db_, 0);  // the main connection's lock keeps writers off
        // Each page is read once: a cache of a few pages is enough, and a cache of the
        // usual size for every core held as much as the words read.
        (void)Exec(db_, "PRAGMA cache_size = 16");
        if (abandon)
            sqlite3_progress_handler(db_, 1000, &RangeReader::OnProgress,
                                     const_cast<std::atomic<bool>*>(abandon));
        return !Use(db_);
    }
    DbError Use(sqlite3* db) {
        db_ = db;
#define TIVOR_SELECT "SELECT Id, Istilah FROM EngToMalay WHERE "
#define TIVOR_ORDER " ORDER BY Istilah COLLATE NOCASE, Id"
        DbError e = nulls_.Prepare(db_, TIVOR_SELECT "Istilah IS NULL ORDER BY Id");
        if (!e) e = below_.Prepare(db_, TIVOR_SELECT "Istilah < '' COLLATE NOCASE" TIVOR_ORDER);
        if (!e)
            e = between_.Prepare(db_, TIVOR_SELECT
                                 "Istilah >= ?1 COLLATE NOCASE AND "
                                 "Istilah < ?2 COLLATE NOCASE" TIVOR_ORDER);
        if (!e) e = from_.Prepare(db_, TIVOR_SELECT "Istilah >= ?1 COLLATE NOCASE" TIVOR_ORDER);
#undef TIVOR_SELECT
#undef TIVOR_ORDER
        return e;
    }
    // close_v2 waits for the member statements, which are finalized after this body.
    ~RangeReader() {
        if (owned_) sqlite3_close_v2(db_);
    }
    sqlite3* Db() const { return db_; }

    DbError Read(int range, Rows* rows) {
        Statement* s = range == 0 ? &nulls_ : range == 1 ? &below_ : nullptr;
        if (!s) {
            const int bound = range - 2;
            s = bound + 1 < kBoundCount ? &between_ : &from_;
            if (DbError e = s->Bind(1, QByteArrayView(kBounds[bound]))) return e;
            if (s == &between_)
                if (DbError e = s->Bind(2, QByteArrayView(kBounds[bound + 1]))) return e;
        }
        ResetOnExit reset(*s);
        DbError e;
        while (s->Step(&e)) rows->Add(s->Int64(0), s->Bytes(1));
        return e;
    }

private:
    static int OnProgress(void* abandon) {
        return static_cast<std::atomic<bool>*>(abandon)->load() ? 1 : 0;
    }

    sqlite3* db_ = nullptr;
    bool owned_ = false;
    Statement nulls_, below_, between_, from_;
};

// The stretches of Ids the meanings are read in: the Ids from lowest to highest cut into
// equal spans (Ids may be negative, and span the whole range of 64 bits).
class IdStretches {
public:
    bool Read(sqlite3* db) {
        Statement bounds;
        DbError e = bounds.Prepare(db, "SELECT min(Id), max(Id) FROM EngToMalay");
        if (e || !bounds.Step(&e)) return false;
        empty_ = bounds.IsNull(0);
        low_ = bounds.Int64(0);
        high_ = bounds.Int64(1);
        return true;
    }
    int Count() const { return empty_ ? 0 : kMeaningStretches; }
    qint64 Lowest(int k) const {
        const std::uint64_t span = std::uint64_t(high_) - std::uint64_t(low_);
        return qint64(std::uint64_t(low_) + span / kMeaningStretches * std::uint64_t(k));
    }
    bool Last(int k) const { return k + 1 == kMeaningStretches; }

private:
    bool empty_ = true;
    qint64 low_ = 0, high_ = 0;
};

// The statements that read the meanings of a stretch of Ids.
class MeaningReader {
public:
    DbError Use(sqlite3* db) {
        DbError e = between_.Prepare(
            db, "SELECT Id, IstilahDesc FROM EngToMalay WHERE Id >= ?1 AND Id < ?2 ORDER BY Id");
        if (!e)
            e = from_.Prepare(db,
                              "SELECT Id, IstilahDesc FROM EngToMalay WHERE Id >= ?1 ORDER BY Id");
        return e;
    }
    DbError Read(const IdStretches& stretches, int k, MeaningRows* rows) {
        Statement* s = stretches.Last(k) ? &from_ : &between_;
        if (DbError e = s->Bind(1, stretches.Lowest(k))) return e;
        if (s == &between_)
            if (DbError e = s->Bind(2, stretches.Lowest(k + 1))) return e;
        ResetOnExit reset(*s);
        DbError e;
        while (s->Step(&e)) rows->Add(s->Int64(0), s->Bytes(1));
        return e;
    }

private:
    Statement between_, from_;
};

}  // namespace

bool CanReadInRanges(sqlite3* db) {
    QByteArray value;
    if (!Scalar(db,
                "SELECT count(*) FROM pragma_index_list('EngToMalay') l, "
                "pragma_index_xinfo(l.name) x WHERE l.partial = 0 AND x.seqno = 0 AND "
                "x.cid = 1 AND x.coll = 'NOCASE' COLLATE NOCASE",
                &value) ||
        value.toInt() == 0)
        return false;
    // A column of numeric affinity would compare the bounds ("0", "[") as numbers, and a
    // number would fall in two ranges. TEXT and BLOB affinity compare them as text.
    if (!Scalar(db,
                "SELECT upper(type) FROM pragma_table_info('EngToMalay') "
                "WHERE name = 'Istilah' COLLATE NOCASE",
                &value))
        return false;
    if (value.contains("INT")) return false;
    return value.contains("CHAR") || value.contains("CLOB") || value.contains("TEXT") ||
           value.contains("BLOB") || value.isEmpty();
}

namespace {

// Reads every range on the pool's cores, and with `meanings` every stretch of Ids, the
// larger meanings first; false when any of them could not be read.
bool ReadRanges(const QString& path, std::vector<Rows>* ranges, const IdStretches& stretches,
                std::vector<MeaningRows>* meanings, const std::atomic<bool>* abandon) {
    ranges->assign(kRanges, Rows());
    const int stretchCount = meanings ? stretches.Count() : 0;
    if (meanings) meanings->assign(std::size_t(stretchCount), MeaningRows());
    const int tasks = stretchCount + kRanges;
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    const std::size_t readers = std::min<std::size_t>(CorePool::Instance().Cores(), tasks);
    CorePool::Instance().Run(readers, [&](std::size_t) {
        RangeReader reader;
        MeaningReader meaningReader;
        if (!reader.Open(path, abandon) || (meanings && meaningReader.Use(reader.Db()))) {
            failed = true;
            return;
        }
        for (int task = next++; task < tasks && !failed; task = next++) {
            const DbError e =
                task < stretchCount
                    ? meaningReader.Read(stretches, task, &(*meanings)[std::size_t(task)])
                    : reader.Read(task - stretchCount,
                                  &(*ranges)[std::size_t(task - stretchCount)]);
            if (e) failed = true;
        }
    });
    return !failed;
}

}  // namespace

void SetRangeLoadMinRows(qint64 rows) { gMinRows = rows; }

bool LoadInRanges(sqlite3* main, const QString& path, const std::function<DbError()>& readVersion,
                  WordIndex::Builder* words, MeaningRead* meanings,
                  const std::atomic<bool>* abandon) {
    if (CorePool::Instance().Cores() < 2 || !sqlite3_get_autocommit(main)) return false;
    QByteArray value;
    if (!Scalar(main, "SELECT max(Id) FROM EngToMalay", &value) || value.toLongLong() < gMinRows)
        return false;
    if (!CanReadInRanges(main)) return false;
    // The first read in the transaction takes the shared lock, held until it ends.
    if (Exec(main, "BEGIN")) return false;
    std::vector<Rows> ranges;
    std::vector<MeaningRows> stretches;
    IdStretches ids;
    const bool read = Scalar(main, "SELECT count(*) FROM sqlite_schema", &value) &&
                      Scalar(main, "PRAGMA journal_mode", &value) &&
                      value.compare("wal", Qt::CaseInsensitive) != 0 && !readVersion() &&
                      (!meanings || ids.Read(main)) &&
                      ReadRanges(path, &ranges, ids, meanings ? &stretches : nullptr, abandon);
    if (Exec(main, "COMMIT")) (void)Exec(main, "ROLLBACK");
    if (!read) return false;
    words->AddFolded(ranges);
    if (meanings)
        for (MeaningRows& rows : stretches) meanings->Take(std::move(rows));
    return true;
}

DbError ReadRangesInTurn(sqlite3* db, WordIndex::Builder* words, bool* changed,
                         MeaningRead* meanings) {
    *changed = false;
    RangeReader reader;
    MeaningReader meaningReader;
    IdStretches ids;
    Statement version;
    DbError e = reader.Use(db);
    if (!e && meanings) e = meaningReader.Use(db);
    if (!e) e = version.Prepare(db, "PRAGMA data_version");
    qint64 first = 0;
    std::vector<Rows> ranges;
    // The word ranges, then the stretches of meanings, each in a transaction of its own;
    // the Ids' bounds are read with the first range, so that they belong to its state.
    const int stretchTasks = meanings ? kMeaningStretches : 0;
    for (int task = 0; !e && !*changed && task < kRanges + stretchTasks; ++task) {
        e = Exec(db, "BEGIN");
        if (!e && version.Step(&e)) {
            if (task == 0) first = version.Int64(0);
            *changed = version.Int64(0) != first;
        }
        version.Reset();
        if (!e && !*changed && task == 0 && meanings && !ids.Read(db)) e = LastError(db);
        if (!e && !*changed) {
            if (task < kRanges) {
                ranges.emplace_back();
                e = reader.Read(task, &ranges.back());
            } else if (task - kRanges < ids.Count()) {
                MeaningRows rows;
                e = meaningReader.Read(ids, task - kRanges, &rows);
                if (!e) meanings->Take(std::move(rows));
            }
        }
        if (!sqlite3_get_autocommit(db)) (void)Exec(db, "ROLLBACK");  // read only
    }
    if (!e && !*changed) words->AddFolded(ranges);
    return e;
}

DbError ReadMeanings(sqlite3* db, MeaningRead* meanings) {
    Statement all;
    DbError e = all.Prepare(db, "SELECT Id, IstilahDesc FROM EngToMalay ORDER BY Id");
    MeaningRows rows;
    {
        ResetOnExit reset(all);
        while (!e && all.Step(&e)) rows.Add(all.Int64(0), all.Bytes(1));
    }
    if (!e) meanings->Take(std::move(rows));
    return e;
}

}  // namespace tivor::store
