// SPDX-License-Identifier: MIT
#pragma once

#include "MeaningBlocks.h"
#include "MeaningGrams.h"
#include "WordIndex.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace tivor::store {

// Makes the grams of the meaning blocks that have none, on a thread of its own (the blocks
// spread over threads of its own, as the meanings' read is, so that the window's searches
// keep the pool's workers), and attaches them on the window's thread once made: until then,
// and for any block changed meanwhile, the scan answers. The index it makes them for is held
// until then, so no block it reads is changed in place.
class GramMaker {
public:
    GramMaker() = default;
    ~GramMaker();
    GramMaker(const GramMaker&) = delete;
    GramMaker& operator=(const GramMaker&) = delete;

    // When no making is under way: starts making the grams that `index`'s blocks lack.
    void Make(std::shared_ptr<const WordIndex> index);
    // Whether making is under way, or done and not yet taken in.
    bool Busy() const { return thread_.joinable(); }
    // Once made: attaches the grams to blocks still without any, and lets the index go.
    void TakeIn();
    // The grams of every block without any, made and attached at once on the calling thread
    // (as the window's thread would take them in): for tests and measurements.
    static void MakeNow(const WordIndex& index);

private:
    void Stop();
    using Blocks = std::vector<std::pair<std::shared_ptr<MeaningBlocks::Block>, std::uint32_t>>;
    static std::vector<std::shared_ptr<const MeaningGrams>> MakeAll(const Keys& words,
                                                                    const Blocks& blocks,
                                                                    const std::atomic<bool>* stop);

    std::shared_ptr<const WordIndex> index_;  // the index being made for (null when none)
    Blocks blocks_;                           // its blocks without grams, and their first rows
    // The grams made for them: written by the making thread until done_, then read here.
    std::vector<std::shared_ptr<const MeaningGrams>> made_;
    std::atomic<bool> done_{false};  // the making thread has ended
    std::atomic<bool> stop_{false};  // making is to end early
    std::thread thread_;             // the making thread, until taken in
};

}  // namespace tivor::store
