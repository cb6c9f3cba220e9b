#pragma once
// The check of text as written with the instructions every machine of its kind has: each
// field is checked in a 64-bit word, the eight columns that end with the field's last
// (first column lowest), and every rule is a few operations on the word's eight bytes at
// once against masks of what each of its columns allows. A field's columns are at the same
// places of its word wherever the field lies, so the masks are the same for every field of
// a kind, and a record's fields and a group's words (each value right-justified in its own
// word) are checked alike. The whole parts of two fields, a real's and a narrow integer's,
// are joined in one word for the rules of their leads, the most of the check.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "textio/layout_columns.h"
#include "textio/record_layout.h"
#include "textio/text_words.h"
#include "textio/as_written/column_classes.h"
#include "textio/as_written/shared_takes.h"
#include "textio/as_written/written_fields.h"

namespace korvalen::as_written {

// The columns [first, first + 8) of `columns` as the bytes of a word, each in it as `byte`.
constexpr std::uint64_t word_bytes(std::uint64_t columns, std::size_t first, std::uint64_t byte) {
    std::uint64_t bytes = 0;
    for (std::size_t j = 0; j < 8; ++j) {
        if (first + j < 64 && ((columns >> (first + j)) & 1) != 0) bytes |= byte << (8 * j);
    }
    return bytes;
}

// What each column of a word allows: the word holds columns `first` to `first` + 7 of a
// text spelled as `columns` says, of which those in `checked` are the word's to check, and
// `field` are its field's and the one before them (where an `I1` field's minus would be).
struct FieldWordRules {
    // [G8] A column of one character (a blank, a point, a line end): 0xFF in `exact`, the
    // character in `character`.
    std::uint64_t exact = 0;
    std::uint64_t character = 0;
    // The high bit of a digit's columns, of a whole part's lead and of a field's first column.
    std::uint64_t digit = 0;
    std::uint64_t lead = 0;
    std::uint64_t start = 0;
    // [G11] 0xFF where a negative zero of the word's field has its minus and its zeros, and
    // those characters.
    std::uint64_t sign_columns = 0;
    std::uint64_t signs = 0;

