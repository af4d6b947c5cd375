// SPDX-License-Identifier: MIT
#include "RangeLoad.h"

#include "Connection.h"
#include "CorePool.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <memory>
#include <vector>

namespace tivor::store {

namespace {

std::atomic<qint64> gMinRows{50000};

// Bounds between ranges, ascending under NOCASE: the text before "0", digits, upper-case
// letters (which NOCASE puts among the lower-case ones) and so on. Words of one script share
// their first bytes, so the ranges above ASCII follow the lead bytes of UTF-8: Latin
// letters with accents, Greek and Cyrillic, kana, the common CJK blocks. A read on one
// connection uses them; a read on several samples its own.
const char* const kFixedBounds[] = {
    "",         "0",    "[",    "\\",   "a",    "b",    "c",    "d",    "e",    "f",
    "g",        "h",    "i",    "j",    "k",    "l",    "m",    "n",    "o",    "p",
    "q",        "r",    "s",    "sch",  "t",    "u",    "v",    "w",    "x",    "y",
    "z",        "{",    "\x80", "\xC4", "\xC6", "\xCE", "\xD0", "\xE0", "\xE3", "\xE3\x82",
    "\xE3\x83", "\xE4", "\xE5", "\xE6", "\xE7", "\xE8", "\xE9", "\xEA"};

// SQLite's NOCASE comparison itself, as the index and the range statements compare: text
// with a NUL character compares as if it ended there, then by length.
int NoCaseCompare(QByteArrayView a, QByteArrayView b) {
    const int r = sqlite3_strnicmp(a.data(), b.data(), int(std::min(a.size(), b.size())));
    return r != 0 ? r : a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// The bounds between the ranges of text: ascending under NOCASE, no two equal, the first
// "". Range 0 is the NULL words, 1 what sorts below any text, 2 .. Count()+1 the text from
// one bound up to the next; the last one runs to the end, blobs included. Together they are
// the load statement's rows in its order, whatever the bounds.
class RangeBounds {
public:
    static RangeBounds Fixed() {
        RangeBounds b;
        for (const char* bound : kFixedBounds) b.bounds_.push_back(QByteArray(bound));
        return b;
    }
    // Bounds that cut the sampled words into about `ranges` stretches of as many rows, so
    // that however the words fall (a dictionary of one script, or thousands of entries that
    // begin alike) no range is much larger than the others.
    static RangeBounds FromSamples(std::vector<QByteArray> samples, int ranges) {
        std::sort(samples.begin(), samples.end(),
                  [](const QByteArray& a, const QByteArray& b) { return NoCaseCompare(a, b) < 0; });
        RangeBounds b;
        b.bounds_.push_back(QByteArray(""));
        const std::size_t n = samples.size();
        for (int k = 1; k < ranges && n > 0; ++k) {
            const QByteArray& bound = samples[n * std::size_t(k) / std::size_t(ranges)];
            if (NoCaseCompare(bound, b.bounds_.back()) > 0) b.bounds_.push_back(bound);
        }
        return b;
    }
    int Count() const { return int(bounds_.size()); }
    int Ranges() const { return Count() + 2; }
    QByteArrayView At(int k) const { return bounds_[std::size_t(k)]; }

private:
    std::vector<QByteArray> bounds_;
};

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
        // The word of the first row at or after an Id whose word is text.
        if (!e)
            e = sample_.Prepare(db_,
                                "SELECT Istilah FROM EngToMalay WHERE Id >= ?1 AND "
                                "typeof(Istilah) = 'text' ORDER BY Id LIMIT 1");
#undef TIVOR_SELECT
#undef TIVOR_ORDER
        return e;
    }
    // close_v2 waits for the member statements, which are finalized after this body.
    ~RangeReader() {
        if (owned_) sqlite3_close_v2(db_);
    }
    sqlite3* Db() const { return db_; }

    DbError Read(const RangeBounds& bounds, int range, Rows* rows) {
        Statement* s = range == 0 ? &nulls_ : range == 1 ? &below_ : nullptr;
        if (!s) {
            const int bound = range - 2;
            s = bound + 1 < bounds.Count() ? &between_ : &from_;
            if (DbError e = s->Bind(1, bounds.At(bound))) return e;
            if (s == &between_)
                if (DbError e = s->Bind(2, bounds.At(bound + 1))) return e;
        }
        // Filled here and moved to its place at the end: the ranges' rows lie side by side,
        // and cores adding to neighbours would keep taking each other's cache lines.
        Rows read;
        ResetOnExit reset(*s);
        DbError e;
        while (s->Step(&e)) read.Add(s->Int64(0), s->Bytes(1));
        *rows = std::move(read);
        return e;
    }
    // Adds the word at or after each Id to *words (none past the last Id).
    DbError Sample(const std::vector<qint64>& ids, std::vector<QByteArray>* words) {
        for (const qint64 id : ids) {
            if (DbError e = sample_.Bind(1, id)) return e;
            ResetOnExit reset(sample_);
            DbError e;
            if (sample_.Step(&e)) words->push_back(sample_.Bytes(0).toByteArray());
            if (e) return e;
        }
        return {};
    }

private:
    static int OnProgress(void* abandon) {
        return static_cast<std::atomic<bool>*>(abandon)->load() ? 1 : 0;
    }

