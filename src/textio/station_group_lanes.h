#pragma once
// The eight values of a station group converted together, on machines with 64-column vectors
// that move bytes anywhere within a vector: each value's text in a 16-column lane of its own,
// four lanes a vector, and in every lane at once the number's parts found (sign, point,
// exponent), its `I4` or `F8.3` field cut from its digits, and the digits after the
// thousandths rounded by the margin field_from_text.h rounds by. A group any lane of which
// those digits do not decide is left whole to the value-by-value read.

#include "textio/vector_instructions.h"

#if defined(KORVALEN_AVX2_COLUMNS)

#include <immintrin.h>

#include <bit>
#include <cstdint>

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

// What the margin of the rounding is made of, for field_from_text's margin scaled to eight
// digits after the thousandths (times 10^(8 - drop), so that the rounding compares the same
// numbers, each times the same factor), `drop` digits after the thousandths (0 to 8): the
// bits of a field's whole part, for `whole` digits (1 to 4) the first of them `lead`, at
// 16 * (whole - 1) + lead; 10^(3 + drop) and 10^(8 - drop) by `drop`, 0 where none is dropped.
struct MarginParts {
    alignas(64) std::uint8_t bits[64] = {};
    alignas(64) std::uint64_t place[16] = {};
    alignas(64) std::uint64_t scale[16] = {};
    constexpr MarginParts() {
        for (unsigned whole = 1; whole <= 4; ++whole) {
            for (std::uint64_t lead = 0; lead <= 9; ++lead) {
                bits[16 * (whole - 1) + lead] = static_cast<std::uint8_t>(
                    std::bit_width((lead + 1) * text_words::kPowersOfTen[whole - 1] - 1));
            }
        }
        for (unsigned drop = 1; drop <= 8; ++drop) {
            place[drop] = text_words::kPowersOfTen[3 + drop];
            scale[drop] = text_words::kPowersOfTen[8 - drop];
        }
    }
};
inline constexpr MarginParts kMarginParts;

// Half of one thousandth, scaled as the margins are.
inline constexpr std::int32_t kScaledHalf = 50'000'000;

// Bit 0 of each 16-bit lane of a 64-bit mask.
inline constexpr std::uint64_t kLaneFirst = 0x0001000100010001;

// The lowest bit set in each lane of `bits`, every lane of which has one.
inline std::uint64_t lowest_in_lanes(std::uint64_t bits) { return bits & ~(bits - kLaneFirst); }

// Vectors of constant bytes, built once.
struct LaneTables {
    alignas(64) std::int8_t column[64];        // each byte's own column, 0 to 63
    alignas(64) std::int8_t in_lane[64];       // each byte's column in its lane
    alignas(64) std::int8_t lane_of_byte[64];  // the lane of each byte, 0 to 3
    alignas(64) std::int8_t exponent_parts[64];  // the exponent's digits, then its sign, from the letter
    alignas(64) std::int8_t tens_ones[64];     // 10, 1 for each pair of digit columns
    // The field's columns before its point take one column more where the exponent moves
    // the point past the mantissa's own (its exponent at least `shift_up`); those after it
    // one column less where the exponent moves it before (below `shift_down`).
    alignas(64) std::int8_t shift_up[64];
    alignas(64) std::int8_t shift_down[64];
    constexpr LaneTables()
        : column{}, in_lane{}, lane_of_byte{}, exponent_parts{}, tens_ones{}, shift_up{}, shift_down{} {
        for (int b = 0; b < 64; ++b) {
            const int column = b % 16;
            this->column[b] = static_cast<std::int8_t>(b);
            in_lane[b] = static_cast<std::int8_t>(column);
            lane_of_byte[b] = static_cast<std::int8_t>(b / 16);
            exponent_parts[b] = static_cast<std::int8_t>(column == 0 ? 2 : column == 1 ? 3 : 1);
            tens_ones[b] = static_cast<std::int8_t>(column % 2 == 0 ? 10 : 1);
            shift_up[b] = static_cast<std::int8_t>(column < 4 ? 4 - column : 127);
            shift_down[b] = static_cast<std::int8_t>(column >= 5 && column < 8 ? 5 - column : -128);
        }
    }
};
inline constexpr LaneTables kLaneTables;

[[gnu::target(KORVALEN_LANES_TARGET)]] inline __m512i lane_vector(const std::int8_t* bytes) {
    return _mm512_load_si512(bytes);
}

