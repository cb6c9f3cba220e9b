#pragma once
// A fixed-column layout, written in its notation (e.g. `2(I6,2I4,I6),I5`) and parsed at
// compile time into a flat list of steps: repeated fields and groups are spelled out, and
// the reversion point is where the walk goes on when the layout is used up with values left.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace korvalen {

enum class LayoutOp : std::uint8_t { integer, real, character, skip, text, record_break };

struct LayoutStep {
    LayoutOp op = LayoutOp::skip;
    std::uint16_t width = 0;    // field width, or the column count of a skip
    std::uint8_t decimals = 0;  // digits after the decimal point of a real field
    std::string_view text;      // the characters of a text
    // Columns skipped just before a field or a text: skips are folded into the element
    // they move, so the walk visits only what it places.
    std::uint16_t skip_before = 0;
};

inline constexpr std::size_t kMaxLayoutSteps = 48;

struct RecordLayout {
    std::array<LayoutStep, kMaxLayoutSteps> steps{};
    std::size_t size = 0;
    // The first step of the last top-level group, or 0 when the layout has no group.
    std::size_t reversion = 0;
    // No record written with the layout is longer: the columns of all steps together.
    std::size_t record_width_bound = 0;
};

namespace layout_detail {

// Reasons a notation is refused; reached only at compile time, where they stop the build.
inline void bad_layout(const char*) {}

struct Parser {
    std::string_view text;
    std::size_t at = 0;
    RecordLayout result{};

    constexpr bool more() const { return at < text.size(); }
    constexpr char peek() const { return text[at]; }

    constexpr int number() {
        if (!more() || peek() < '0' || peek() > '9') bad_layout("a number is expected");
        int value = 0;
        while (more() && peek() >= '0' && peek() <= '9') value = value * 10 + (text[at++] - '0');
        return value;
    }

    constexpr void add(const LayoutStep& step) {
        if (result.size == kMaxLayoutSteps) bad_layout("layout too long");
        result.steps[result.size++] = step;
        result.record_width_bound += step.op == LayoutOp::text ? step.text.size() : step.width;
    }

    // One element that is not a group, repeated `repeat` times.
    constexpr void element(int repeat, bool has_repeat) {
        char letter = text[at++];
        LayoutStep step{};
        switch (letter) {
            case '\'': {
                std::size_t close = text.find('\'', at);
                if (has_repeat || close == std::string_view::npos) bad_layout("bad text");
                step.op = LayoutOp::text;
                step.text = text.substr(at, close - at);
                at = close + 1;
                add(step);
                return;
            }
            case '/':
                if (has_repeat) bad_layout("a record break takes no count");
                step.op = LayoutOp::record_break;
                add(step);
                return;
            case 'X':
                if (!has_repeat) bad_layout("a skip needs its column count");
                step.op = LayoutOp::skip;
                step.width = static_cast<std::uint16_t>(repeat);
                add(step);
                return;
            case 'I': step.op = LayoutOp::integer; break;
            case 'A': step.op = LayoutOp::character; break;
            case 'F': step.op = LayoutOp::real; break;
            default: bad_layout("unknown element");
        }
        step.width = static_cast<std::uint16_t>(number());
        if (step.op == LayoutOp::real) {
            if (!more() || text[at++] != '.') bad_layout("a real field needs its decimals");
            step.decimals = static_cast<std::uint8_t>(number());
            // The exact writing of reals relies on these bounds (see number_format.cpp).
            if (step.decimals > 8 || step.width > 18) bad_layout("real field too wide");
        }
        if (step.width == 0) bad_layout("a field needs a width");
        for (int copy = 0; copy < repeat; ++copy) add(step);
    }

    // The elements up to `end` (')' of a group, or the end of the text).
    constexpr void list(bool in_group) {
        for (;;) {
            if (!more()) {
                if (in_group) bad_layout("unclosed group");
                return;
            }
            bool has_repeat = peek() >= '0' && peek() <= '9';
            int repeat = has_repeat ? number() : 1;
            if (more() && peek() == '(') {
                if (in_group) bad_layout("groups inside groups are not used");
                ++at;
                std::size_t first = result.size;
                list(true);
                std::size_t last = result.size;
                for (int copy = 1; copy < repeat; ++copy) {
                    for (std::size_t i = first; i < last; ++i) add(result.steps[i]);
                }
                result.reversion = first;
            } else {
                element(repeat, has_repeat);
            }
            if (!more()) continue;
            if (peek() == ',') {
                ++at;
            } else if (peek() == ')') {
                if (!in_group) bad_layout("unbalanced parenthesis");
                ++at;
                return;
            } else if (peek() != '/' && text[at - 1] != '/') {
                bad_layout("elements must be separated by commas");
            }
        }
    }
};

// Folds each run of skips into the field or text after it. Skips before a record break or
// the end of the layout move nothing and go; skips just before the reversion point stay a
// step of their own, since the walk that goes on at the reversion point starts a record.
constexpr RecordLayout fold_skips(const RecordLayout& unfolded) {
    RecordLayout folded{};
    folded.record_width_bound = unfolded.record_width_bound;
    std::uint16_t pending = 0;
    for (std::size_t i = 0; i < unfolded.size; ++i) {
        if (i == unfolded.reversion) {
            if (pending != 0) {
                LayoutStep skip{};
                skip.width = pending;
                folded.steps[folded.size++] = skip;
            }
            pending = 0;
            folded.reversion = folded.size;
        }
        LayoutStep step = unfolded.steps[i];
        if (step.op == LayoutOp::skip) {
            pending = static_cast<std::uint16_t>(pending + step.width);
            continue;
        }
        step.skip_before = step.op == LayoutOp::record_break ? 0 : pending;
        pending = 0;
        folded.steps[folded.size++] = step;
    }
    return folded;
}

}  // namespace layout_detail

// Parses a layout notation; used only for the constant layouts of the program.
consteval RecordLayout layout(std::string_view notation) {
    if (notation.size() >= 2 && notation.front() == '(' && notation.back() == ')') {
        notation = notation.substr(1, notation.size() - 2);
    }
    layout_detail::Parser parser{notation};
    parser.list(false);
    return layout_detail::fold_skips(parser.result);
}

}  // namespace korvalen
