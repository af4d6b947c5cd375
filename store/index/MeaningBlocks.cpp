// SPDX-License-Identifier: MIT
#include "MeaningBlocks.h"

#include <algorithm>

namespace tivor::store {

namespace {

// Stores folded keys end to end in blocks, so an insertion or removal shifts the bytes of one
// block instead of the whole list. In a block, starts holds one offset more than there are rows,
// the last being the end of keys; firstRow_ does the same for rows across blocks. Lookups go from
// row to block to local offset. Changes pass through Own first and end in Renumber, which puts the
// row numbers right again.
constexpr char kEndOfKey = '\xFF';

std::shared_ptr<MeaningBlocks::Block> NewBlock() {
    auto block = std::make_shared<MeaningBlocks::Block>();
    block->starts.push_back(0);
    return block;
}

}  // namespace

void MeaningBlocks::Builder::Add(QByteArrayView folded) {
    // The size is tested before appending, so a key is never cut between blocks and the last one
    // may carry its block past kBlockBytes.
    if (blocks_.empty() || blocks_.back()->keys.size() >= kBlockBytes) {
        blocks_.push_back(NewBlock());
        blocks_.back()->keys.reserve(kBlockBytes + 4096);
    }
    Block& block = *blocks_.back();
    block.keys.append(folded);
    // Valid UTF-8 never contains the byte 0xFF, so the end mark cannot be mistaken for part of a
    // key.
    block.keys.append(kEndOfKey);
    block.starts.push_back(static_cast<std::uint32_t>(block.keys.size()));
}

MeaningBlocks MeaningBlocks::Builder::Finish() {
    for (auto& block : blocks_) block->keys.squeeze();
    MeaningBlocks made = FromBlocks(std::move(blocks_));
    blocks_.clear();
    return made;
}

MeaningBlocks MeaningBlocks::FromBlocks(std::vector<std::shared_ptr<Block>> blocks) {
    MeaningBlocks made;
    for (auto& block : blocks)
        if (block->Rows() > 0) made.blocks_.push_back(std::move(block));
    made.Renumber(0);
    return made;
}

qsizetype MeaningBlocks::Bytes() const {
    qsizetype total = 0;
    for (const auto& block : blocks_) total += block->keys.size();
    return total;
}

std::size_t MeaningBlocks::BlockOf(std::size_t row) const {
    // Finds the first block end beyond row: with firstRow_ 0, 3, 5, row 2 is in block 0 and row 3
    // in block 1. Row 5, one past the last, is held to block 1, which lets Insert append. There
    // must be at least one block, or size() - 1 wraps round.
    const auto after = std::upper_bound(firstRow_.begin() + 1, firstRow_.end(), row);
    return std::min(static_cast<std::size_t>(after - (firstRow_.begin() + 1)), blocks_.size() - 1);
}

QByteArrayView MeaningBlocks::KeyAt(std::size_t row) const {
    const std::size_t b = BlockOf(row);
    const Block& block = *blocks_[b];
    const std::size_t local = row - firstRow_[b];
    return QByteArrayView(block.keys.constData() + block.starts[local],
                          block.starts[local + 1] - block.starts[local] - 1);
}

MeaningBlocks::Block& MeaningBlocks::Own(std::size_t b) {
    // A block that someone else also holds is replaced by a copy before it changes, so the other
    // holder's keys and offsets stay put.
    if (blocks_[b].use_count() > 1) blocks_[b] = std::make_shared<Block>(*blocks_[b]);
    return *blocks_[b];
}

void MeaningBlocks::Renumber(std::size_t fromBlock) {
    firstRow_.resize(blocks_.size() + 1);
    if (fromBlock == 0) firstRow_[0] = 0;
    // Counts on from firstRow_[fromBlock], which must still be right; a change in one block leaves
    // the numbers before it alone.
    for (std::size_t b = fromBlock; b < blocks_.size(); ++b)
        firstRow_[b + 1] = firstRow_[b] + static_cast<std::uint32_t>(blocks_[b]->Rows());
}

void MeaningBlocks::Insert(std::size_t row, QByteArrayView folded) {
    if (blocks_.empty()) blocks_.push_back(NewBlock());
    const std::size_t b = BlockOf(row);
    Block& block = Own(b);
    const std::size_t local = row - firstRow_[b];
    const auto at = block.starts[local];
    const auto size = static_cast<std::uint32_t>(folded.size() + 1);
    block.keys.insert(at, folded);
    block.keys.insert(at + folded.size(), kEndOfKey);
    // With starts 0, 4, 9, inserting "ab" as row 1 takes 3 bytes at offset 4: 7 goes in as the new
    // row's end, and the old 9 becomes 12.
    block.starts.insert(block.starts.begin() + std::ptrdiff_t(local) + 1, at + size);
    for (std::size_t i = local + 2; i < block.starts.size(); ++i) block.starts[i] += size;
    // Splitting comes before Renumber so that both halves get their row numbers. A block with a
    // single row cannot be cut, whatever its size.
    if (block.keys.size() > 2 * kBlockBytes && block.Rows() > 1) Split(b);
    Renumber(b);
}

void MeaningBlocks::Remove(std::size_t row) {
    if (row >= Rows()) return;
    const std::size_t b = BlockOf(row);
    Block& block = Own(b);
    const std::size_t local = row - firstRow_[b];
    const std::uint32_t size = block.starts[local + 1] - block.starts[local];
    block.keys.remove(block.starts[local], size);
    // Dropping the removed row's end leaves its start to serve the next row: removing row 1 from
    // 0, 4, 9, 12 gives 0, 4, 12, then 0, 4, 7.
    block.starts.erase(block.starts.begin() + std::ptrdiff_t(local) + 1);
    for (std::size_t i = local + 1; i < block.starts.size(); ++i) block.starts[i] -= size;
    if (block.Rows() == 0) blocks_.erase(blocks_.begin() + std::ptrdiff_t(b));
    Renumber(std::min(b, blocks_.size()));
}

// A block grown to twice the size is cut in two at the row nearest its middle byte.
void MeaningBlocks::Split(std::size_t b) {
    const Block& whole = *blocks_[b];
    const std::size_t rows = whole.Rows();
    const auto middle = static_cast<std::uint32_t>(whole.keys.size() / 2);
    std::size_t cut = static_cast<std::size_t>(
        std::upper_bound(whole.starts.begin(), whole.starts.end(), middle) - whole.starts.begin());
    // Keeps at least one row on each side: with starts 0, 2, 102 the middle is 51 and the search
    // gives 2, which would leave the second half empty.
    cut = std::clamp<std::size_t>(cut, 1, rows - 1);
    auto first = NewBlock();
    auto second = NewBlock();
    first->keys = whole.keys.left(whole.starts[cut]);
    second->keys = whole.keys.mid(whole.starts[cut]);
    for (std::size_t i = 1; i <= cut; ++i) first->starts.push_back(whole.starts[i]);
    for (std::size_t i = cut + 1; i <= rows; ++i)
        second->starts.push_back(whole.starts[i] - whole.starts[cut]);
    blocks_[b] = std::move(first);
    blocks_.insert(blocks_.begin() + std::ptrdiff_t(b) + 1, std::move(second));
}

std::vector<KeyBlock> MeaningBlocks::KeyBlocks() const {
    std::vector<KeyBlock> out;
    out.reserve(blocks_.size());
    for (std::size_t b = 0; b < blocks_.size(); ++b) {
        const Block& block = *blocks_[b];
        out.push_back(
            {{block.keys.constData(), block.starts.data(), block.Rows(), kEndOfKey}, firstRow_[b]});
    }
    return out;
}

}  // namespace tivor::store
