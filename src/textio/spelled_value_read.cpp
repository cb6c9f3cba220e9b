/*
 * Converts value texts that may carry a repeat count, and turns each text it refuses into a
 * failure that names its column. A text is cut at the next separator, split at its first "*" into
 * count and value, then parsed and put into one target or several. Short and long texts differ
 * only in how their parts are made; from there on both take the same path. Errors leave by
 * exception, so a function that returns has accepted its text.
 */
#include "textio/spelled_value_read.h"

#include <optional>

#include "textio/common_value_text.h"
#include "textio/general_value_text.h"
#include "textio/scanned_number_puts.h"
#include "textio/shown_text.h"

namespace korvalen {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

const char* kind_name(ValueKind kind) { return kind == ValueKind::integer ? "an integer" : "a real number"; }

// A value text held whole converts as it stands.
ValueTexts whole_text(std::string_view text) { return {text, text, text, text.size()}; }

std::string shown(const ValueTexts& text) { return shown_text(text.head, text.length); }

// A value that begins with "(" where a number is expected.
void refuse_parenthesis(const ReadPlace& place, const ValueTexts& text, std::uint64_t at) {
    // The head must hold at least one character here, so the value after a "*" is passed in only
    // once its length is known not to be 0.
    if (text.head.front() == '(') place.fail(8, at, shown(text) + " is not a number");
}

// Parses into a local first, so a refused text leaves the target as it was. It returns only once
// the target is filled.
void store(const ReadPlace& place, const ValueTexts& text, std::uint64_t at, const FreeTarget& target) {
    ValueTextResult result;
    if (target.kind == ValueKind::integer) {
        std::int32_t value = 0;
        result = parse_integer_text(text.integer, value);
        if (result == ValueTextResult::ok) return put_integer(target, value);
    } else {
        float value = 0.0F;
        result = parse_real_text(text.real, value);
        if (result == ValueTextResult::ok) return put_real(target, value);
    }
    if (result == ValueTextResult::out_of_range) {
        place.fail(8, at, shown(text) + " is outside the range of " + kind_name(target.kind));
    }
    place.fail(4, at, shown(text) + " is not " + kind_name(target.kind));
}

// Stores one value text into every target of `targets`, converting it at most once for
// each kind.
void store_repeated(const ReadPlace& place, const ValueTexts& text, std::uint64_t at,
                    std::span<const FreeTarget> targets) {
    std::optional<std::int32_t> integer;
    std::optional<float> real;
    for (const FreeTarget& target : targets) {
        if (target.kind == ValueKind::integer) {
            // The first target of a kind has the text parsed into the local through a temporary
            // target, and later ones reuse it: "3*7" for an integer, a real and an integer is
            // parsed twice, not three times. A kind is parsed only when reached, so earlier
            // targets may be filled before a later kind fails.
            if (!integer) store(place, text, at, FreeTarget(integer.emplace()));
            put_integer(target, *integer);
        } else {
            if (!real) store(place, text, at, FreeTarget(real.emplace()));
            put_real(target, *real);
        }
    }
}

std::uint64_t repeat_count(const ReadPlace& place, const ValueTexts& count_text, std::uint64_t at) {
    if (count_text.length == 0) place.fail(8, at, "a repeat \"*\" has no count before it");
    std::int32_t count = 0;
    // The failing cases need no break, since fail does not return.
    switch (parse_integer_text(count_text.integer, count)) {
        case ValueTextResult::ok: break;
        case ValueTextResult::out_of_range:
            place.fail(8, at, "repeat count " + shown(count_text) + " is outside the 32-bit range");
        case ValueTextResult::invalid_character:
            place.fail(4, at, "repeat count " + shown(count_text) + " is not an integer");
    }
    if (count < 1) place.fail(8, at, "repeat count " + shown(count_text) + " is below 1");
    return static_cast<std::uint64_t>(count);
}


// "2*3*4" gives the count "2" and the value "3*4"; "*5" gives an empty count, which repeat_count
// refuses.
SpelledValue spelled_value(std::string_view text, std::uint64_t at) {
    SpelledValue spelled{whole_text(text), false, {}, {}, at};
    std::size_t star = text.find('*');
    if (star != std::string_view::npos) {
        spelled.has_count = true;
        spelled.count = whole_text(text.substr(0, star));
        spelled.value = whole_text(text.substr(star + 1));
    }
    return spelled;
}

}  // namespace

SpelledValue spelled_value(LongValueText& text, std::uint64_t at) {
    SpelledValue spelled{text.value(), text.has_count(), {}, {}, at};
    if (spelled.has_count) {
        spelled.count = text.count();
        // With a count, value() is the part after the "*", so it is moved before the whole text's
        // head and length are put in. The integer and real forms left in `whole` are still the
        // value's, good only for texts without a count.
        spelled.value = spelled.whole;
        spelled.whole.head = text.head();
        spelled.whole.length = text.length();
    }
    return spelled;
}

std::size_t take_spelled_value(const ReadPlace& place, const SpelledValue& text, const char*& next, const char* end,
                               std::span<const FreeTarget> targets) {
    refuse_parenthesis(place, text.whole, text.at);
    if (!text.has_count) {
        store(place, text.whole, text.at, targets.front());
        return 1;
    }
    std::uint64_t count = repeat_count(place, text.count, text.at);
    // A count beyond the targets left is no error: "100*0" with three targets fills three and
    // returns 3.
    std::size_t taken = count < targets.size() ? static_cast<std::size_t>(count) : targets.size();
    if (text.value.length == 0) {
        // "r*" before a blank, a tab, a comma or the record end: r null values. A slash
        // there ends the read; a blank or tab is taken with the "*".
        if (next != end && *next == '/') return 0;
        if (next != end && is_blank(*next)) ++next;
        return taken;
    }
    // The text after "r*" is a value text for the targets, so a further "*" is a character
    // that does not belong to a number.
    const std::uint64_t value_at = text.at + text.count.length + 1;
    // For "3*(1" at offset 10 the value stands at offset 12, reported as column 13.
    refuse_parenthesis(place, text.value, value_at);
    store_repeated(place, text.value, value_at, targets.first(taken));
    return taken;
}

std::size_t read_spelled_value(const ReadPlace& place, const char*& next, const char* end,
                               std::span<const FreeTarget> targets) {
    // `next` must end on the separator before the value is taken, as that character decides what
    // "r*" alone means.
    const char* start = next;
    while (next != end && !is_value_separator(*next)) ++next;
    std::string_view text(start, static_cast<std::size_t>(next - start));
    if (text.size() <= kLongValueText) {
        return take_spelled_value(place, spelled_value(text, place.column_offset(start)), next, end, targets);
    }
    LongValueText long_text;
    long_text.add(text);
    return take_spelled_value(place, spelled_value(long_text, place.column_offset(start)), next, end, targets);
}

}  // namespace korvalen