// Each lane's first byte, over the whole lane.
[[gnu::target(KORVALEN_LANES_TARGET)]] inline __m512i lane_broadcast(__m512i bytes) {
    return _mm512_shuffle_epi8(bytes, _mm512_setzero_si512());
}

// The column in its lane of the one bit each lane of `bits` sets, over the lane's bytes.
[[gnu::target(KORVALEN_LANES_TARGET)]] inline __m512i lane_column(std::uint64_t bits) {
    const __m512i columns = _mm512_maskz_compress_epi8(bits, lane_vector(kLaneTables.in_lane));
    return _mm512_maskz_permutexvar_epi8(~__mmask64{0}, lane_vector(kLaneTables.lane_of_byte), columns);
}

// Four values' fields, one a lane: the lane's first eight columns the field (an `I4` field
// in its first four), where `text` holds the values' texts, one from each lane's first
// column, `value` marks their columns and `real_lanes` the lanes of `F8.3` fields. False
// where a value's digits do not decide its field.
[[gnu::target(KORVALEN_LANES_TARGET)]] inline bool lane_fields(__m512i text, std::uint64_t value,
                                                              std::uint64_t real_lanes, __m512i& fields) {
    const __m512i in_lane = lane_vector(kLaneTables.in_lane);
    const std::uint64_t digits =
        _mm512_cmplt_epu8_mask(_mm512_sub_epi8(text, _mm512_set1_epi8('0')), _mm512_set1_epi8(10)) & value;
    const std::uint64_t points = _mm512_cmpeq_epi8_mask(text, _mm512_set1_epi8('.')) & value;
    const std::uint64_t minus = _mm512_cmpeq_epi8_mask(text, _mm512_set1_epi8('-')) & value;
    const std::uint64_t signs = (_mm512_cmpeq_epi8_mask(text, _mm512_set1_epi8('+')) & value) | minus;
    const std::uint64_t letters = (_mm512_cmpeq_epi8_mask(text, _mm512_set1_epi8('E')) |
                                   _mm512_cmpeq_epi8_mask(text, _mm512_set1_epi8('e'))) &
                                  value;
    const std::uint64_t negative = minus & kLaneFirst;
    // The spelling: an optional minus, a digit, digits and at most one point, then at most an
    // exponent letter, a sign and two digits. Integers have neither point nor exponent.
    std::uint64_t misspelled = value & ~(digits | points | signs | letters);
    misspelled |= signs & ~(negative | letters << 1);
    misspelled |= (letters << 1 & ~signs) | ((letters << 2 | letters << 3) & ~digits) | (letters << 4 & value);
    misspelled |= (kLaneFirst & ~(digits | negative)) | (negative << 1 & ~digits);
    misspelled |= ~real_lanes & (points | letters);
    const std::uint64_t value_end = value << 1 & ~value;
    const std::uint64_t mantissa_end = lowest_in_lanes(letters | value_end);
    // A number without a point has it at the mantissa's end.
    const std::uint64_t point = lowest_in_lanes(points | mantissa_end);
    misspelled |= points & ~point;
    if (misspelled != 0) return false;

    const __m512i point_at = lane_column(point);
    const __m512i mantissa_to = lane_column(mantissa_end);
    // Which lanes are negative, have a point and have an exponent, over their whole lanes:
    // from their first column, and from the columns of the point and the mantissa's end.
    const std::uint64_t negative_lanes = _mm512_cmpeq_epi8_mask(lane_broadcast(text), _mm512_set1_epi8('-'));
    const __m512i first = _mm512_maskz_set1_epi8(negative_lanes, 1);
    const std::uint64_t pointed = _mm512_cmpneq_epi8_mask(point_at, mantissa_to);
    const __m512i letter_at = _mm512_shuffle_epi8(_mm512_movm_epi8(letters), mantissa_to);
    const std::uint64_t lettered = _mm512_test_epi8_mask(letter_at, letter_at);
    // The exponent: its two digits' value, negated after a minus, 0 without one.
    const __m512i parts_at = _mm512_add_epi8(mantissa_to, lane_vector(kLaneTables.exponent_parts));
    const __m512i parts = _mm512_shuffle_epi8(text, parts_at);
    const __m512i exponent_digits = _mm512_maskz_sub_epi8(lettered, parts, _mm512_set1_epi8('0'));
    __m512i exponent = lane_broadcast(_mm512_maddubs_epi16(exponent_digits, lane_vector(kLaneTables.tens_ones)));
    const std::uint64_t below_one =
        lettered & _mm512_cmpeq_epi8_mask(_mm512_shuffle_epi8(parts, _mm512_set1_epi8(2)), _mm512_set1_epi8('-'));
    exponent = _mm512_mask_sub_epi8(exponent, below_one, _mm512_setzero_si512(), exponent);

    // The field's point lies `moved` columns into the lane's text: one to four digits before
    // it, a minus before them where negative; at most eleven digits after it, eight after
    // the thousandths, and no leading zero before others.
    const __m512i moved = _mm512_add_epi8(point_at, exponent);
    const __m512i fraction =
        _mm512_sub_epi8(_mm512_mask_sub_epi8(mantissa_to, pointed, mantissa_to, _mm512_set1_epi8(1)), moved);
    const __m512i lead = lane_broadcast(_mm512_shuffle_epi8(text, first));
    const std::uint64_t leading_zero = _mm512_cmpeq_epi8_mask(lead, _mm512_set1_epi8('0'));
    const std::uint64_t out_of_field =
        _mm512_cmpgt_epi8_mask(moved, _mm512_set1_epi8(4)) |
        _mm512_cmplt_epi8_mask(moved, _mm512_add_epi8(first, _mm512_set1_epi8(1))) |
        _mm512_cmplt_epi8_mask(exponent, _mm512_set1_epi8(-3)) |
        _mm512_cmpgt_epi8_mask(fraction, _mm512_set1_epi8(11)) |
        (leading_zero & (_mm512_cmpgt_epi8_mask(moved, _mm512_set1_epi8(1)) | negative_lanes));
    if (out_of_field != 0) return false;

    // Columns 0 to 7 of each lane: the field; 8 to 15: the eight digits after its
    // thousandths. Each is the text's column `moved` - 4 on from its own, one on where it
    // comes after the mantissa's point; blanks before the text, zeros after the mantissa.
    __m512i from = _mm512_add_epi8(moved, _mm512_sub_epi8(in_lane, _mm512_set1_epi8(4)));
    from = _mm512_mask_add_epi8(from, _mm512_cmpge_epi8_mask(exponent, lane_vector(kLaneTables.shift_up)), from,
                                _mm512_set1_epi8(1));
    from = _mm512_mask_sub_epi8(from, _mm512_cmplt_epi8_mask(exponent, lane_vector(kLaneTables.shift_down)), from,
                                _mm512_set1_epi8(1));
    __m512i columns = _mm512_shuffle_epi8(text, from);
    columns = _mm512_mask_mov_epi8(columns, _mm512_cmplt_epi8_mask(from, _mm512_setzero_si512()),
                                   _mm512_set1_epi8(' '));
    columns = _mm512_mask_mov_epi8(columns, _mm512_cmpge_epi8_mask(from, mantissa_to), _mm512_set1_epi8('0'));
    constexpr std::uint64_t kPointColumns = kLaneFirst << 4;
    columns = _mm512_mask_mov_epi8(columns, kPointColumns, _mm512_set1_epi8('.'));

    // The digits after the thousandths as one number of eight digits, in each lane's third
    // 32-bit word.
    const __m512i pairs = _mm512_maddubs_epi16(_mm512_sub_epi8(columns, _mm512_set1_epi8('0')),
                                               lane_vector(kLaneTables.tens_ones));
    const __m512i fours = _mm512_madd_epi16(pairs, _mm512_set1_epi32(1 << 16 | 100));
    const __m512i rest = _mm512_add_epi64(_mm512_maskz_mul_epu32(~__mmask16{0}, fours, _mm512_set1_epi64(10000)),
                                          _mm512_maskz_srli_epi64(~__mmask8{0}, fours, 32));
    const __m512i byte = _mm512_set1_epi64(0xFF);
    const __m512i drop = _mm512_and_si512(
        _mm512_max_epi8(_mm512_sub_epi8(fraction, _mm512_set1_epi8(3)), _mm512_setzero_si512()), byte);
    // The margin, in each lane's second 64-bit word: the bits of the whole part from the
    // field's digits, then ((10^(3 + drop) << bits) >> 25) + 1 times 10^(8 - drop).
    const __m512i bits_at = _mm512_add_epi8(_mm512_slli_epi16(_mm512_sub_epi8(_mm512_sub_epi8(moved, first),
                                                                               _mm512_set1_epi8(1)), 4),
                                            _mm512_sub_epi8(lead, _mm512_set1_epi8('0')));
    const __m512i whole_bits = _mm512_and_si512(
        _mm512_maskz_permutexvar_epi8(~__mmask64{0}, bits_at, _mm512_load_si512(kMarginParts.bits)), byte);
    const __m512i place = _mm512_maskz_permutex2var_epi64(~__mmask8{0}, _mm512_load_si512(kMarginParts.place), drop,
                                                          _mm512_load_si512(kMarginParts.place + 8));
    const __m512i scale = _mm512_maskz_permutex2var_epi64(~__mmask8{0}, _mm512_load_si512(kMarginParts.scale), drop,
                                                          _mm512_load_si512(kMarginParts.scale + 8));
    const __m512i shifted = _mm512_maskz_sllv_epi64(~__mmask8{0}, place, whole_bits);
    const __m512i margin = _mm512_maskz_mul_epu32(
        ~__mmask16{0}, _mm512_add_epi64(_mm512_maskz_srli_epi64(~__mmask8{0}, shifted, 25), _mm512_set1_epi64(1)),
        scale);
    constexpr __mmask16 kRestWords = 0x4444;
    const __m512i half = _mm512_set1_epi32(kScaledHalf);
    const __mmask16 near_half = _mm512_mask_cmpgt_epi32_mask(kRestWords, _mm512_add_epi32(rest, margin), half) &
                                _mm512_mask_cmplt_epi32_mask(kRestWords, rest, _mm512_add_epi32(half, margin));
    const __mmask16 up = _mm512_mask_cmpgt_epi32_mask(kRestWords, rest, half);
    // One thousandth more in the field's last column, where that is not a 9.
    const std::uint64_t last_columns = _pdep_u64(_pext_u32(up, kRestWords), kLaneFirst << 7);
    const std::uint64_t nines = _mm512_cmpeq_epi8_mask(columns, _mm512_set1_epi8('9'));
    if (near_half != 0 || (last_columns & nines) != 0) return false;
    fields = _mm512_mask_add_epi8(columns, last_columns, columns, _mm512_set1_epi8(1));
    return true;
}