    sqlite3* db_ = nullptr;
    bool owned_ = false;
    Statement nulls_, below_, between_, from_, sample_;
};

// The stretches of Ids the meanings are read in: the Ids from lowest to highest cut into
// equal spans (Ids may be negative, and span the whole range of 64 bits).
class IdStretches {
public:
    bool Read(sqlite3* db) {
        Statement bounds;
        // Each on its own, so that each is one step down the table: both in one query read
        // the whole table.
        DbError e = bounds.Prepare(
            db, "SELECT (SELECT min(Id) FROM EngToMalay), (SELECT max(Id) FROM EngToMalay)");
        if (e || !bounds.Step(&e)) return false;
        empty_ = bounds.IsNull(0);
        low_ = bounds.Int64(0);
        high_ = bounds.Int64(1);
        return true;
    }
    bool Empty() const { return empty_; }
    int Count() const { return empty_ ? 0 : kMeaningStretches; }
    qint64 Lowest(int k) const { return Spaced(k, kMeaningStretches); }
    // The k-th of `of` Ids spaced evenly from the lowest (k = 0) on.
    qint64 Spaced(int k, int of) const {
        const std::uint64_t span = std::uint64_t(high_) - std::uint64_t(low_);
        return qint64(std::uint64_t(low_) + span / std::uint64_t(of) * std::uint64_t(k));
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
        MeaningRows read;  // moved to its place at the end, as the words are
        ResetOnExit reset(*s);
        DbError e;
        while (s->Step(&e)) read.Add(s->Int64(0), s->Bytes(1));
        *rows = std::move(read);
        return e;
    }

private:
    Statement between_, from_;
};

}  // namespace

