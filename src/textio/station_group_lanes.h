#pragma once
// The eight values of a station group converted together, on machines with 64-column vectors
// that move bytes anywhere within a vector, and a run of groups in one call: each value's text
// in a 16-column lane of its own, the group's reals in one vector and its integers in the
// other, and in every lane at once the number's parts found (sign, point, exponent), its
// `I4` or `F8.3` field cut from its digits, and the digits after the thousandths rounded
// where they lie clear of half a thousandth by more than half the spacing of floats there, as
// field_from_text.h rounds them. A group any lane of which those digits do not decide is
// left whole to the value-by-value read.

#include "textio/vector_instructions.h"

#if defined(KORVALEN_AVX2_COLUMNS)

#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <span>
#include <string_view>

#include "textio/field_from_text.h"
#include "textio/free_format.h"
#include "textio/station_group_read.h"
#include "textio/text_words.h"
#include "textio/value_starts.h"

namespace korvalen::station_group {

#define KORVALEN_LANES_TARGET "avx2,bmi,bmi2,popcnt,avx512f,avx512bw,avx512vbmi,avx512vbmi2"

inline constexpr auto kValues = static_cast<unsigned>(kStationGroupValues);
// A value fills at most this many columns of a 16-column lane, so that the lane always holds
// the column after it.
inline constexpr unsigned kLongestValue = 15;

// Whether the eight targets from `targets` on are the columns of `I4` and `F8.3` fields, and
// which are reals (bit v for target v).
inline bool station_fields(const FreeTarget* targets, unsigned& reals) {
    reals = 0;
    for (unsigned v = 0; v < kValues; ++v) {
        const FreeTarget& target = targets[v];
        const bool i4 = target.kind == ValueKind::integer && target.columns == 4;
        const bool f8_3 = target.kind == ValueKind::real && target.columns == 8 && target.decimals == 3;
        if (!i4 && !f8_3) return false;
        reals |= (f8_3 ? 1U : 0U) << v;
    }
    return true;
}

// The margin of the rounding: a field is decided by the digits after its thousandths where
// they lie farther from half of one than half the spacing of floats at the field's magnitude,
// at most 2^(bits - 25) for a whole part below 2^bits: bits 0 below 1, and for a whole part of
// `whole` digits (1 to 4), the first of them `lead`, the bits of (lead + 1) * 10^(whole - 1) - 1.
// The margin is the least distance that decides, in units of the fourth digit after the
// thousandths: floor(2^(bits - 25) * 10^7) + 1, 16 bits; `bytes` holds it by the lead digit and
// the whole part's digits (0 for a number below 1): byte b at 10 * lead + 2 * whole + b.
struct MarginParts {
    alignas(64) std::uint8_t bytes[128] = {};
    constexpr MarginParts() {
        for (std::uint64_t lead = 0; lead <= 9; ++lead) {
            for (unsigned whole = 0; whole <= 4; ++whole) {
                const auto bits =
                    whole == 0 ? 0 : std::bit_width((lead + 1) * text_words::kPowersOfTen[whole - 1] - 1);
                const std::uint64_t margin = (text_words::kPowersOfTen[7] << bits >> 25) + 1;
                bytes[10 * lead + 2 * whole] = static_cast<std::uint8_t>(margin & 0xFF);
                bytes[10 * lead + 2 * whole + 1] = static_cast<std::uint8_t>(margin >> 8);
            }
        }
    }
};
inline constexpr MarginParts kMarginParts;

// Half of one thousandth, in the margins' units.
inline constexpr std::int32_t kScaledHalf = 5'000;

// Bit 0 of each 16-bit lane of a 64-bit mask.
inline constexpr std::uint64_t kLaneFirst = 0x0001000100010001;

// The lowest bit set in each lane of `bits`, every lane of which has one.
inline std::uint64_t lowest_in_lanes(std::uint64_t bits) { return bits & ~(bits - kLaneFirst); }

// Vectors of constant bytes, built once.
struct LaneTables {
    alignas(64) std::int8_t column[64];        // each byte's own column, 0 to 63
    alignas(64) std::int8_t in_lane[64];       // each byte's column in its lane
    alignas(64) std::int8_t lane_of_byte[64];  // the lane of each byte, 0 to 3
    alignas(64) std::int8_t lane_complement[64];  // 255 - each byte's column in its lane
    // From a value's end: its exponent's two digits, its sign and its letter, in the lane's
    // first four columns.
    alignas(64) std::int8_t exponent_parts[64];
    // What each of those parts is counted from, '0', '0', '+' and 'E'; the bits of its offset
    // from that which tell it apart, and the most they may be: 9 for the digits, 0 for the
    // sign, which is so for a plus and a minus alone.
    alignas(64) std::int8_t exponent_base[64];
    alignas(64) std::int8_t exponent_keep[64];
    alignas(64) std::int8_t exponent_most[64];
    alignas(64) std::int8_t tens_ones[64];  // 10, 1 for each pair of digit columns
    alignas(64) std::int8_t tens[64];       // ten times each column in its lane, 0 to 9
    alignas(64) std::int8_t pair_byte[64];  // 0, 1 for the two bytes of each 16-bit word
    // The column of the number's text, its point left out, that a field's column shows, from
    // the point's own: columns 0 to 3 the four before it, 5 on those after it; one less, as
    // the point's column comes complemented.
    alignas(64) std::int8_t field_digit[64];
    // What a field's column holds where the number starts after it: a blank before the units,
    // a 0 from the units on; and the field's point.
    alignas(64) std::int8_t before_number[64];
    constexpr LaneTables()
        : column{},
          in_lane{},
          lane_of_byte{},
          lane_complement{},
          exponent_parts{},
          exponent_base{},
          exponent_keep{},
          exponent_most{},
          tens_ones{},
          tens{},
          pair_byte{},
          field_digit{},
          before_number{} {
        for (int b = 0; b < 64; ++b) {
            const int column = b % 16;
            this->column[b] = static_cast<std::int8_t>(b);
            in_lane[b] = static_cast<std::int8_t>(column);
            lane_of_byte[b] = static_cast<std::int8_t>(b / 16);
            lane_complement[b] = static_cast<std::int8_t>(255 - column);
            exponent_parts[b] = static_cast<std::int8_t>(column == 0 ? -2 : column == 1 ? -1 : column == 2 ? -3 : -4);
            exponent_base[b] = static_cast<std::int8_t>(column < 2 ? '0' : column == 2 ? '+' : 'E');
            exponent_keep[b] = static_cast<std::int8_t>(column < 2 ? 0xFF : column == 2 ? ~('-' - '+') : 0);
            exponent_most[b] = static_cast<std::int8_t>(column < 2 ? 9 : 0);
            tens_ones[b] = static_cast<std::int8_t>(column % 2 == 0 ? 10 : 1);
            tens[b] = static_cast<std::int8_t>(column <= 9 ? 10 * column : 0);
            pair_byte[b] = static_cast<std::int8_t>(column % 2);
            field_digit[b] = static_cast<std::int8_t>((column < 5 ? column - 4 : column - 5) - 1);
            before_number[b] = static_cast<std::int8_t>(column < 3 ? ' ' : column == 4 ? '.' : '0');
        }
    }
};
inline constexpr LaneTables kLaneTables;

[[gnu::target(KORVALEN_LANES_TARGET)]] inline __m512i lane_vector(const std::int8_t* bytes) {
    return _mm512_load_si512(bytes);
}

// What the characters' codes add to the four digits after the thousandths read as one
// number: '0' in each, times 10 and 1, then 100 and 1.
inline constexpr std::int32_t kRestCodes = '0' * (10 + 1) * (100 + 1);

// The bytes the conversion into fields compares and adds, each repeated over a vector; the
// 32-bit words it needs so; and the lane column masks it uses.
inline constexpr std::int8_t kRepeatedBytes[] = {'0', '1', '5', '9', '.', '-', '+', 'e', ' ',
                                                 1,   2,   3,   4,   8,   10,  -1,  -2,  -4};
struct LaneConstants {
    alignas(64) std::int8_t bytes[std::size(kRepeatedBytes)][64];
    alignas(64) std::int32_t hundreds_ones[16];  // 100 and 1 for each pair of 16-bit words
    alignas(64) std::int32_t half[16];           // half of one thousandth, with kRestCodes
    __mmask64 but_point = ~(kLaneFirst << 4);      // all columns but the field's point
    __mmask64 first_after = kLaneFirst << 8;       // the first digit after the thousandths
    __mmask64 margin_bytes = kLaneFirst * 0x0300;  // where a lane's margin lies
    constexpr LaneConstants() : bytes{}, hundreds_ones{}, half{} {
        for (std::size_t k = 0; k < std::size(kRepeatedBytes); ++k) {
            for (auto& byte : bytes[k]) byte = kRepeatedBytes[k];
        }
        for (auto& word : hundreds_ones) word = 1 << 16 | 100;
        for (auto& word : half) word = kScaledHalf + kRestCodes;
    }
};
inline constexpr LaneConstants kLaneConstants;

// `table` itself, its bytes hidden from the compiler, so that it reads its vectors from
// memory where they are used: a constant it sees it makes anew in the loop, from a general
// register at one a cycle, as the loop uses too many to keep them all in registers.
template <typename Table>
inline const Table& unseen(const Table& table) {
    const Table* place = &table;
    asm("" : "+r"(place));
    return *place;
}

constexpr std::size_t repeated_byte_at(std::int8_t byte) {
    for (std::size_t k = 0; k < std::size(kRepeatedBytes); ++k) {
        if (kRepeatedBytes[k] == byte) return k;
    }
    throw "a byte kRepeatedBytes does not hold";
}

// `Byte` over the whole vector.
template <std::int8_t Byte>
[[gnu::target(KORVALEN_LANES_TARGET)]] inline __m512i repeated(const LaneConstants& constants) {
    constexpr std::size_t at = repeated_byte_at(Byte);
    return _mm512_load_si512(constants.bytes[at]);
}

// The mask `columns`, read from memory into a mask register.
[[gnu::target(KORVALEN_LANES_TARGET)]] inline __mmask64 lane_mask(const __mmask64& columns) {
    return _load_mask64(const_cast<__mmask64*>(&columns));
}

// Each lane's first byte, over the whole lane.
[[gnu::target(KORVALEN_LANES_TARGET)]] inline __m512i lane_broadcast(__m512i bytes) {
    return _mm512_shuffle_epi8(bytes, _mm512_setzero_si512());
}

// Over each lane, 255 less the column of the point `points` marks in it, or `not_end` where
// it marks none: the point's complement summed over each half of the lane, and the greater of
// the two halves' sums and `not_end` taken, as a point lies before the end. All from the
// point's mask, with no trip through general registers.
[[gnu::target(KORVALEN_LANES_TARGET)]] inline __m512i point_complement(__mmask64 points, __m512i not_end,
                                                                      const LaneTables& tables,
                                                                      const LaneConstants& constants) {
    const __m512i half_sums =
        _mm512_sad_epu8(_mm512_maskz_mov_epi8(points, lane_vector(tables.lane_complement)), _mm512_setzero_si512());
    const __m512i halves =
        _mm512_max_epu8(lane_broadcast(half_sums), _mm512_shuffle_epi8(half_sums, repeated<8>(constants)));
    return _mm512_max_epu8(halves, not_end);
}

// Columns 0 to 7 of each lane of a 16-bit lane mask, and the point's column among them.
inline constexpr std::uint64_t kFieldColumns = kLaneFirst * 0xFF;
inline constexpr std::uint64_t kPointColumns = kLaneFirst << 4;

// The `F8.3` fields of `columns` with one thousandth more in the lanes whose last column
// `last_columns` marks, where that carries past 9s: each 9 from the last column back to the
// first other digit becomes a 0 (the point passed over), and that digit one more; a blank
// there becomes a 1, a minus a 1 with the minus moved one column on to the blank before it.
// False where the carry goes past the field's first column.
[[gnu::target(KORVALEN_LANES_TARGET)]] inline bool carried_fields(__m512i columns, std::uint64_t last_columns,
                                                                 const LaneConstants& constants, __m512i& fields) {
    const std::uint64_t nines = _mm512_cmpeq_epi8_mask(columns, repeated<'9'>(constants));
    // The columns from each one to its lane's eighth are all 9s or the point: an AND of eight
    // columns from each on, the lane's columns 8 to 15 counted in, and column 8 always so.
    std::uint64_t through = (nines & kFieldColumns) | kPointColumns | ~kFieldColumns;
    through &= through >> 1;
    through &= through >> 2;
    through &= through >> 4;
    const std::uint64_t rounded_lanes = (last_columns >> 7) * 0x1FF;
    const std::uint64_t run = through & rounded_lanes;
    if ((run & kLaneFirst) != 0) return false;
    const std::uint64_t carried_into = run >> 1 & ~run & kFieldColumns;
    const std::uint64_t minus = _mm512_mask_cmpeq_epi8_mask(carried_into, columns, repeated<'-'>(constants));
    const std::uint64_t blank = _mm512_mask_cmpeq_epi8_mask(carried_into, columns, repeated<' '>(constants));
    if ((minus & kLaneFirst) != 0) return false;
    fields = _mm512_mask_mov_epi8(columns, run & nines & kFieldColumns, repeated<'0'>(constants));
    fields = _mm512_mask_add_epi8(fields, carried_into & ~(minus | blank), fields, repeated<1>(constants));
    fields = _mm512_mask_mov_epi8(fields, minus | blank, repeated<'1'>(constants));
    fields = _mm512_mask_mov_epi8(fields, minus >> 1, repeated<'-'>(constants));
    return true;
}

// Four values' fields, one a lane: the lane's first eight columns the field (an `I4` field
// in its first four), where `text` holds the values' texts, one from each lane's first
// column, `value` marks their columns, `length` holds their lengths over their lanes, and
// `real_lanes` marks the lanes of `F8.3` fields. False where a value's digits do not decide
// its field. The fields are made from the text by steps few and short; the checks of the
// spelling, which only decide whether they stand, run beside them.
[[gnu::target(KORVALEN_LANES_TARGET)]] inline bool lane_fields(__m512i text, std::uint64_t value, __m512i length,
                                                              std::uint64_t real_lanes, __m512i& fields) {
    const LaneTables& tables = unseen(kLaneTables);
    const LaneConstants& constants = unseen(kLaneConstants);
    const __m512i zero = _mm512_setzero_si512();
    const __m512i digit_zero = repeated<'0'>(constants);
    const __m512i minus_sign = repeated<'-'>(constants);
    // Where the value ends with an exponent, its last four columns are the exponent's letter,
    // sign and two digits: `parts` holds them from the lane's first column on (the digits, the
    // sign, the letter), and `lettered` marks the lanes whose letter is an E.
    const __m512i parts = _mm512_shuffle_epi8(text, _mm512_add_epi8(length, lane_vector(tables.exponent_parts)));
    const __mmask64 lettered = _mm512_cmpeq_epi8_mask(
        _mm512_or_si512(_mm512_shuffle_epi8(parts, repeated<3>(constants)), repeated<' '>(constants)),
        repeated<'e'>(constants));
    const __mmask64 below_one =
        _mm512_cmpeq_epi8_mask(_mm512_shuffle_epi8(parts, repeated<2>(constants)), minus_sign);
    // The exponent: its two digits' value, negated after a minus, 0 without one.
    const __m512i exponent_offsets = _mm512_sub_epi8(parts, lane_vector(tables.exponent_base));
    __m512i exponent = lane_broadcast(_mm512_maddubs_epi16(exponent_offsets, lane_vector(tables.tens_ones)));
    exponent = _mm512_mask_sub_epi8(exponent, below_one, zero, exponent);
    exponent = _mm512_maskz_mov_epi8(lettered, exponent);

    // The point's column, or the mantissa's end where there is none, complemented: the
    // mantissa ends at the exponent's letter.
    const __mmask64 points = _mm512_mask_cmpeq_epi8_mask(value, text, repeated<'.'>(constants));
    const __m512i not_length = _mm512_xor_si512(length, repeated<-1>(constants));
    const __m512i not_point = point_complement(
        points, _mm512_mask_add_epi8(not_length, lettered, not_length, repeated<4>(constants)), tables, constants);
    // The number's digits, its point left out, and zeros past the mantissa: the columns from
    // the point on take the next column's character. The masks for it are found in general
    // registers, where the steps are short and which are less busy than the vector units: the
    // column after the value, and after its mantissa, the exponent's letter where it has one;
    // the mantissa's columns; in each lane the columns from its first point on.
    const std::uint64_t lettered_bits = _cvtmask64_u64(lettered);
    const std::uint64_t point_bits = _cvtmask64_u64(points);
    const std::uint64_t value_end = value << 1 & ~value;
    const std::uint64_t exponent_end = value_end & lettered_bits;
    const std::uint64_t mantissa = value & ~(exponent_end - (exponent_end >> 4));
    const std::uint64_t point_ends = point_bits | kLaneFirst << 15;
    const std::uint64_t from_point = point_ends | ~(point_ends - kLaneFirst);
    const __m512i digits_text = _mm512_mask_mov_epi8(digit_zero, mantissa, text);
    const __m512i number = _mm512_mask_mov_epi8(digits_text, from_point, _mm512_bsrli_epi128(digits_text, 1));

    // Columns 0 to 7 of each lane: the field; 8 to 11: the four digits after its thousandths.
    // The field's point lies `moved` = point + exponent columns into the number, and each
    // column is the number's character `moved` - 4 on from its own (field_digit). Before the
    // number, and in the point's column, the shuffle gives 0, and the greater of each column
    // and before_number puts there a blank before the units, a 0 from them on (for a number
    // below 1 spelled without them, such as 8.74E-02), and the point: the number's characters
    // all come after these.
    const __m512i from = _mm512_sub_epi8(_mm512_add_epi8(exponent, lane_vector(tables.field_digit)), not_point);
    const __m512i columns =
        _mm512_max_epu8(_mm512_maskz_shuffle_epi8(lane_mask(constants.but_point), number, from),
                        lane_vector(tables.before_number));
    // Rounded up where the first digit after the thousandths is 5 or more, and so one
    // thousandth more in the last column of the field, where that is not a 9.
    const std::uint64_t up_last =
        _mm512_mask_cmpge_epu8_mask(lane_mask(constants.first_after), columns, repeated<'5'>(constants)) >> 1;
    const std::uint64_t nine_last = _mm512_mask_cmpeq_epi8_mask(up_last, columns, repeated<'9'>(constants));

    // The four digits after the thousandths as one number, in each lane's third 32-bit word,
    // with what their characters' codes add (kRestCodes); the digits after them add less
    // than one to it.
    const __m512i rest = _mm512_madd_epi16(_mm512_maddubs_epi16(columns, lane_vector(tables.tens_ones)),
                                           _mm512_load_si512(constants.hundreds_ones));

    // The number's lead digit, after its minus where negative, and its digits before the
    // field's point, `whole`: one to four, a minus before them where negative, or none, or
    // fewer than none, where an exponent makes a positive number below 1 of it; no leading
    // zero before others.
    const __m512i first_text = lane_broadcast(text);
    const __mmask64 negative = _mm512_cmpeq_epi8_mask(first_text, minus_sign);
    const __m512i one = repeated<1>(constants);
    const __m512i lead = _mm512_mask_shuffle_epi8(first_text, negative, text, one);
    const __mmask64 leading_zero = _mm512_cmpeq_epi8_mask(lead, digit_zero);
    const __m512i whole_from = _mm512_add_epi8(
        exponent, _mm512_mask_mov_epi8(repeated<-1>(constants), negative, repeated<-2>(constants)));
    const __m512i whole = _mm512_sub_epi8(whole_from, not_point);
    const __m512i most_whole = _mm512_mask_mov_epi8(
        _mm512_mask_mov_epi8(repeated<4>(constants), leading_zero, one), negative, repeated<3>(constants));
    const __mmask64 out_of_field =
        _kor_mask64(_mm512_cmpgt_epi8_mask(whole, most_whole), _mm512_mask_cmplt_epi8_mask(negative, whole, one));

    // The margin, in each lane's third 32-bit word, by the lead digit and the digits before
    // the point (those of a number below 1 as none): each lane's margins by its lead digit,
    // then the one for its digits, at twice their count and the byte's place in its 16-bit
    // word. For a number below 1, whose count is 0 or less, the greater of that and the
    // byte's place chooses none.
    const __m512i margins = _mm512_permutex2var_epi8(
        _mm512_load_si512(kMarginParts.bytes),
        _mm512_add_epi8(_mm512_shuffle_epi8(lane_vector(tables.tens), lead), lane_vector(tables.in_lane)),
        _mm512_load_si512(kMarginParts.bytes + 64));
    const __m512i margin_byte = lane_vector(tables.pair_byte);
    const __m512i whole_byte = _mm512_sub_epi8(_mm512_add_epi8(whole_from, margin_byte), not_point);
    const __m512i margin_at = _mm512_max_epi8(_mm512_adds_epi8(whole, whole_byte), margin_byte);
    const __m512i margin = _mm512_maskz_shuffle_epi8(lane_mask(constants.margin_bytes), margins, margin_at);
    // Near half, where the digits do not decide: half - margin <= rest < half + margin, one
    // unsigned comparison from the range's start.
    constexpr __mmask16 kRestWords = 0x4444;
    const __mmask16 near_half = _mm512_mask_cmplt_epu32_mask(
        kRestWords, _mm512_sub_epi32(rest, _mm512_sub_epi32(_mm512_load_si512(constants.half), margin)),
        _mm512_add_epi32(margin, margin));

    // The spelling: an optional minus, a digit, digits and at most one point, then at most an
    // exponent letter, a sign and two digits. Integers have neither point nor exponent.
    const std::uint64_t digits = _mm512_mask_cmplt_epu8_mask(value, _mm512_sub_epi8(text, digit_zero),
                                                             repeated<10>(constants));
    const std::uint64_t negative_first = _cvtmask64_u64(negative) & kLaneFirst;
    const std::uint64_t mantissa_end = value_end ^ exponent_end ^ exponent_end >> 4;
    // The number's first column (the lane's first, or the one after a minus) holds a digit;
    // an exponent's sign and digits are so.
    std::uint64_t misspelled = mantissa & ~(digits | point_bits | negative_first);
    misspelled |= (kLaneFirst + negative_first) & ~digits;
    misspelled |= _mm512_mask_cmpgt_epu8_mask(
        lettered, _mm512_and_si512(exponent_offsets, lane_vector(tables.exponent_keep)),
        lane_vector(tables.exponent_most));
    misspelled |= ~real_lanes & (point_bits | exponent_end);
    // A number without a point has it at the mantissa's end.
    const std::uint64_t mantissa_points = point_bits & mantissa;
    misspelled |= mantissa_points & ~lowest_in_lanes(mantissa_points | mantissa_end);
    // No zero after a minus.
    misspelled |= _cvtmask64_u64(negative) & _cvtmask64_u64(leading_zero);
    if ((misspelled | _cvtmask64_u64(out_of_field) | near_half) != 0) return false;

    if (nine_last == 0) [[likely]] {
        fields = _mm512_mask_add_epi8(columns, up_last, columns, one);
        return true;
    }
    return carried_fields(columns, up_last, constants, fields);
}

// How a group's values lie in the lanes of its two vectors: its `F8.3` values first, then its
// `I4` values, each in the group's order, so that a vector of four integers is made the short
// way (integer_fields).
struct LaneOrder {
    // For each vector, where the value in each lane starts among the edges of the values found
    // (find_lane_texts: byte 2v for value v), over the lane's bytes.
    __m512i values[2];
    std::uint64_t real_lanes[2];  // for each vector, the columns of its lanes of `F8.3` values
    bool integers[2];             // whether a vector holds integers alone
    unsigned lane[kValues];       // each value's lane, 0 to 7, the second vector's from 4 on
};

// The order of a group whose `F8.3` values `reals` marks (bit v for value v).
[[gnu::target(KORVALEN_LANES_TARGET)]] inline LaneOrder lane_order(unsigned reals) {
    LaneOrder order;
    std::uint64_t values = 0;
    unsigned lane = 0;
    for (const bool real : {true, false}) {
        for (unsigned v = 0; v < kValues; ++v) {
            if (((reals >> v & 1U) != 0) != real) continue;
            order.lane[v] = lane;
            values |= std::uint64_t{2 * v} << (8 * lane);
            ++lane;
        }
    }
    const auto real_count = static_cast<unsigned>(std::popcount(reals));
    for (unsigned half = 0; half < 2; ++half) {
        const __m512i lanes =
            _mm512_add_epi8(lane_vector(kLaneTables.lane_of_byte), _mm512_set1_epi8(static_cast<char>(4 * half)));
        order.values[half] =
            _mm512_maskz_permutexvar_epi8(~__mmask64{0}, lanes, _mm512_set1_epi64(static_cast<long long>(values)));
        const unsigned real_lanes = std::min(std::max(real_count, 4 * half) - 4 * half, 4U);
        order.real_lanes[half] = real_lanes == 0 ? 0 : ~std::uint64_t{0} >> (64 - 16 * real_lanes);
        order.integers[half] = real_lanes == 0;
    }
    return order;
}

// Four integers' `I4` fields, one a lane, in each lane's first four columns, where `text`
// holds their texts, one from each lane's first column, `value` marks their columns and
// `length` holds their lengths, over their lanes. False where one is not a plain integer of
// at most four columns: a minus and one to three digits, or one to four digits, without a
// leading zero before others or after the minus.
[[gnu::target(KORVALEN_LANES_TARGET)]] inline bool integer_fields(__m512i text, std::uint64_t value, __m512i length,
                                                                 __m512i& fields) {
    const LaneConstants& constants = unseen(kLaneConstants);
    const __m512i digit_zero = repeated<'0'>(constants);
    const std::uint64_t digits =
        _mm512_cmplt_epu8_mask(_mm512_sub_epi8(text, digit_zero), repeated<10>(constants)) & value;
    const std::uint64_t zeros = _mm512_cmpeq_epi8_mask(text, digit_zero) & value;
    const std::uint64_t minus = _mm512_cmpeq_epi8_mask(text, repeated<'-'>(constants)) & kLaneFirst;
    std::uint64_t misspelled = (value & ~(digits | minus)) | (kLaneFirst & ~(digits | minus));
    misspelled |= (minus << 1 & ~digits) | (value & kLaneFirst << 4);
    misspelled |= ((zeros & kLaneFirst) << 1 & value) | (minus << 1 & zeros);
    if (misspelled != 0) return false;
    // Right-justified: column c of the field is the text's column c + length - 4, a blank
    // before the text, where the shuffle gives 0 (as the text's characters all come after
    // the blank).
    const __m512i from = _mm512_add_epi8(lane_vector(unseen(kLaneTables).in_lane),
                                         _mm512_add_epi8(length, repeated<-4>(constants)));
    fields = _mm512_max_epu8(_mm512_shuffle_epi8(text, from), repeated<' '>(constants));
    return true;
}

// The columns of the bits `low` and `high` set, first those of `low` (from 0), `low_count`
// of them, then those of `high` (from 64), in the vector's bytes from the first on; `high`
// is looked at only where `with_high`.
[[gnu::target(KORVALEN_LANES_TARGET)]] inline __m512i bit_columns(__mmask64 low, __mmask64 high, unsigned low_count,
                                                                 bool with_high) {
    const __m512i columns = lane_vector(kLaneTables.column);
    const __m512i in_low = _mm512_maskz_compress_epi8(low, columns);
    if (!with_high) return in_low;
    const __m512i in_high = _mm512_maskz_compress_epi8(high, _mm512_add_epi8(columns, _mm512_set1_epi8(64)));
    const std::uint64_t after_low = low_count >= 64 ? 0 : ~std::uint64_t{0} << low_count;
    const __m512i from_high = _mm512_sub_epi8(columns, _mm512_set1_epi8(static_cast<char>(low_count)));
    return _mm512_mask_permutexvar_epi8(in_low, after_low, from_high, in_high);
}

// The texts of a group's eight values, four a vector, each from its lane's first column, and
// the columns of each lane its value fills; columns counted from the first value's first.
struct LaneTexts {
    __m512i text[2];
    std::uint64_t value[2];
    __m512i length[2];  // each lane's value's length, over the lane
    unsigned after;  // the column after the last value
    unsigned next;   // the first column of the value after them, 0 where none lies before `stop`
    // The first control character: the end of the record or line, or a tab; 128 where none
    // lies within the 128 columns looked at.
    unsigned stop;
};

// Whether `c`, the character after a group's last value, parts it from what follows: a
// blank, a tab, or the end of the record or line (a carriage return or a line feed).
inline bool parts_values(unsigned char c) { return c <= ' ' && (std::uint64_t{0x100002600} >> c & 1) != 0; }

// The eight values from `text` on, found from the blanks and control characters of 128
// columns and each moved to a lane of its own; false where fewer than eight end before the
// first control character, one is longer than kLongestValue, or the last is followed by
// neither a blank, a tab nor a line end. The value before `text` ends before it; blanks may
// come first. Sixty-four columns from `text` on must be readable, and so must as many past
// any 64 columns from there that hold no control character: the text held ends at one.
[[gnu::target(KORVALEN_LANES_TARGET)]] inline bool find_lane_texts(const char* text, const LaneOrder& order,
                                                                  LaneTexts& lanes) {
    const __m512i blank = _mm512_set1_epi8(' ');
    const __m512i low_window = _mm512_loadu_si512(text);
    const __mmask64 controls_low = _mm512_cmplt_epu8_mask(low_window, blank);
    // The values' edges, where a value starts or the blank after it, alternately, as the
    // column before the text counts as a blank: value v starts at edge 2v and ends before
    // edge 2v + 1. One compress of both finds where each value starts and how long it is.
    // Edges past the first control character are found too, and the values found are
    // checked to end before it: so the masks reach the compress from their compares by one
    // or two mask operations, the shortest way to it.
    const __mmask64 values_low = _mm512_cmpgt_epu8_mask(low_window, blank);
    const __mmask64 edges_low = _kxor_mask64(values_low, _kshiftli_mask64(values_low, 1));
    const std::uint64_t value_bits = _cvtmask64_u64(values_low);
    const auto low_count = static_cast<unsigned>(std::popcount(value_bits ^ value_bits << 1));
    // The second 64 columns are looked at only where the first hold no control character,
    // so that the text goes on past them; their edges from the columns one before each.
    __m512i high_window = _mm512_setzero_si512();
    __mmask64 edges_high = _cvtu64_mask64(0);
    std::uint64_t controls_high = ~std::uint64_t{0};
    unsigned high_count = 0;
    const bool goes_on = _cvtmask64_u64(controls_low) == 0;
    if (goes_on) {
        high_window = _mm512_loadu_si512(text + value_starts::kWindow);
        controls_high = _mm512_cmplt_epu8_mask(high_window, blank);
        const __mmask64 values_high = _mm512_cmpgt_epu8_mask(high_window, blank);
        const __mmask64 values_before =
            _mm512_cmpgt_epu8_mask(_mm512_loadu_si512(text + value_starts::kWindow - 1), blank);
        edges_high = _kxor_mask64(values_high, values_before);
        high_count = static_cast<unsigned>(std::popcount(_cvtmask64_u64(values_high) ^ _cvtmask64_u64(values_before)));
    }
    const unsigned edge_count = low_count + high_count;
    if (edge_count < 2 * kValues) return false;
    lanes.stop = goes_on ? static_cast<unsigned>(value_starts::kWindow + std::countr_zero(controls_high))
                         : static_cast<unsigned>(std::countr_zero(_cvtmask64_u64(controls_low)));
    const __m512i edges = bit_columns(edges_low, edges_high, low_count, goes_on);
    // Each value's length in the byte of its start, edge 2v.
    const __m512i lengths = _mm512_sub_epi8(_mm512_srli_epi16(edges, 8), edges);
    if (_mm512_mask_cmpgt_epu8_mask(0x5555, lengths, _mm512_set1_epi8(kLongestValue)) != 0) return false;
    // The last value's end and the next value's start, edges 15 and 16, in the first two bytes.
    const auto around = static_cast<std::uint32_t>(_mm512_cvtsi512_si32(_mm512_maskz_permutexvar_epi8(
        ~__mmask64{0}, _mm512_set1_epi16(static_cast<short>(2 * kValues << 8 | (2 * kValues - 1))), edges)));
    lanes.after = around & 0xFF;
    if (lanes.after > lanes.stop || !parts_values(static_cast<unsigned char>(text[lanes.after]))) return false;
    const unsigned next = around >> 8 & 0xFF;
    lanes.next = edge_count > 2 * kValues && next < lanes.stop ? next : 0;
    const __m512i in_lane = lane_vector(kLaneTables.in_lane);
    for (unsigned half = 0; half < 2; ++half) {
        const __m512i from =
            _mm512_add_epi8(_mm512_maskz_permutexvar_epi8(~__mmask64{0}, order.values[half], edges), in_lane);
        lanes.text[half] = _mm512_maskz_permutex2var_epi8(~__mmask64{0}, low_window, from, high_window);
        lanes.length[half] = _mm512_maskz_permutexvar_epi8(~__mmask64{0}, order.values[half], lengths);
        lanes.value[half] = _mm512_cmplt_epu8_mask(in_lane, lanes.length[half]);
    }
    return true;
}

// Where the fields of a run's groups go. Groups that are the fields of records laid one after
// another in memory, each field one blank after the one before, take their eight fields with
// one permute and one store; others field by field.
struct GroupStores {
    std::size_t record_groups = 0;  // the groups from the run's first that are so
    LaneOrder order{};              // their lane order
    // For each column of the record from its first field's on, the byte of the two vectors
    // of fields that goes there, and the columns that hold fields.
    __m512i from_fields{};
    std::uint64_t field_columns = 0;
};

[[gnu::target(KORVALEN_LANES_TARGET)]] inline GroupStores group_stores(const FreeTarget* group,
                                                                      std::size_t groups) {
    GroupStores stores;
    unsigned reals = 0;
    if (!group->group_is_record || !station_fields(group, reals)) return stores;
    stores.order = lane_order(reals);
    alignas(64) std::uint8_t from[64] = {};
    const char* const first = static_cast<const char*>(group->place);
    unsigned column = 0;
    for (unsigned v = 0; v < kValues; ++v) {
        const unsigned columns = group[v].columns;
        if (static_cast<const char*>(group[v].place) != first + column || column + columns > 64) return stores;
        for (unsigned c = 0; c < columns; ++c) {
            from[column + c] = static_cast<std::uint8_t>(16 * stores.order.lane[v] + c);
            stores.field_columns |= std::uint64_t{1} << (column + c);
        }
        column += columns + 1;
    }
    stores.from_fields = _mm512_load_si512(from);
    stores.record_groups = std::min<std::size_t>(groups, group->records_in_row);
    return stores;
}

// The fields of one vector of a group's values, made the short way where it holds integers
// alone.
[[gnu::target(KORVALEN_LANES_TARGET)]] inline bool vector_fields(const LaneTexts& lanes, const LaneOrder& order,
                                                                unsigned half, __m512i& fields) {
    if (order.integers[half]) return integer_fields(lanes.text[half], lanes.value[half], lanes.length[half], fields);
    return lane_fields(lanes.text[half], lanes.value[half], lanes.length[half], order.real_lanes[half], fields);
}

// The fields of the eight values of `lanes`, laid in `order`, into the targets of `group`,
// the run's group `index`; false, and no target changed, where their digits do not decide
// them. Both vectors are made before either is tested, so that their chains overlap.
[[gnu::target(KORVALEN_LANES_TARGET)]] inline bool put_group_fields(const LaneTexts& lanes, const LaneOrder& order,
                                                                   const FreeTarget* group, std::size_t index,
                                                                   const GroupStores& stores) {
    __m512i first_fields = _mm512_setzero_si512();
    __m512i last_fields = _mm512_setzero_si512();
    const bool first_decided = vector_fields(lanes, order, 0, first_fields);
    const bool last_decided = vector_fields(lanes, order, 1, last_fields);
    if (!(first_decided & last_decided)) return false;
    if (index < stores.record_groups) {
        const __m512i record = _mm512_permutex2var_epi8(first_fields, stores.from_fields, last_fields);
        _mm512_mask_storeu_epi8(group->place, stores.field_columns, record);
        return true;
    }
    alignas(64) std::uint64_t words[16];
    _mm512_store_si512(words, first_fields);
    _mm512_store_si512(words + 8, last_fields);
    for (unsigned v = 0; v < kValues; ++v) {
        field_from_text::store_columns(static_cast<char*>(group[v].place), words[2 * order.lane[v]], group[v].columns);
    }
    return true;
}

// The first column of `line` on that is not a blank, nullptr where the first 64 all are.
[[gnu::target(KORVALEN_LANES_TARGET)]] inline const char* line_text(const char* line) {
    const std::uint64_t blanks = _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(line), _mm512_set1_epi8(' '));
    return ~blanks == 0 ? nullptr : line + std::countr_zero(~blanks);
}

