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

#include <cstdint>
#include <cstring>

#include "textio/field_from_text.h"
#include "textio/free_format.h"
#include "textio/station_group_spans.h"
#include "textio/text_words.h"

namespace korvalen::station_group {

#define KORVALEN_LANES_TARGET "avx2,bmi,bmi2,popcnt,avx512f,avx512bw,avx512vbmi,avx512vbmi2"

// The margin of the rounding, scaled to eight digits after the thousandths: for a field of
// `whole` digits before its point (1 to 4), the first `lead`, and `drop` digits after the
// thousandths (0 to 8), field_from_text's margin in units of the last digit times
// 10^(8 - drop), so that the rounding compares the same numbers, each times the same factor.
// None where no digit is dropped.
struct ScaledMargins {
    std::uint32_t margin[4 * 10 * 9] = {};
    constexpr ScaledMargins() {
        for (unsigned whole = 1; whole <= 4; ++whole) {
            for (unsigned lead = 0; lead <= 9; ++lead) {
                for (unsigned drop = 1; drop <= 8; ++drop) {
                    margin[index(whole, lead, drop)] = static_cast<std::uint32_t>(
                        field_from_text::kRounding.margin[whole][lead][drop] * text_words::kPowersOfTen[8 - drop]);
                }
            }
        }
    }
    static constexpr unsigned index(unsigned whole, unsigned lead, unsigned drop) {
        return ((whole - 1) * 10 + lead) * 9 + drop;
    }
};
inline constexpr ScaledMargins kScaledMargins;

// Half of one thousandth, scaled as the margins are.
inline constexpr std::int32_t kScaledHalf = 50'000'000;

// Bit 0 of each 16-bit lane of a 64-bit mask, and bit 15.
inline constexpr std::uint64_t kLaneFirst = 0x0001000100010001;
inline constexpr std::uint64_t kLaneLast = 0x8000800080008000;

// The lowest bit set in each lane of `bits`, every lane of which has one.
inline std::uint64_t lowest_in_lanes(std::uint64_t bits) { return bits & ~(bits - kLaneFirst); }

// Every bit of the lanes in which `bits` sets one.
inline std::uint64_t lanes_with(std::uint64_t bits) {
    const std::uint64_t low = ~kLaneLast;
    const std::uint64_t any = (((bits & low) + low) | bits) & kLaneLast;
    return (any >> 15) * 0xFFFF;
}

// Vectors of constant bytes, built once.
struct LaneTables {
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
        : in_lane{}, lane_of_byte{}, exponent_parts{}, tens_ones{}, shift_up{}, shift_down{} {
        for (int b = 0; b < 64; ++b) {
            const int column = b % 16;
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
    const __m512i first = _mm512_maskz_set1_epi8(negative * 0xFFFF, 1);
    // The exponent: its two digits' value, negated after a minus, 0 without one.
    const __m512i parts_at = _mm512_add_epi8(mantissa_to, lane_vector(kLaneTables.exponent_parts));
    const __m512i parts = _mm512_shuffle_epi8(text, parts_at);
    const std::uint64_t lettered = lanes_with(letters);
    const __m512i exponent_digits = _mm512_maskz_sub_epi8(lettered, parts, _mm512_set1_epi8('0'));
    __m512i exponent = lane_broadcast(_mm512_maddubs_epi16(exponent_digits, lane_vector(kLaneTables.tens_ones)));
    exponent = _mm512_mask_sub_epi8(exponent, lanes_with(minus & letters << 1), _mm512_setzero_si512(), exponent);

    // The field's point lies `moved` columns into the lane's text: one to four digits before
    // it, a minus before them where negative; at most eleven digits after it, eight after
    // the thousandths, and no leading zero before others.
    const __m512i moved = _mm512_add_epi8(point_at, exponent);
    const __m512i fraction =
        _mm512_sub_epi8(_mm512_mask_sub_epi8(mantissa_to, lanes_with(points), mantissa_to, _mm512_set1_epi8(1)), moved);
    const __m512i lead = lane_broadcast(_mm512_shuffle_epi8(text, first));
    const std::uint64_t leading_zero = _mm512_cmpeq_epi8_mask(lead, _mm512_set1_epi8('0'));
    const std::uint64_t out_of_field =
        _mm512_cmpgt_epi8_mask(moved, _mm512_set1_epi8(4)) |
        _mm512_cmplt_epi8_mask(moved, _mm512_add_epi8(first, _mm512_set1_epi8(1))) |
        _mm512_cmplt_epi8_mask(exponent, _mm512_set1_epi8(-3)) |
        _mm512_cmpgt_epi8_mask(fraction, _mm512_set1_epi8(11)) |
        (leading_zero & (_mm512_cmpgt_epi8_mask(moved, _mm512_set1_epi8(1)) | negative * 0xFFFF));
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
    columns = _mm512_mask_mov_epi8(columns, _mm512_cmplt_epi8_mask(from, _mm512_setzero_si512()), _mm512_set1_epi8(' '));
    columns = _mm512_mask_mov_epi8(columns, _mm512_cmpge_epi8_mask(from, mantissa_to), _mm512_set1_epi8('0'));
    constexpr std::uint64_t kPointColumns = kLaneFirst << 4;
    columns = _mm512_mask_mov_epi8(columns, kPointColumns, _mm512_set1_epi8('.'));

    // The digits after the thousandths as one number of eight digits, in each lane's third
    // 32-bit word; the margin beside it, from the table by the field's digits.
    const __m512i pairs = _mm512_maddubs_epi16(_mm512_sub_epi8(columns, _mm512_set1_epi8('0')),
                                               lane_vector(kLaneTables.tens_ones));
    const __m512i fours = _mm512_madd_epi16(pairs, _mm512_set1_epi32(1 << 16 | 100));
    const __m512i weighted = _mm512_mullo_epi32(fours, _mm512_set4_epi32(1, 10000, 0, 0));
    const __m512i rest = _mm512_add_epi32(weighted, _mm512_maskz_shuffle_epi32(~__mmask16{0}, weighted, _MM_PERM_CDAB));
    const __m512i byte = _mm512_set1_epi32(0xFF);
    const __m512i whole = _mm512_and_si512(_mm512_sub_epi8(moved, first), byte);
    const __m512i drop = _mm512_and_si512(
        _mm512_max_epi8(_mm512_sub_epi8(fraction, _mm512_set1_epi8(3)), _mm512_setzero_si512()), byte);
    const __m512i lead_digit = _mm512_and_si512(_mm512_sub_epi8(lead, _mm512_set1_epi8('0')), byte);
    const __m512i margin_at = _mm512_add_epi32(
        _mm512_add_epi32(_mm512_mullo_epi32(_mm512_sub_epi32(whole, _mm512_set1_epi32(1)), _mm512_set1_epi32(90)),
                         _mm512_mullo_epi32(lead_digit, _mm512_set1_epi32(9))),
        drop);
    constexpr __mmask16 kRestWords = 0x4444;
    const __m512i margin =
        _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), kRestWords, margin_at, kScaledMargins.margin, 4);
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

// The lanes of `texts`, four values' texts from their first columns, that are values:
// each lane's first `length` columns.
inline std::uint64_t value_columns(const std::uint32_t* length) {
    std::uint64_t columns = 0;
    for (unsigned lane = 0; lane < 4; ++lane) columns |= ((std::uint64_t{1} << length[lane]) - 1) << (16 * lane);
    return columns;
}

// The lanes of the `F8.3` fields among four values, from bit `first` of `reals` on.
[[gnu::target(KORVALEN_LANES_TARGET)]] inline std::uint64_t real_lane_columns(unsigned reals, unsigned first) {
    return _pdep_u64(reals >> first, kLaneFirst) * 0xFFFF;
}

// Four values' texts, each from its start, one a lane.
[[gnu::target(KORVALEN_LANES_TARGET)]] inline __m512i lane_texts(const char* text, const std::uint32_t* start) {
    const auto at = [&](unsigned v) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + start[v])); };
    const __m256i low = _mm256_inserti128_si256(_mm256_castsi128_si256(at(0)), at(1), 1);
    const __m256i high = _mm256_inserti128_si256(_mm256_castsi128_si256(at(2)), at(3), 1);
    return _mm512_maskz_inserti64x4(~__mmask8{0}, _mm512_maskz_inserti64x4(~__mmask8{0}, _mm512_setzero_si512(), low, 0), high, 1);
}