// The lanes of the `F8.3` fields among four values, from bit `first` of `reals` on.
[[gnu::target(KORVALEN_LANES_TARGET)]] inline std::uint64_t real_lane_columns(unsigned reals, unsigned first) {
    return _pdep_u64(reals >> first, kLaneFirst) * 0xFFFF;
}

// The texts of a group's eight values, four a vector, each from its lane's first column, and
// the columns of each lane its value fills.
struct LaneTexts {
    __m512i text[2];
    std::uint64_t value[2];
    unsigned end;  // the column after the last value, from the group's first
};

// The blanks of the 64 columns at `window`, `left` columns of text held from it on, those
// past the text counted as blanks.
[[gnu::target(KORVALEN_LANES_TARGET)]] inline std::uint64_t lane_window_blanks(__m512i window, std::ptrdiff_t left) {
    return _mm512_cmpeq_epi8_mask(window, _mm512_set1_epi8(' ')) | ~value_starts::columns_below(left > 0 ? left : 0);
}

// The columns of the bits `low` and `high` set, first those of `low` (from 0) then those of
// `high` (from 64), in the vector's bytes from the first on.
[[gnu::target(KORVALEN_LANES_TARGET)]] inline __m512i bit_columns(std::uint64_t low, std::uint64_t high) {
    const __m512i columns = lane_vector(kLaneTables.column);
    const __m512i in_low = _mm512_maskz_compress_epi8(low, columns);
    const __m512i in_high = _mm512_maskz_compress_epi8(high, _mm512_add_epi8(columns, _mm512_set1_epi8(64)));
    const auto count = static_cast<unsigned>(std::popcount(low));
    const std::uint64_t after_low = count >= 64 ? 0 : ~std::uint64_t{0} << count;
    const __m512i from_high = _mm512_sub_epi8(columns, _mm512_set1_epi8(static_cast<char>(count)));
    return _mm512_mask_permutexvar_epi8(in_low, after_low, from_high, in_high);
}

