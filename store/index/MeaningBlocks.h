// SPDX-License-Identifier: MIT
#pragma once

#include "Scan.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <memory>
#include <vector>

namespace tivor::store {

// The folded meanings of a word index's rows, row for row in the index's order, each closed
// by the end-of-key byte, in blocks of about half a megabyte: a change moves or copies the
// bytes of one block, not the hundred megabytes of a large dictionary, and an index made from
// another by one change shares every other block with it.
//
// State: blocks_[b] holds rows firstRow_[b] .. firstRow_[b + 1] - 1, none of them empty;
// firstRow_ has one entry more than blocks_, the last one the number of rows. A block is
// shared by the indexes made from one another and is changed in place only while no other
// holds it (all of them live on the window's thread; a scan only reads).
class MeaningBlocks {
public:
    struct Block {
        QByteArray keys;
        std::vector<std::uint32_t> starts;  // one more than its rows: where each key begins
        std::size_t Rows() const { return starts.size() - 1; }
    };

    // Lays rows out one after another, cutting blocks as they fill.
    class Builder {
    public:
        void Add(QByteArrayView folded);  // without the end byte
        MeaningBlocks Finish();

    private:
        std::vector<std::shared_ptr<Block>> blocks_;
    };

    // Blocks already laid out, in row order (made on several cores at once).
    static MeaningBlocks FromBlocks(std::vector<std::shared_ptr<Block>> blocks);

    std::size_t Rows() const { return firstRow_.back(); }
    qsizetype Bytes() const;
    QByteArrayView KeyAt(std::size_t row) const;
    // The folded meaning becomes row `row` (at most rows()); the rows after it move down.
    void Insert(std::size_t row, QByteArrayView folded);
    void Remove(std::size_t row);
    // Every block as a scan reads it, numbered from its first row.
    std::vector<KeyBlock> KeyBlocks() const;

    // How many bytes a block holds before a change splits it in two; about as many as
    // the blocks the lay-out makes.
    static constexpr qsizetype kBlockBytes = qsizetype{512} << 10;

private:
    std::size_t BlockOf(std::size_t row) const;
    Block& Own(std::size_t b);  // the block, copied first if another index shares it
    void Split(std::size_t b);
    void Renumber(std::size_t fromBlock);

    std::vector<std::shared_ptr<Block>> blocks_;
    std::vector<std::uint32_t> firstRow_{0};
};

}  // namespace tivor::store
