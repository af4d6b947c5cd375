// SPDX-License-Identifier: MIT
#pragma once

#include "MeaningBlocks.h"
#include "MeaningRows.h"
#include "RawBuffer.h"
#include "RowNumbers.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace tivor::store {

// Every word of the dictionary with its Id, in listing order, kept in memory so that a
// search is one pass over contiguous bytes; and, while meanings are searched too, every
// meaning folded, row for row. Immutable once built: a change makes a new index, so a
// listing that still refers to the old one stays valid.
class WordIndex {
public:
    // Rows as one reader brings them, each word folded (and its digest taken) by that
    // reader, so that the cores that read the words fold them too.
    struct FoldedRows {
        std::vector<qint64> ids;
        QByteArray words, keys;  // as stored, and folded, each key closed by the end byte
        std::vector<std::uint32_t> wordEnds, keyEnds;
        std::uint64_t digest = 0;
        void Add(qint64 id, QByteArrayView word);  // the word as stored, untrimmed
    };

    // The most bytes the words, and apart from them their folds, may take: the index keeps
    // 32-bit offsets into both, as its scans do. A dictionary past it is refused, not wrapped.
    static constexpr qsizetype kMostBytes =
        qsizetype(std::numeric_limits<std::uint32_t>::max()) - 1;
    // Whether words of this many bytes more still fit, with their folds (at most four times
    // their bytes, and an end byte each).
    bool Holds(qsizetype moreWordBytes, std::size_t moreWords) const {
        return words_.size() + moreWordBytes <= kMostBytes &&
               keys_.size() + 4 * moreWordBytes + qsizetype(moreWords) <= kMostBytes;
    }
    qsizetype WordBytes() const { return words_.size(); }

    // Told the first rows of a listing of every word, and how many words there are in all.
    using FirstRowsShown =
        std::function<void(std::shared_ptr<const WordIndex> first, std::size_t total)>;
    // More than a list shows on a screen of any size.
    static constexpr std::size_t kFirstRows = 256;

    // Collects words as they are read, straight into the index's own storage, then puts
    // them in listing order: by folded word, ties by Id. Rows come one by one (Add), or all
    // of them at once as readers folded them (AddFolded), not both. Finish gives null when
    // the words or their folds would take more than kMostBytes.
    class Builder {
    public:
        explicit Builder(std::size_t expectedRows = 0, qsizetype expectedBytes = 0);
        void Add(qint64 id, QByteArrayView word);  // the word as stored, untrimmed
        // Every row, stretch after stretch in the order read, laid out on all cores at once.
        void AddFolded(const std::vector<FoldedRows>& stretches);
        // The index holds meanings: those of a read of the table (by Id), and those given
        // with AddMeaning. A row with none has an empty one.
        void SetMeanings(MeaningRead read);
        void AddMeaning(qint64 id, QByteArrayView meaning);  // as stored
        // asRead, when given, receives the rows in the order read if they were put in order
        // into an index of their own, for the caller to let go of where it likes. early, when
        // given and the rows must be put in order, is called on this thread, once, with the
        // first kFirstRows rows in listing order (an index of their own) and the count of all,
        // while the rest are put in order on other threads.
        std::shared_ptr<const WordIndex> Finish(std::shared_ptr<const WordIndex>* asRead = nullptr,
                                                const FirstRowsShown& early = {});

    private:
        std::shared_ptr<WordIndex> index_;
        bool tooLarge_ = false;  // past kMostBytes: what came since was not kept
        bool folded_ = false;
        bool withMeanings_ = false;
        MeaningRead meanings_;
        MeaningRows added_;  // by AddMeaning
    };

    std::size_t size() const { return ids_.size(); }
    qsizetype Bytes() const { return keys_.size(); }
    qint64 IdAt(std::size_t row) const { return ids_[row]; }
    // The word as listed: trimmed of surrounding spaces.
    QByteArrayView WordAt(std::size_t row) const;
    // Whether the index holds the meanings, and a row's, folded.
    bool HasMeanings() const { return hasMeanings_; }
    qsizetype MeaningBytes() const { return meanings_.Bytes(); }
    std::size_t GramBytes() const { return meanings_.GramBytes(); }
    QByteArrayView FoldedMeaningAt(std::size_t row) const { return meanings_.KeyAt(row); }
    // The folded words as a scan reads them, and the blocks of meanings that have no grams
    // yet, with their first rows (none while no meanings are held).
    Keys FoldedWords() const;
    std::vector<std::pair<std::shared_ptr<MeaningBlocks::Block>, std::uint32_t>>
    BlocksWithoutGrams() const {
        return hasMeanings_
                   ? meanings_.WithoutGrams()
                   : std::vector<std::pair<std::shared_ptr<MeaningBlocks::Block>, std::uint32_t>>{};
    }

    // Rows whose folded word (or, with inMeanings and meanings held, folded meaning)
    // contains the folded term, ascending. An empty term matches all.
    RowNumbers Find(QByteArrayView foldedTerm, bool inMeanings = false) const;

