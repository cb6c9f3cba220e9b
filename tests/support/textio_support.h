#pragma once
// Helpers of the text-engine tests: records spelled with a visible blank, and the exit
// status of the RunFailure that an action raises.

#include <string>
#include <string_view>

#include "base/run_failure.h"

namespace korvalen::testing {

// The text with every "␣" turned into a blank, so that expected records show their blanks.
inline std::string blanks(std::string_view shown) {
    constexpr std::string_view kVisibleBlank = "\u2423";
    std::string text;
    for (std::size_t at = 0; at < shown.size();) {
        if (shown.substr(at, kVisibleBlank.size()) == kVisibleBlank) {
            text += ' ';
            at += kVisibleBlank.size();
        } else {
            text += shown[at++];
        }
    }
    return text;
}

// The exit status of the RunFailure that `action` raises, or 0 when it raises none.
template <class Action>
int failure_status(Action&& action) {
    try {
        action();
    } catch (const RunFailure& failure) {
        return failure.exit_status();
    }
    return 0;
}

}  // namespace korvalen::testing