    constexpr FieldWordRules() = default;
    constexpr FieldWordRules(const WrittenColumns& columns, std::size_t first, std::uint64_t checked,
                        std::uint64_t field) {
        const std::uint64_t minus = negative_zero_minus_columns(columns) & field;
        const std::uint64_t zero = negative_zero_zero_columns(columns) & field;
        exact = word_bytes((columns.blank | columns.point) & checked, first, 0xFF);
        character = word_bytes(columns.blank & checked, first, ' ') | word_bytes(columns.point & checked, first, '.');
        digit = word_bytes(columns.digit & checked, first, 0x80);
        lead = word_bytes(columns.lead & checked, first, 0x80);
        start = word_bytes(columns.field_start & checked, first, 0x80);
        sign_columns = word_bytes(minus | zero, first, 0xFF);
        signs = word_bytes(minus, first, '-') | word_bytes(zero, first, '0');
    }
};

// The columns of `word` that break `rules`. A lead's neighbours lie in its word: the column
// after it is in its field, and the one before it is in its field, or the lead starts its
// field.
//
// A column's class is the high bit of its byte after one addition: with the character less
// the class's lowest (by an exclusive or), adding 0x7F sets the high bit of every byte
// but the class's character, and adding 0x76 that of every byte but a digit's. That holds
// for characters below 0x80, whose sums stay within their bytes; a character from 0x80 up
// makes its field wrong by its own high bit, whatever the sums carry into its neighbours
// (misspelled_word_without_lead, which every field's whole word goes through, finds it).
// Only the high bits are kept: every mask of the rules has those alone.
[[gnu::always_inline]] inline std::uint64_t misspelled_word(std::uint64_t word, const FieldWordRules& rules) {
    using text_words::kEachByte;
    const std::uint64_t digit_value = word ^ (kEachByte * '0');
    const std::uint64_t not_digit = digit_value + kEachByte * 0x76;
    const std::uint64_t not_zero = digit_value + kEachByte * 0x7F;
    const std::uint64_t not_blank = (word ^ (kEachByte * ' ')) + kEachByte * 0x7F;
    const std::uint64_t not_minus = (word ^ (kEachByte * '-')) + kEachByte * 0x7F;
    // [G8] each column holds a character its field allows there: its one character, a
    // digit, or in a whole part a blank, a minus or a digit, and [G9] a minus or a digit
    // only before a digit;
    return ((word ^ rules.character) & rules.exact) | (not_digit & rules.digit) |
           (rules.lead & not_blank & ((not_digit >> 8) | (not_minus & not_digit))) |
           // [G10] and a zero at a field's first column, or without a digit before it, is a
           // leading zero.
           (rules.lead & ~not_zero & ((not_digit << 8) | rules.start));
}

// The columns of `word` that break `rules`, which have no lead: its one-character columns
// and its digits; and [G8] every column of the word that holds a character from 0x80 up.
[[gnu::always_inline]] inline std::uint64_t misspelled_word_without_lead(std::uint64_t word,
                                                                         const FieldWordRules& rules) {
    using text_words::kEachByte;
    const std::uint64_t not_digit = (word ^ (kEachByte * '0')) + kEachByte * 0x76;
    return (word & text_words::kHighBits) | ((word ^ rules.character) & rules.exact) | (not_digit & rules.digit);
}

// [G11] 1 where `word` holds its field's value zero with a minus, else 0: a number, so that
// the words' outcomes are joined without a branch. Every field has the columns of a
// negative zero in its word.
[[gnu::always_inline]] inline std::uint64_t is_negative_zero(std::uint64_t word, const FieldWordRules& rules) {
    return ((word ^ rules.signs) & rules.sign_columns) == 0;
}

template <std::size_t Count>
constexpr bool have_sign_columns(const FieldWordRules (&words)[Count]) {
    for (const FieldWordRules& word : words) {
        if (word.sign_columns == 0) return false;
    }
    return true;
}

// The rules of two fields checked in three words: the whole parts of both joined in one,
// where the low field's lie in the low four columns of its word and the high field's in
// the high four of its own, and the other columns of each field in its word. The lead's
// rules, the most, are so applied to two whole parts at once. A field that pairs with no
// other is both fields of its pair, and its whole word is the joined one.
struct FieldPair {
    std::size_t low = 0;
    std::size_t high = 0;
    std::uint64_t low_bytes = ~std::uint64_t{0};  // the bytes of the joined word from the low field's
    FieldWordRules joined;
    FieldWordRules low_rest;  // no lead; the field's negative zero
    FieldWordRules high_rest;
};

// The rules of `rules` in the bytes of `bytes` alone, those of a negative zero aside.
constexpr FieldWordRules in_bytes(FieldWordRules rules, std::uint64_t bytes) {
    rules.exact &= bytes;
    rules.character &= bytes;
    rules.digit &= bytes;
    rules.lead &= bytes;
    rules.start &= bytes;
    return rules;
}

inline constexpr std::uint64_t kLowBytes = 0x00000000FFFFFFFF;

// Whether a field's lead and the columns its rules read around it lie in `bytes`: the column
// after each, and the one before each that does not start the field.
constexpr bool lead_lies_in(const FieldWordRules& rules, std::uint64_t bytes) {
    return ((rules.lead | (rules.lead << 8) | ((rules.lead & ~rules.start) >> 8)) & ~bytes) == 0;
}

template <std::size_t Count>
struct FieldPairs {
    FieldPair pairs[Count];
    std::size_t count = 0;