// The eight values from `text` on, up to `end`, found from the blanks of 128 columns and each
// moved to a lane of its own; false where fewer than eight end within those columns or one
// is longer than kLongestValue. Sixty-four columns past `end` must be readable.
[[gnu::target(KORVALEN_LANES_TARGET)]] inline bool find_lane_texts(const char* text, const char* end,
                                                                  LaneTexts& lanes) {
    const std::ptrdiff_t left = end - text;
    const __m512i low_window = _mm512_loadu_si512(text);
    const __m512i high_window = left > value_starts::kWindow ? _mm512_loadu_si512(text + value_starts::kWindow)
                                                             : _mm512_set1_epi8(' ');
    const std::uint64_t blanks_low = lane_window_blanks(low_window, left);
    const std::uint64_t blanks_high = lane_window_blanks(high_window, left - value_starts::kWindow);
    // `text` starts a value: the column before it counts as a blank.
    const std::uint64_t starts_low = ~blanks_low & (blanks_low << 1 | 1);
    const std::uint64_t starts_high = ~blanks_high & (blanks_high << 1 | blanks_low >> 63);
    const std::uint64_t ends_low = blanks_low & ~(blanks_low << 1 | 1);
    const std::uint64_t ends_high = blanks_high & ~(blanks_high << 1 | blanks_low >> 63);
    if (std::popcount(ends_low) + std::popcount(ends_high) < static_cast<int>(kValues)) return false;
    const __m512i starts = bit_columns(starts_low, starts_high);
    const __m512i ends = bit_columns(ends_low, ends_high);
    const __m512i lengths = _mm512_sub_epi8(ends, starts);
    if (_mm512_mask_cmpgt_epu8_mask(0xFF, lengths, _mm512_set1_epi8(kLongestValue)) != 0) return false;
    const __m512i in_lane = lane_vector(kLaneTables.in_lane);
    for (unsigned half = 0; half < 2; ++half) {
        // The values of this half, 4 * half to 4 * half + 3, one a lane.
        const __m512i lane_values =
            _mm512_add_epi8(lane_vector(kLaneTables.lane_of_byte), _mm512_set1_epi8(static_cast<char>(4 * half)));
        const __m512i from =
            _mm512_add_epi8(_mm512_maskz_permutexvar_epi8(~__mmask64{0}, lane_values, starts), in_lane);
        lanes.text[half] = _mm512_maskz_permutex2var_epi8(~__mmask64{0}, low_window, from, high_window);
        lanes.value[half] =
            _mm512_cmplt_epu8_mask(in_lane, _mm512_maskz_permutexvar_epi8(~__mmask64{0}, lane_values, lengths));
    }
    lanes.end = static_cast<unsigned>(
        _mm512_cvtsi512_si32(_mm512_maskz_permutexvar_epi8(~__mmask64{0}, _mm512_set1_epi8(kValues - 1), ends))) & 0xFF;
    return true;
}

