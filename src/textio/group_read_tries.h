#pragma once
// How often the group reads are tried where a target list's groups are spelled otherwise.

#include <cstdint>

#include "textio/free_format.h"

namespace korvalen {

// Whether a group read is tried at the start of a group: always, unless it was given up at
// recent ones. After kTriesInRow tries in a row that it does not take, it passes over 1, 2, 4
// and so on groups after each (up to 64) before it is tried again, so that a
// block spelled otherwise costs a few tries, not one a group, and one spelled as written but
// for a few groups loses little; a group it takes starts the count over.
class GroupReadTries {
public:
    // Whether to try at the group that starts at `group`; when not, the group counts as
    // passed over, once however often it is asked about.
    bool due(const FreeTarget* group) {
        if (group == asked_) return answer_;
        asked_ = group;
        answer_ = to_pass_ == 0;
        if (!answer_) --to_pass_;
        return answer_;
    }
    // The same for a try made ahead of the group's own, at the start of its record: whether it
    // is due, the group not yet counted as passed over; and, when the group read does not
    // take the group there, its miss, after which due() at the same group, asked afresh,
    // passes it over as tried.
    bool due_ahead() const { return to_pass_ == 0; }
    void missed_ahead() {
        missed();
        ++to_pass_;
        asked_ = nullptr;
    }
    void taken() { misses_in_row_ = 0; }
    void missed() {
        ++misses_in_row_;
        if (misses_in_row_ < kTriesInRow) return;
        const std::uint32_t doublings = misses_in_row_ - kTriesInRow;
        to_pass_ = doublings < kMostDoublings ? 1U << doublings : 1U << kMostDoublings;
    }

private:
    static constexpr std::uint32_t kTriesInRow = 4;
    static constexpr std::uint32_t kMostDoublings = 6;  // 64 groups

    std::uint32_t misses_in_row_ = 0;
    std::uint32_t to_pass_ = 0;
    const FreeTarget* asked_ = nullptr;
    bool answer_ = true;
};

}  // namespace korvalen