bool CanReadInRanges(sqlite3* db) {
    QByteArray value;
    // The bounds are UTF-8. A file of UTF-16 text would compare them converted, and the
    // conversion turns some of them (U+FFFF, a lone surrogate, bytes that are no UTF-8) into
    // the replacement character: out of order, so that two ranges could hold the same rows.
    if (!Scalar(db, "PRAGMA encoding", &value) || value != "UTF-8") return false;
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

// Words sampled by each reader, and ranges for each: several, so that the readers finish
// together. About sixteen samples a range keep the ranges within a quarter of one size.
constexpr int kSamplesPerReader = 64;
constexpr int kRangesPerReader = 4;

// A worker's connection with its statements.
struct Reader {
    RangeReader words;
    MeaningReader meanings;
};

// Opens a connection for each core, each sampling the words at its share of evenly spaced
// Ids; null when any of them could not.
std::vector<std::unique_ptr<Reader>> OpenReaders(const QString& path, const IdStretches& ids,
                                                 bool withMeanings,
                                                 std::vector<QByteArray>* samples,
                                                 const std::atomic<bool>* abandon) {
    const std::size_t count = CorePool::Instance().Cores();
    std::vector<std::unique_ptr<Reader>> readers(count);
    std::vector<std::vector<QByteArray>> sampled(count);
    const int spaced = ids.Empty() ? 0 : int(count) * kSamplesPerReader;
    std::atomic<bool> failed{false};
    CorePool::Instance().Run(count, [&](std::size_t r) {
        auto reader = std::make_unique<Reader>();
        std::vector<qint64> at;
        for (int k = int(r); k < spaced; k += int(count)) at.push_back(ids.Spaced(k, spaced));
        if (!reader->words.Open(path, abandon) ||
            (withMeanings && reader->meanings.Use(reader->words.Db())) ||
            reader->words.Sample(at, &sampled[r])) {
            failed = true;
            return;
        }
        readers[r] = std::move(reader);
    });
    if (failed) return {};
    for (std::vector<QByteArray>& words : sampled)
        samples->insert(samples->end(), std::make_move_iterator(words.begin()),
                        std::make_move_iterator(words.end()));
    return readers;
}

// Reads every range on the pool's cores, and with `meanings` every stretch of Ids, the
// larger meanings first; false when any of them could not be read.
bool ReadRanges(const QString& path, std::vector<Rows>* ranges, const IdStretches& ids,
                std::vector<MeaningRows>* meanings, const std::atomic<bool>* abandon) {
    std::vector<QByteArray> samples;
    const std::vector<std::unique_ptr<Reader>> readers =
        OpenReaders(path, ids, meanings != nullptr, &samples, abandon);
    if (readers.empty()) return false;
    const RangeBounds bounds =
        RangeBounds::FromSamples(std::move(samples), int(readers.size()) * kRangesPerReader);
    ranges->assign(std::size_t(bounds.Ranges()), Rows());
    const int stretchCount = meanings ? ids.Count() : 0;
    if (meanings) meanings->assign(std::size_t(stretchCount), MeaningRows());
    const int tasks = stretchCount + bounds.Ranges();
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    CorePool::Instance().Run(readers.size(), [&](std::size_t r) {
        Reader& reader = *readers[r];
        for (int task = next++; task < tasks && !failed; task = next++) {
            const DbError e = task < stretchCount
                                  ? reader.meanings.Read(ids, task, &(*meanings)[std::size_t(task)])
                                  : reader.words.Read(bounds, task - stretchCount,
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
                      ids.Read(main) &&
                      ReadRanges(path, &ranges, ids, meanings ? &stretches : nullptr, abandon);
    if (Exec(main, "COMMIT")) (void)Exec(main, "ROLLBACK");
    if (!read) return false;
    words->AddFolded(ranges);
    if (meanings)
        for (MeaningRows& rows : stretches) meanings->Take(std::move(rows));
    return true;
}

namespace {

// A stretch read keeps only the room its rows take: a million meanings grown by doubling
// would hold a third more than they need while they are laid out.
void Fit(MeaningRows* rows) {
    rows->keys.squeeze();
    rows->ids.shrink_to_fit();
    rows->ends.shrink_to_fit();
}

// Reads every stretch of Ids on a connection of each core's own; false when any connection
// could not be opened or any stretch read.
bool ReadStretches(const QString& path, const IdStretches& ids, std::vector<MeaningRows>* read,
                   const std::atomic<bool>* abandon) {
    const std::size_t count = CorePool::Instance().Cores();
    read->assign(std::size_t(ids.Count()), MeaningRows());
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    CorePool::Instance().Run(count, [&](std::size_t) {
        RangeReader connection;
        MeaningReader reader;
        if (!connection.Open(path, abandon) || reader.Use(connection.Db())) {
            failed = true;
            return;
        }
        for (int k = next++; k < ids.Count() && !failed; k = next++) {
            MeaningRows& rows = (*read)[std::size_t(k)];
            if (reader.Read(ids, k, &rows)) failed = true;
            Fit(&rows);
        }
    });
    return !failed;
}

}  // namespace

bool LoadMeaningsInStretches(sqlite3* main, const QString& path, MeaningRead* meanings,
                             const std::atomic<bool>* abandon) {
    if (CorePool::Instance().Cores() < 2 || !sqlite3_get_autocommit(main)) return false;
    QByteArray value;
    if (!Scalar(main, "SELECT max(Id) FROM EngToMalay", &value) || value.toLongLong() < gMinRows)
        return false;
    if (Exec(main, "BEGIN")) return false;
    std::vector<MeaningRows> stretches;
    IdStretches ids;
    const bool read = Scalar(main, "SELECT count(*) FROM sqlite_schema", &value) &&
                      Scalar(main, "PRAGMA journal_mode", &value) &&
                      value.compare("wal", Qt::CaseInsensitive) != 0 && ids.Read(main) &&
                      ReadStretches(path, ids, &stretches, abandon);
    if (Exec(main, "COMMIT")) (void)Exec(main, "ROLLBACK");
    if (!read) return false;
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
    const RangeBounds bounds = RangeBounds::Fixed();
    const int rangeCount = bounds.Ranges();
    std::vector<Rows> ranges;
    // The word ranges, then the stretches of meanings, each in a transaction of its own;
    // the Ids' bounds are read with the first range, so that they belong to its state.
    const int stretchTasks = meanings ? kMeaningStretches : 0;
    for (int task = 0; !e && !*changed && task < rangeCount + stretchTasks; ++task) {
        e = Exec(db, "BEGIN");
        if (!e && version.Step(&e)) {
            if (task == 0) first = version.Int64(0);
            *changed = version.Int64(0) != first;
        }
        version.Reset();
        if (!e && !*changed && task == 0 && meanings && !ids.Read(db)) e = LastError(db);
        if (!e && !*changed) {
            if (task < rangeCount) {
                ranges.emplace_back();
                e = reader.Read(bounds, task, &ranges.back());
            } else if (task - rangeCount < ids.Count()) {
                MeaningRows rows;
                e = meaningReader.Read(ids, task - rangeCount, &rows);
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
    if (!e) {
        Fit(&rows);
        meanings->Take(std::move(rows));
    }
    return e;
}

}  // namespace tivor::store
