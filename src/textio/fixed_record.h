#pragma once
// A layout known when compiling, written as one record: the compiler does the walk, so each
// value goes straight to its columns. For layouts of one record whose fields take all the
// values, such as the station record written millions of times per run; the output is the
// same as the general walk of write_fixed gives.

#include <array>
#include <cstddef>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>

#include "textio/field_format.h"
#include "textio/field_values.h"
#include "textio/field_placement.h"
#include "textio/record_writer.h"

namespace korvalen {

namespace fixed_record_detail {

constexpr bool is_field(const LayoutStep& step) {
    return step.op == LayoutOp::integer || step.op == LayoutOp::real || step.op == LayoutOp::character;
}

// The column before the first one of step `index`.
constexpr std::size_t offset_of(const FieldFormat& format, std::size_t index) {
    std::size_t offset = 0;
    for (std::size_t i = 0; i < index; ++i) {
        const LayoutStep& step = format.steps[i];
        offset += step.skip_before + (step.op == LayoutOp::text ? step.text.size() : step.width);
    }
    return offset + format.steps[index].skip_before;
}

constexpr std::size_t field_count(const FieldFormat& format, std::size_t before) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < before; ++i) count += is_field(format.steps[i]) ? 1 : 0;
    return count;
}

// The columns of a record written with a one-record layout: up to the end of its last step.
constexpr std::size_t record_length(const FieldFormat& format) {
    const LayoutStep& last = format.steps[format.size - 1];
    return offset_of(format, format.size - 1) + (last.op == LayoutOp::text ? last.text.size() : last.width);
}

constexpr bool is_one_record(const FieldFormat& format) {
    for (std::size_t i = 0; i < format.size; ++i) {
        LayoutOp op = format.steps[i].op;
        if (op == LayoutOp::record_break || op == LayoutOp::skip) return false;
    }
    return true;
}

// A number already held as the columns of its integer or real field, as written: copied
// as it stands.
template <typename Value>
struct is_columns : std::false_type {};
template <std::size_t N>
struct is_columns<FixedText<N>> : std::true_type {};

template <const FieldFormat& Format, std::size_t Index, typename Values>
void place_step(char* record, const Values& values) {
    constexpr LayoutStep step = Format.steps[Index];
    constexpr std::size_t offset = offset_of(Format, Index);
    if constexpr (step.op == LayoutOp::text) {
        std::memcpy(record + offset, step.text.data(), step.text.size());
    } else {
        const auto& value = std::get<field_count(Format, Index)>(values);
        using Value = std::decay_t<decltype(value)>;
        if constexpr (step.op != LayoutOp::character && is_columns<Value>::value) {
            static_assert(std::tuple_size_v<Value> == step.width,
                          "a number held as columns has the columns of its field");
            std::memcpy(record + offset, value.data(), step.width);
        } else {
            static_assert(step.op != LayoutOp::integer || std::is_same_v<Value, std::int32_t>,
                          "an integer field takes an integer");
            static_assert(step.op != LayoutOp::real || std::is_same_v<Value, float>, "a real field takes a real");
            place_value(record + offset, step, FieldValue(value));
        }
    }
}

template <const FieldFormat& Format, typename Values, std::size_t... Index>
void place_steps(char* record, const Values& values, std::index_sequence<Index...>) {
    (place_step<Format, Index>(record, values), ...);
}

}  // namespace fixed_record_detail

template <const FieldFormat& Format, typename... Values>
void write_fixed(RecordWriter& out, const Values&... values) {
    using namespace fixed_record_detail;
    static_assert(is_one_record(Format), "the layout must write one record");
    static_assert(field_count(Format, Format.size) == sizeof...(Values), "one value for each field");
    constexpr std::size_t kLength = record_length(Format);
    out.begin_record();
    char* record = out.room(kLength);
    // Copied from a constant rather than set, which the compiler does in a few moves.
    static constexpr std::array<char, kLength> kBlanks = [] {
        std::array<char, kLength> blanks{};
        blanks.fill(' ');
        return blanks;
    }();
    std::memcpy(record, kBlanks.data(), kLength);
    place_steps<Format>(record, std::forward_as_tuple(values...), std::make_index_sequence<Format.size>{});
    out.commit(kLength);
    out.end_record();
}

}  // namespace korvalen