// See StationGroupTake. One loop takes the groups of the record and then those of the lines
// after it: a group of the record counts as taken at once, those of a line once the line is
// taken whole.
[[gnu::target(KORVALEN_LANES_TARGET)]] inline StationGroupRun take_lane_groups(const char* text, const char* end,
                                                                              std::string_view ahead,
                                                                              std::span<const FreeTarget> targets) {
    const std::size_t groups = targets.size() / kValues;
    StationGroupRun run;
    run.after = text;
    if (groups == 0) return run;
    const GroupStores stores = group_stores(targets.data(), groups);
    const char* const held_end = ahead.data() + ahead.size();
    const char* line = nullptr;  // the line of `ahead` read, nullptr while in the record
    std::size_t taken = 0;       // the groups read, those of the line read among them
    // The order of the groups past the records', made again only where their fields change.
    unsigned other_reals = ~0U;
    LaneOrder other_order{};
    while (taken != groups) {
        const FreeTarget* const group = targets.data() + kValues * taken;
        const LaneOrder* order = &stores.order;
        if (taken >= stores.record_groups) {
            unsigned reals = 0;
            if (!group->starts_group || !station_fields(group, reals)) break;
            if (reals != other_reals) {
                other_reals = reals;
                other_order = lane_order(reals);
            }
            order = &other_order;
        }
        // A line's values are looked for from its first column, its blanks among them, and
        // from its first value where they reach past the columns looked at from there.
        LaneTexts lanes;
        bool found = find_lane_texts(text, *order, lanes);
        if (!found && *text == ' ') {
            text = line_text(text);
            found = text != nullptr && find_lane_texts(text, *order, lanes);
        }
        if (!found || !put_group_fields(lanes, *order, group, taken, stores)) break;
        ++taken;
        if (line == nullptr) {
            run.targets = kValues * taken;
            run.after = text + lanes.after;
        }
        if (lanes.next != 0) {
            text += lanes.next;
            continue;
        }
        // The text ends after the group's values, or goes on past the columns looked at.
        if (lanes.stop == 2 * value_starts::kWindow) break;
        const char* const stop = text + lanes.stop;
        if (line == nullptr) {
            // The record's values end with its groups: the lines after it, for as long as
            // each holds groups alone, up to a line end held.
            if (stop != end || ahead.empty()) break;
            line = ahead.data();
        } else {
            const std::size_t feed_at = *stop == '\r' ? 1 : 0;
            if (stop + feed_at >= held_end || stop[feed_at] != '\n') break;
            line = stop + feed_at + 1;
            run.targets = kValues * taken;
            ++run.lines;
            run.bytes = static_cast<std::size_t>(line - ahead.data());
        }
        text = line;
    }
    return run;
}

}  // namespace korvalen::station_group

#undef KORVALEN_LANES_TARGET

#endif