    constexpr explicit FieldPairs(const FieldWordRules (&fields)[Count]) {
        bool paired[Count] = {};
        for (std::size_t i = 0; i < Count; ++i) {
            if (paired[i]) continue;
            paired[i] = true;
            FieldPair& pair = pairs[count++];
            pair.low = pair.high = i;
            pair.joined = fields[i];
            pair.low_rest = pair.high_rest = in_bytes(fields[i], 0);
            const bool low = lead_lies_in(fields[i], kLowBytes);
            const bool high = lead_lies_in(fields[i], ~kLowBytes);
            for (std::size_t j = i + 1; j < Count && (low || high); ++j) {
                if (paired[j]) continue;
                if (low && lead_lies_in(fields[j], ~kLowBytes)) {
                    pair.high = j;
                } else if (high && lead_lies_in(fields[j], kLowBytes)) {
                    pair.low = j;
                } else {
                    continue;
                }
                paired[j] = true;
                pair.low_bytes = kLowBytes;
                const FieldWordRules& low_field = fields[pair.low];
                const FieldWordRules& high_field = fields[pair.high];
                pair.joined = in_bytes(low_field, kLowBytes);
                const FieldWordRules high_whole = in_bytes(high_field, ~kLowBytes);
                pair.joined.exact |= high_whole.exact;
                pair.joined.character |= high_whole.character;
                pair.joined.digit |= high_whole.digit;
                pair.joined.lead |= high_whole.lead;
                pair.joined.start |= high_whole.start;
                pair.low_rest = in_bytes(low_field, ~kLowBytes);
                pair.high_rest = in_bytes(high_field, kLowBytes);
                break;
            }
        }
    }
};

// Whether the fields' words `words` are spelled as `Pairs` say.
template <const auto& Pairs>
[[gnu::always_inline]] inline bool are_field_words_as_written(const std::uint64_t* words) {
    std::uint64_t wrong = 0;
    std::uint64_t negative_zero = 0;
    for (std::size_t i = 0; i < Pairs.count; ++i) {
        const FieldPair& pair = Pairs.pairs[i];
        const std::uint64_t low = words[pair.low];
        const std::uint64_t high = words[pair.high];
        const std::uint64_t joined = (low & pair.low_bytes) | (high & ~pair.low_bytes);
        wrong |= misspelled_word(joined, pair.joined) | misspelled_word_without_lead(low, pair.low_rest) |
                 misspelled_word_without_lead(high, pair.high_rest);
        negative_zero |= is_negative_zero(low, pair.low_rest) | is_negative_zero(high, pair.high_rest);
    }
    return (wrong | negative_zero) == 0;
}

// The rules of the words of a group of `Layout`'s values, word i the value of field i
// right-justified, as word_columns says.
template <const RecordLayout& Layout, const WrittenColumns& Columns>
struct GroupWordRules {
    FieldWordRules words[Layout.size];

    constexpr GroupWordRules() {
        for (std::size_t i = 0; i < Layout.size; ++i) {
            const std::uint64_t word = columns_below(8 * i + 8) & ~columns_below(8 * i);
            const std::size_t at = 8 * i + 8 - Layout.steps[i].width;
            words[i] = FieldWordRules(Columns, 8 * i, word, word & ~columns_below(at - (at > 0)));
        }
    }
};

// Whether the words of a group are spelled as `Columns` says their fields write them.
template <const RecordLayout& Layout, const WrittenColumns& Columns>
[[gnu::always_inline]] inline bool are_group_words_as_written(const std::uint64_t* words) {
    static constexpr GroupWordRules<Layout, Columns> kRules;
    static_assert(have_sign_columns(kRules.words), "each word has a negative zero's columns");
    static constexpr FieldPairs<Layout.size> kPairs(kRules.words);
    return are_field_words_as_written<kPairs>(words);
}

// The rules of a whole record of `Layout` spelled as `Columns` says, with `LineEnd` a
// carriage return and a line feed after it: field i in the word of the eight columns that
// end with its last, which checks the field's columns and the blanks before it there; the
// columns no field's word checks (blanks further before a field, the line end) in the
// record's own words, word k columns 8k to 8k + 7.
template <const RecordLayout& Layout, const WrittenColumns& Columns, bool LineEnd>
struct RecordWordRules {
    static constexpr std::size_t kLength = record_length(Layout);
    static constexpr std::size_t kWords = (kLength + (LineEnd ? 2 : 0) + 7) / 8;
    std::size_t field_word_start[Layout.size] = {};
    FieldWordRules fields[Layout.size];
    std::uint64_t exact[kWords] = {};
    std::uint64_t character[kWords] = {};