// Takes the eight values of a station group from `text` on, the first value's first column,
// up to `end`, the end of a whole record held, for the eight targets from `targets` on: true,
// with `length` the columns from `text` to the end of the last value, where all eight are
// short values parted by blanks alone whose digits decide their fields. Sixty-four columns
// past `end` must be readable.
[[gnu::target(KORVALEN_LANES_TARGET)]] inline bool take_lane_group(const char* text, const char* end,
                                                                  const FreeTarget* targets, unsigned& length) {
    unsigned reals = 0;
    GroupSpans spans;
    if (!station_fields(targets, reals) || !find_group_spans(text, end, spans)) return false;
    __m512i first_fields;
    __m512i last_fields;
    if (!lane_fields(lane_texts(text, spans.start), value_columns(spans.length), real_lane_columns(reals, 0),
                     first_fields) ||
        !lane_fields(lane_texts(text, spans.start + 4), value_columns(spans.length + 4), real_lane_columns(reals, 4),
                     last_fields)) {
        return false;
    }
    alignas(64) std::uint64_t words[16];
    _mm512_store_si512(words, first_fields);
    _mm512_store_si512(words + 8, last_fields);
    for (unsigned v = 0; v < kValues; ++v) {
        field_from_text::store_columns(static_cast<char*>(targets[v].place), words[2 * v], targets[v].columns);
    }
    length = spans.end;
    return true;
}

}  // namespace korvalen::station_group

#undef KORVALEN_LANES_TARGET

#endif
