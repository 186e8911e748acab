// Updates of a shared per-vertex array from many threads without an atomic
// operation per update ("propagation blocking", Beamer, Asanović and
// Patterson, 2017). Each thread gathers its updates in a small buffer per
// block of keys and applies a full buffer under that block's lock. The hot
// loop then only appends to a buffer, and an apply touches one block of the
// array, which stays in cache, instead of a random place of all of it.
//
// The updates must commute (counts, or entries placed in a list that is
// sorted afterwards): they are applied in an order that depends on the
// threads.
#pragma once

#include <cassert>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "parallel.hpp"

namespace mwcgen {

// Apply: void(std::uint32_t key, std::uint32_t value), for key < span.
template <class Apply>
class Blocked_apply {
public:
    Blocked_apply(std::uint64_t span, unsigned workers, Apply apply)
        : workers_(workers < 1 ? 1 : workers),
          apply_(apply),
          locks_(new std::mutex[kBlocks]),
          fill_(static_cast<std::size_t>(workers_) * kBlocks, 0),
          stage_(static_cast<std::size_t>(workers_) * kBlocks * kStage) {
        while (span > 0 && ((span - 1) >> shift_) >= kBlocks) ++shift_;
    }

    void add(unsigned worker, std::uint32_t key, std::uint32_t value) {
        assert(worker < workers_);
        const std::size_t block = key >> shift_;
        const std::size_t slot = static_cast<std::size_t>(worker) * kBlocks + block;
        Update* stage = &stage_[slot * kStage];
        stage[fill_[slot]++] = {key, value};
        if (fill_[slot] == kStage) {
            std::lock_guard<std::mutex> lock(locks_[block]);
            for (unsigned i = 0; i < kStage; ++i) apply_(stage[i].key, stage[i].value);
            fill_[slot] = 0;
        }
    }

    // Applies what is left, once no thread adds any more.
    void finish(unsigned threads) {
        run_tasks(kBlocks, threads, [this](std::uint64_t block, unsigned) {
            for (unsigned w = 0; w < workers_; ++w) {
                const std::size_t slot = static_cast<std::size_t>(w) * kBlocks + block;
                const Update* stage = &stage_[slot * kStage];
                for (unsigned i = 0; i < fill_[slot]; ++i) apply_(stage[i].key, stage[i].value);
                fill_[slot] = 0;
            }
        });
    }

private:
    static constexpr unsigned kBlocks = 256, kStage = 512;
    struct Update {
        std::uint32_t key, value;
    };

    const unsigned workers_;
    Apply apply_;
    int shift_ = 0;
    std::unique_ptr<std::mutex[]> locks_;
    std::vector<unsigned> fill_;
    std::vector<Update> stage_;
};

}  // namespace mwcgen
