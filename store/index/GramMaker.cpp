// SPDX-License-Identifier: MIT
#include "GramMaker.h"

#include "CorePool.h"
#include "ReturnMemory.h"

#include <algorithm>

namespace tivor::store {

// Makes missing grams in the background and attaches them in a later call. Make lists the blocks
// without grams, holds on to the index and starts the thread; MakeAll fills one result slot per
// block; TakeIn, once done_ is set, joins the thread and hands the results to the blocks. Until
// that join Busy stays true and another Make does nothing. Destruction goes through Stop, which
// discards the results, because destroying a std::thread that is still joinable ends the program.
GramMaker::~GramMaker() { Stop(); }

void GramMaker::Stop() {
    stop_ = true;
    // The join comes before the resets because the thread reads index_ and blocks_ and writes
    // made_.
    if (thread_.joinable()) thread_.join();
    index_.reset();
    blocks_.clear();
    made_.clear();
    stop_ = false;
    done_ = false;
}

std::vector<std::shared_ptr<const MeaningGrams>> GramMaker::MakeAll(const Keys& words,
                                                                    const Blocks& blocks,
                                                                    const std::atomic<bool>* stop) {
    std::vector<std::shared_ptr<const MeaningGrams>> made(blocks.size());
    CorePool::Instance().Run(blocks.size(), [&](std::size_t i) {
        if (stop && *stop) return;
        const MeaningBlocks::Block& block = *blocks[i].first;
        Keys rowsWords = words;
        // Pairs the block's meanings with their own words: a block of 200 rows whose first row is
        // 500 takes words 500 to 699.
        rowsWords.first = blocks[i].second;
        rowsWords.count = block.Rows();
        const Keys meanings{block.keys.constData(), block.starts.data(), block.Rows(),
                            words.endOfKey};
        made[i] = MeaningGrams::Make(rowsWords, meanings);
    });
    return made;
}

void GramMaker::Make(std::shared_ptr<const WordIndex> index) {
    if (Busy() || !index) return;
    blocks_ = index->BlocksWithoutGrams();
    if (blocks_.empty()) return;
    index_ = std::move(index);
    made_.clear();
    done_ = false;
    thread_ = std::thread([this] {
        // Threads of its own for the blocks: a search that comes meanwhile has the pool's
        // workers, and does not wait for a batch of these.
        CorePool::OwnThreads own;
        made_ = MakeAll(index_->FoldedWords(), blocks_, &stop_);
        // What the making held on its way stays in its threads' heaps otherwise.
        ReturnFreedMemory();
        done_.store(true, std::memory_order_release);
    });
}

void GramMaker::TakeIn() {
    // The acquire pairs with the release in Make's thread, so made_ is complete once done_ reads
    // true.
    if (!Busy() || !done_.load(std::memory_order_acquire)) return;
    thread_.join();
    for (std::size_t i = 0; i < blocks_.size(); ++i)
        if (made_[i] && !blocks_[i].first->grams) blocks_[i].first->grams = std::move(made_[i]);
    index_.reset();
    blocks_.clear();
    made_.clear();
    done_ = false;
}

void GramMaker::MakeNow(const WordIndex& index) {
    const Blocks blocks = index.BlocksWithoutGrams();
    std::vector<std::shared_ptr<const MeaningGrams>> made =
        MakeAll(index.FoldedWords(), blocks, nullptr);
    for (std::size_t i = 0; i < blocks.size(); ++i) blocks[i].first->grams = std::move(made[i]);
}

}  // namespace tivor::store