// Takes the eight values of a station group from `text` on, the first value's first column,
// up to `end`, the end of a whole record held, for the eight targets from `targets` on: true,
// with `length` the columns from `text` to the end of the last value, where all eight are
// short values parted by blanks alone whose digits decide their fields. Sixty-four columns
// past `end` must be readable.
[[gnu::target(KORVALEN_LANES_TARGET)]] inline bool take_lane_group(const char* text, const char* end,
                                                                  const FreeTarget* targets, unsigned& length) {
    unsigned reals = 0;
    LaneTexts lanes;
    __m512i first_fields;
    __m512i last_fields;
    if (!station_fields(targets, reals) || !find_lane_texts(text, end, lanes) ||
        !lane_fields(lanes.text[0], lanes.value[0], real_lane_columns(reals, 0), first_fields) ||
        !lane_fields(lanes.text[1], lanes.value[1], real_lane_columns(reals, 4), last_fields)) {
        return false;
    }
    alignas(64) std::uint64_t words[16];
    _mm512_store_si512(words, first_fields);
    _mm512_store_si512(words + 8, last_fields);
    for (unsigned v = 0; v < kValues; ++v) {
        field_from_text::store_columns(static_cast<char*>(targets[v].place), words[2 * v], targets[v].columns);
    }
    length = lanes.end;
    return true;
}

}  // namespace korvalen::station_group

#undef KORVALEN_LANES_TARGET

#endif