    // The same Ids with the same words as stored, row for row, and the same folded meanings
    // if any: as far as a 64-bit digest of every row can tell, which the index keeps up to
    // date at every change, so that comparing a million rows costs nothing.
    bool SameRows(const WordIndex& other) const {
        return size() == other.size() && digest_ == other.digest_ &&
               hasMeanings_ == other.hasMeanings_ && meaningDigest_ == other.meaningDigest_;
    }
    // The highest Id the index has held (0 when it never held one): a removal leaves it, as
    // AUTOINCREMENT never gives that Id again.
    qint64 MaxId() const { return maxId_; }
    // The row of an Id, or size() when none has it; a walk through every row.
    std::size_t RowOf(qint64 id) const;

    // The meaning (as stored) is kept only by an index that holds meanings.
    std::shared_ptr<const WordIndex> WithInserted(qint64 id, QByteArrayView word,
                                                  QByteArrayView meaning = {}) const;
    std::shared_ptr<const WordIndex> WithRemoved(qint64 id) const;
    // With every row of `added` (Ids none of ours has) merged in, in one pass; their
    // meanings come from `added` when this index holds meanings.
    std::shared_ptr<const WordIndex> WithAdded(const WordIndex& added) const;
    std::shared_ptr<const WordIndex> WithoutMeanings() const;
    // The same changes made in place, for the one owner of an index no listing refers to:
    // the bytes after the change move along; nothing before it is copied.
    void InsertInPlace(qint64 id, QByteArrayView word, QByteArrayView meaning = {});
    void RemoveInPlace(qint64 id);
    void DropMeanings();
    // Meanings laid out row for row for an index's rows, apart from it (made on another
    // thread than the index's holders): blocks, and the digest of every row's meaning.
    struct LaidOut {
        MeaningBlocks blocks;
        std::uint64_t digest = 0;
    };
    // The meanings of a read of the table by Id, laid out for rows of these Ids in this
    // order; null unless the read has exactly these Ids (no row without its meaning, no
    // meaning without its row: the file moved under the words). The Ids go as soon as each
    // row's place is known.
    static std::shared_ptr<LaidOut> LayOutMeanings(std::vector<qint64> ids, MeaningRead read);
    // This index's rows with those meanings (laid out for its Ids), as a new index, or in
    // place for the one owner of an index no listing refers to.
    std::shared_ptr<const WordIndex> WithMeanings(LaidOut meanings) const;
    void TakeMeaningsInPlace(LaidOut meanings);
    // Every row's Id, in row order.
    std::vector<qint64> Ids() const { return {ids_.begin(), ids_.end()}; }

private:
    QByteArrayView KeyAt(std::size_t row) const;
    QByteArrayView StoredAt(std::size_t row) const;  // the word as stored, untrimmed
    // The row before which an entry with this key and Id belongs.
    std::size_t LowerBound(QByteArrayView key, qint64 id) const;
    void Append(qint64 id, QByteArrayView key, QByteArrayView word);
    // False, folding nothing, when the folds would take more than kMostBytes.
    bool FoldAll();
    bool InOrder() const;
    std::shared_ptr<WordIndex> Sorted() const;
    // The first k rows in listing order, as an index of their own.
    std::shared_ptr<const WordIndex> FirstRows(std::size_t k) const;
    void AppendRows(const WordIndex& from, std::size_t begin, std::size_t end);
    // Lays out the meanings of every row in row order, on all cores, and lets the read go;
    // with `exactly`, only when the read has exactly the rows' Ids (else false, nothing held).
    void AttachMeanings(MeaningRead& read);
    // The lay-out itself, for rows of ids[0 .. n); with ownIds (the same Ids), only when the
    // read has exactly them, which are let go once every row's place is known.
    static bool LayOut(const qint64* ids, std::size_t n, MeaningRead& read,
                       std::vector<qint64>* ownIds, LaidOut* out);

    UnsetVector<qint64> ids_;
    // keys_ holds every folded word in row order, each followed by a 0xFF byte, which
    // valid UTF-8 never contains, so no match can run from one word into the next.
    QByteArray keys_;
    UnsetVector<std::uint32_t> keyStart_;  // size()+1 offsets into keys_
    // words_ holds the words as stored (WordAt trims them), keys_ their folds.
    QByteArray words_;
    UnsetVector<std::uint32_t> wordStart_;  // size()+1 offsets into words_
    // The sum, wrapping, of a hash of every row's Id and stored word: the same for the same
    // rows in any order.
    std::uint64_t digest_ = 0;
    qint64 maxId_ = 0;
    // While hasMeanings_, meanings_ holds every row's folded meaning, and meaningDigest_ is
    // the sum, wrapping, of a hash of every row's Id and folded meaning; else both are empty.
    bool hasMeanings_ = false;
    MeaningBlocks meanings_;
    std::uint64_t meaningDigest_ = 0;
};

}  // namespace tivor::store