    static constexpr bool kFieldsEndPastEighthColumn = [] {
        for (std::size_t i = 0; i < Layout.size; ++i) {
            if (offset_of(Layout, i) + Layout.steps[i].width < 8) return false;
        }
        return true;
    }();
    static_assert(kFieldsEndPastEighthColumn, "each field's word lies within the record");

    constexpr RecordWordRules() {
        std::uint64_t checked_by_fields = 0;
        for (std::size_t i = 0; i < Layout.size; ++i) {
            const std::size_t at = offset_of(Layout, i);
            const std::size_t end = at + Layout.steps[i].width;
            const std::size_t first = end - 8;
            const std::size_t from = std::max(at - Layout.steps[i].skip_before, first);
            const std::uint64_t checked = columns_below(end) & ~columns_below(from);
            field_word_start[i] = first;
            fields[i] = FieldWordRules(Columns, first, checked, columns_below(end) & ~columns_below(at - (at > 0)));
            checked_by_fields |= checked;
        }
        const std::uint64_t line_end = LineEnd ? columns_below(kLength + 2) & ~columns_below(kLength) : 0;
        const std::uint64_t rest = (Columns.blank & ~checked_by_fields) | line_end;
        for (std::size_t k = 0; k < kWords; ++k) {
            exact[k] = word_bytes(rest, 8 * k, 0xFF);
            character[k] = word_bytes(Columns.blank & rest, 8 * k, ' ') |
                           word_bytes(line_end & (line_end >> 1), 8 * k, '\r') |
                           word_bytes(line_end & ~(line_end >> 1), 8 * k, '\n');
        }
    }
};

// The columns of the record's word `K` that break the rules no field's word checks.
template <const RecordLayout& Layout, const WrittenColumns& Columns, bool LineEnd, std::size_t K>
[[gnu::always_inline]] inline std::uint64_t misspelled_rest(const char* record) {
    static constexpr RecordWordRules<Layout, Columns, LineEnd> kRules;
    if constexpr (kRules.exact[K] == 0) {
        return 0;
    } else {
        return (text_words::load_word(record + 8 * K) ^ kRules.character[K]) & kRules.exact[K];
    }
}

template <const RecordLayout& Layout, const WrittenColumns& Columns, bool LineEnd, std::size_t... K>
[[gnu::always_inline]] inline bool is_record_as_written_in_words(const char* record, std::index_sequence<K...>) {
    static constexpr RecordWordRules<Layout, Columns, LineEnd> kRules;
    static_assert(have_sign_columns(kRules.fields), "each field's word has a negative zero's columns");
    static_assert(has_record_fields(Columns, kRules.kLength), "every column of the record is in a field's rules");
    static constexpr FieldPairs<Layout.size> kPairs(kRules.fields);
    std::uint64_t words[Layout.size];
    for (std::size_t i = 0; i < Layout.size; ++i) words[i] = text_words::load_word(record + kRules.field_word_start[i]);
    const std::uint64_t rest = (misspelled_rest<Layout, Columns, LineEnd, K>(record) | ... | 0);
    return rest == 0 && are_field_words_as_written<kPairs>(words);
}

// Whether the record at `record`, and with `LineEnd` the carriage return and line feed after
// it, is spelled as `Layout` writes it. Reads from the eighth column before each field's end
// (the record's first field starts past its blank, its word is read from before it) to the
// 64th column from the record's start.
template <const RecordLayout& Layout, bool LineEnd>
[[gnu::always_inline]] inline bool is_record_as_written_in_words(const char* record) {
    static constexpr WrittenColumns kColumns = record_columns<Layout>();
    using Rules = RecordWordRules<Layout, kColumns, LineEnd>;
    static_assert(Rules::kWords <= 8, "a record and its line end in 64 columns");
    return is_record_as_written_in_words<Layout, kColumns, LineEnd>(
        record, std::make_index_sequence<Rules::kWords>{});
}

}  // namespace korvalen::as_written
