#include <bit>
#include <optional>
#include <string>

#include "base/run_failure.h"
#include "textio/free_format.h"
#include "textio/common_number_scan.h"
#include "textio/common_value_text.h"
#include "textio/long_value_text.h"
#include "textio/group_read_tries.h"
#include "textio/field_from_text.h"
#include "textio/scanned_number_puts.h"
#include "textio/short_value_scan.h"
#include "textio/spelled_value_read.h"
#include "textio/station_group_read.h"
#include "textio/text_words.h"
#include "textio/value_starts.h"

namespace korvalen {

namespace {

// A value in a common spelling, converted for its target; nullptr when the text is spelled
// otherwise, or the general rules are to convert it.
const char* put_common_value(const char* text, const char* end, const FreeTarget& target) {
    ScannedNumber number;
    const char* stop = scan_common_number(text, number);
    if (stop == nullptr || (stop != end && !ends_number_text(*stop))) return nullptr;
    return put_scanned_number(number, target) ? stop : nullptr;
}

// Whether a line ends at `text`: at a line feed, or a carriage return before one.
bool line_end_at(const char* text) { return *text == '\n' || (*text == '\r' && text[1] == '\n'); }

// Where a short value may end: at a blank or a tab, or at `end`, the end of the text held,
// when that is the record's end (a piece that goes on may hold only the start of the value);
// or, in whole lines held up to `end` (`in_lines`), at the end of its line.
struct ShortValueEnd {
    const char* end;
    bool at_record_end;
    bool in_lines = false;

    bool ends(const char* stop) const {
        return *stop == ' ' || *stop == '\t' || (stop == end && at_record_end) || ends_line(stop);
    }
    bool ends_line(const char* stop) const { return in_lines && line_end_at(stop); }
};

// The first column from `text` on that is not a blank: up to 16 blanks passed over with one
// count, whatever their number, so that runs of varying length cost no guess of a branch.
// Tabs are left to pass_blanks.
const char* past_blanks(const char* text) {
    for (;;) {
        const unsigned blanks = short_value::leading_blanks(text);
        text += blanks;
        if (blanks != short_value::kColumns) return text;
    }
}

// One read of a target list: where it stands in the record, and the target it fills next.
// Its steps are the reading rules: pass over blanks; at a record's end take the next record,
// and whole records or groups as the program writes them where the group reads take them;
// then a value in a common spelling, a comma, a slash, or a value by the general rules.
class TargetScan {
public:
    TargetScan(RecordReader& in, const AsWrittenReads& groups, std::span<const FreeTarget> targets,
               bool accept_end_of_file, HeldRecords* held)
        : place_{in, {}},
          groups_(groups),
          first_(targets.data()),
          target_(targets.data()),
          last_(targets.data() + targets.size()),
          accept_end_of_file_(accept_end_of_file),
          held_(held) {
        if (held_ != nullptr) held_->records = 0;
    }

    FreeReadOutcome read() {
        if (!start_record()) return end_of_file();
        while (target_ != last_) {
            pass_blanks();
            if (next_ == end_) {
                // A record end separates values like a blank.
                if (piece_goes_on_) {
                    next_piece();
                } else if (!start_record()) {
                    return end_of_file();
                }
                continue;
            }
            if (piece_goes_on_ && value_goes_past_piece()) [[unlikely]] {
                keep_earlier_values();
                std::optional<std::size_t> taken = read_value_across_pieces();
                if (!taken) continue;
                if (*taken == 0) return FreeReadOutcome::done;
                took_values(*taken);
                continue;
            }
            if (target_->starts_group && (take_group_values() || take_station_group())) continue;
            if (take_short_values()) continue;
            // A common value or a comma fills or leaves this target alone.
            if (target_->columns != 0) keep_earlier_values();
            const char* stop = put_common_value(next_, end_, *target_);
            if (stop != nullptr) {
                next_ = stop;
                took_values(1);
                continue;
            }
            // No common spelling takes a comma or a slash, and none stores a value then.
            if (*next_ == ',') {
                take_comma();
                continue;
            }
            // A slash leaves every target after it alone, and a value with a repeat count fills
            // or leaves many.
            keep_earlier_values();
            if (*next_ == '/') return FreeReadOutcome::done;
            const std::size_t taken = read_spelled_value(place_, next_, end_, std::span(target_, last_));
            if (taken == 0) return FreeReadOutcome::done;
            took_values(taken);
        }
        return FreeReadOutcome::done;
    }

private:
    FreeReadOutcome end_of_file() {
        keep_earlier_values();  // the targets after the end keep their values
        if (accept_end_of_file_) return FreeReadOutcome::end_of_file;
        throw RunFailure(FailureKind::early_end_of_file,
                         place_.in.label() + " ended after record " + std::to_string(place_.in.record_number()) +
                             ", where another value was needed");
    }

    // Before targets held as columns are filled value by value or left as they were: their
    // earlier values must be in their columns.
    void keep_earlier_values() {
        if (held_ == nullptr || held_->put_earlier_values == nullptr) return;
        held_->put_earlier_values(held_->context, static_cast<std::size_t>(target_ - first_));
        held_->put_earlier_values = nullptr;
    }

    void took_values(std::size_t count) {
        target_ += count;
        comma_flag_ = false;
    }

    // A comma after a value or a repeat count separates; any other is a null value, and the
    // target keeps its value.
    void take_comma() {
        ++next_;
        if (comma_flag_) ++target_;
        comma_flag_ = true;
    }

    // Blanks and tabs: a lone blank, which parts most values, by itself, longer runs of
    // blanks a word at a time, tabs one by one. The character past the record is neither a
    // blank nor part of a value, so neither this scan nor those of the common spellings test
    // for the end.
    void pass_blanks() {
        for (;;) {
            if (*next_ == ' ') {
                if (next_[1] != ' ') {
                    ++next_;
                } else {
                    unsigned blanks = 0;
                    do {
                        blanks = text_words::leading_blanks(text_words::load_word(next_));
                        next_ += blanks;
                    } while (blanks == 8);
                }
            }
            if (*next_ != '\t') return;
            ++next_;
        }
    }

    // A run of short values: the target it fills next, and whether the earlier values are in
    // their columns (keep_earlier_values).
    struct ShortRun {
        const FreeTarget* target;
        bool earlier_kept;
    };

    // Where a run of short values in a text stopped: `next`, the column where reading goes on,
    // and whether the run took every value up to the text's end, so that it may go on in the
    // record after it.
    struct ShortRunStop {
        const char* next;
        bool at_end;
    };

    // Values in common spellings of at most 16 columns from `next_` on, one after another
    // with blanks between them, up to the end of the text held, the last target, or a group
    // that the group reads are due to try; at the end of a whole record, on into the records
    // held after it (take_short_value_lines). Returns whether it took a value: false where
    // the value at `next_` is to be read otherwise.
    [[gnu::noinline]] bool take_short_values() {
        const FreeTarget* const first = target_;
        ShortRun run{target_, held_ == nullptr || held_->put_earlier_values == nullptr};
        const ShortValueEnd value_end{end_, !piece_goes_on_};
        const ShortRunStop stop = take_short_values_in(next_, value_end, run);
        next_ = stop.next;
        if (stop.at_end && value_end.at_record_end && run.target != last_) take_short_value_lines(run);
        target_ = run.target;
        if (run.target == first) return false;
        comma_flag_ = false;
        return true;
    }

    // The run of short values from `from`, a value's first column or a blank, up to the end
    // that `value_end` gives. Where each value starts is found from the blanks of 64 columns
    // at a time, not from the end of the value before, so that the scans and conversions of
    // successive values need not wait on one another.
    ShortRunStop take_short_values_in(const char* from, const ShortValueEnd value_end, ShortRun& run) {
        return run.earlier_kept ? take_short_values_kept<true>(from, value_end, run)
                                : take_short_values_kept<false>(from, value_end, run);
    }

    // take_short_values_in, where `kEarlierKept` says whether the earlier values are known
    // to be in their columns from the start, so that no value asks. The run's state is kept
    // in locals: the fields it fills are characters, which may alias any member, so members
    // would be loaded again after every value stored.
    template <bool kEarlierKept>
    [[gnu::noinline]] ShortRunStop take_short_values_kept(const char* from, const ShortValueEnd value_end,
                                                          ShortRun& run) {
        using namespace value_starts;
        const FreeTarget* const last = last_;
        const FreeTarget* target = run.target;
        bool earlier_kept = kEarlierKept || run.earlier_kept;
        const char* window = from;
        std::uint64_t blanks = window_blanks(window);
        // The column before `from` counts as a blank.
        std::uint64_t starts = value_starts::starts(blanks, 1, value_end.end - window);
        ShortRunStop stop{value_end.end, true};
        for (;;) {
            if (starts == 0) {
                if (value_end.end - window <= kWindow) break;
                const std::uint64_t last_blank = blanks >> (kWindow - 1);
                window += kWindow;
                blanks = window_blanks(window);
                starts = value_starts::starts(blanks, last_blank, value_end.end - window);
                continue;
            }
            const char* const text = window + std::countr_zero(starts);
            const char* const after = put_short_value<kEarlierKept>(text, target, value_end, earlier_kept);
            if (after == nullptr) {
                // In lines, a value start at a line's end follows the blanks that end the line.
                stop = {text, value_end.ends_line(text)};
                break;
            }
            ++target;
            starts &= starts - 1;
            // A tab or the end of the text ends the run as well: only blanks part the values
            // that `starts` marks.
            if (*after != ' ' || target == last ||
                (target->starts_group && group_reads_due_at(target, next_start(window, starts)))) {
                stop = {past_blanks(after), after == value_end.end || value_end.ends_line(after)};
                break;
            }
        }
        run = {target, earlier_kept};
        return stop;
    }

    // At the end of a whole record whose values from some column on were a run of short values
    // that took them all, targets left: the records that the reader holds whole after it,
    // one a line, taken on in the same run for as long as each is one, and passed over at
    // once, so that a line of short values costs no record start. Each line's end is where
    // its run stops: the run passes over nothing but blanks and the values it takes, and stops
    // at the first character of any other kind, so no line feed lies before it. A line is
    // taken only where its run takes every value up to its end and where the reads a record
    // start tries (record_start_reads_due) are not due; at a line taken otherwise, the run
    // goes back to the line's first target, the values it put there being put again the same
    // way when the line is read as a record.
    void take_short_value_lines(ShortRun& run) {
        const std::string_view held = place_.in.held_ahead();
        if (held.empty()) return;
        // The scans of a run read up to a window past the end of its text: past the held
        // bytes lies the reader's slack, cleared, so that neither a value nor a line ends in
        // it, and the line the held bytes cut is never taken.
        const ShortValueEnd lines_end{held.data() + held.size(), false, true};
        const char* line = held.data();
        std::int64_t lines = 0;
        while (run.target != last_ && line != lines_end.end) {
            if (run.target->starts_group && record_start_reads_due(run.target, line)) break;
            const FreeTarget* const line_first = run.target;
            const ShortRunStop stop = take_short_values_in(line, lines_end, run);
            if (stop.next == lines_end.end || !line_end_at(stop.next)) {
                run.target = line_first;
                break;
            }
            ++lines;
            line = stop.next + (*stop.next == '\r' ? 2 : 1);
            if (!stop.at_end) break;
        }
        if (lines != 0) place_.in.pass_records(static_cast<std::size_t>(line - held.data()), lines);
    }

    // At a line held ahead from `line`, whose first target `target` starts a group: whether
    // a read that a record start tries before the values (start_record and read()) is due
    // there. Asked in the same order as there, so that a read not due counts the group as
    // passed over as it would there; a group is counted once however often it is asked
    // about, so a line that the run then does not take, read as a record, asks again alike.
    bool record_start_reads_due(const FreeTarget* target, const char* line) {
        if (groups_.take_record != nullptr && record_tries_.due(target)) return true;
        if (groups_.take_values != nullptr && value_tries_.due_ahead()) return true;
        target_ = target;
        if (groups_.take_values != nullptr && value_tries_.due(target)) return true;
        if (take_station_group_ == nullptr || static_cast<std::size_t>(last_ - target) < kStationGroupValues) return false;
        const char* const text = past_blanks(line);
        return !line_end_at(text) && long_first_value(text) && station_group_due();
    }

    // At `target`, a group's first value, the next value at `text` (nullptr where not known
    // yet): whether a group read is due there.
    bool group_reads_due_at(const FreeTarget* target, const char* text) {
        target_ = target;
        return group_read_due() || station_group_due_at(text);
    }

    // At a group's first value: whether the group reads are to be tried there; when they are
    // not, the group counts as passed over.
    bool group_read_due() {
        return take_values_ != nullptr ? value_tries_.due(target_) : first_piece_take_due();
    }

    // At a group's first value: whether the read of a station group's eight values together is
    // to be tried there; when it is not, the group counts as passed over. Only a whole record
    // held lets it find the group's values.
    bool station_group_due() {
        return take_station_group_ != nullptr && !piece_goes_on_ && station_tries_.due(target_);
    }

    // The first column of the next value that `starts` marks in the window at `window`, or
    // nullptr where it lies in a later window.
    static const char* next_start(const char* window, std::uint64_t starts) {
        return starts != 0 ? window + std::countr_zero(starts) : nullptr;
    }

    // Whether the value at `text` fills eight columns or more.
    static bool long_first_value(const char* text) {
        return text_words::columns_holding(text_words::load_word(text), ' ') == 0;
    }

    // station_group_due for the group whose first value is at `text`, or nullptr where that
    // is not known yet: false where that value is too short for the station group read. The
    // value is looked at only where there is a station group read.
    bool station_group_due_at(const char* text) {
        return take_station_group_ != nullptr && (text == nullptr || long_first_value(text)) && station_group_due();
    }

    // At the first value of a group: the group's eight values taken together, where they are
    // short values that fill `I4` and `F8.3` fields from their digits, and the groups after it
    // so, in this record and in whole lines after it. Only where the first value fills eight
    // columns or more: values as short as those of a few decimals are read one after another
    // as fast.
    bool take_station_group() {
        if (static_cast<std::size_t>(last_ - target_) < kStationGroupValues || !long_first_value(next_)) return false;
        if (piece_goes_on_) return take_station_groups_from_first_piece();
        if (!station_group_due()) return false;
        keep_earlier_values();
        const StationGroupRun run = take_station_group_(next_, end_, place_.in.held_ahead(), std::span(target_, last_));
        if (run.targets == 0) {
            station_tries_.missed();
            return false;
        }
        station_tries_.taken();
        next_ = run.after;
        took_values(run.targets);
        if (run.lines != 0) place_.in.pass_records(run.bytes, static_cast<std::int64_t>(run.lines));
        return true;
    }

    // In the first piece of a long line, handed out before its end was looked for: the
    // station groups from `next_` on, taken in the line as the reader holds it, so that the
    // line's end is looked for only past them, if at all. A run that fills the last targets
    // passes the line over after it; after a shorter one the line is read on from there, as
    // the record's next piece. The held bytes end in a control character, at which the run
    // stops, so a value they cut is never taken.
    [[gnu::noinline]] bool take_station_groups_from_first_piece() {
        const std::string_view line = place_.in.line_from_first_piece();
        if (take_station_group_ == nullptr || line.empty() || !station_tries_.due(target_)) return false;
        const char* const text = held_column(line);
        keep_earlier_values();
        const StationGroupRun run =
            take_station_group_(text, past_held(line), std::string_view(), std::span(target_, last_));
        if (run.targets == 0) {
            station_tries_.missed();
            return false;
        }
        station_tries_.taken();
        took_values(run.targets);
        go_on_after_first_piece(line, run.after, target_ == last_);
        return true;
    }

    // The short value at `text` put into `target`: an `I4` or `F8.3` field from the text
    // itself where it can be, otherwise from its number. Returns the column after the value,
    // or nullptr when it is to be read otherwise. `earlier_kept` says whether the earlier
    // values are in their columns (keep_earlier_values), and is set once they are.
    template <bool kEarlierKept>
    [[gnu::always_inline]] const char* put_short_value(const char* text, const FreeTarget* target,
                                                       const ShortValueEnd& value_end, bool& earlier_kept) {
        using namespace field_from_text;
        std::uint64_t field = 0;
        if (target->columns == 4 && target->kind == ValueKind::integer) {
            const unsigned length = i4_columns(text, field);
            if (length != 0 && value_end.ends(text + length)) [[likely]] {
                if (!kEarlierKept && !earlier_kept) keep_earlier_values_at(target, earlier_kept);
                store_columns(static_cast<char*>(target->place), field, 4);
                return text + length;
            }
        } else if (target->columns == 8 && target->decimals == 3 && target->kind == ValueKind::real) {
            const unsigned length = f8_3_field_columns(text, field);
            if (length != 0 && value_end.ends(text + length)) [[likely]] {
                if (!kEarlierKept && !earlier_kept) keep_earlier_values_at(target, earlier_kept);
                store_columns(static_cast<char*>(target->place), field, 8);
                return text + length;
            }
        }
        return put_scanned_short_value(text, target, value_end, earlier_kept);
    }

    // The `F8.3` field made from the text at `text`, in the spelling of exponents or that of
    // decimals, the one the last such field took tried first: a file's reals are most often
    // spelled alike, and each spelling that is tried and given up costs a few steps.
    [[gnu::always_inline]] unsigned f8_3_field_columns(const char* text, std::uint64_t& field) {
        using namespace field_from_text;
        if (exponents_first_) [[unlikely]] {
            if (const unsigned length = f8_3_columns_with_exponent(text, field); length != 0) return length;
            const unsigned length = f8_3_columns(text, field);
            exponents_first_ = length == 0;
            return length;
        }
        if (const unsigned length = f8_3_columns(text, field); length != 0) return length;
        const unsigned length = f8_3_columns_with_exponent(text, field);
        exponents_first_ = length != 0;
        return length;
    }

    // put_short_value where the field is not made from the text: the value scanned and
    // converted for its target.
    [[gnu::noinline]] const char* put_scanned_short_value(const char* text, const FreeTarget* target,
                                                          const ShortValueEnd& value_end, bool& earlier_kept) {
        ScannedNumber number;
        const unsigned length = scan_short_value(text, short_value::not_digit_columns(text), number);
        if (length == 0 || !value_end.ends(text + length)) return nullptr;
        if (target->columns != 0 && !earlier_kept) keep_earlier_values_at(target, earlier_kept);
        return put_scanned_number(number, *target) ? text + length : nullptr;
    }

    // keep_earlier_values with `target` the next to fill.
    [[gnu::noinline]] void keep_earlier_values_at(const FreeTarget* target, bool& earlier_kept) {
        target_ = target;
        keep_earlier_values();
        earlier_kept = true;
    }

    // At the first value of a group: the group's values as the program writes them, when the
    // group reads are due and take them.
    bool take_group_values() {
        if (piece_goes_on_ && leave_records_from_first_piece()) return true;
        if (take_values_ == nullptr || !value_tries_.due(target_)) return false;
        // Records as written laid end to end on one line that fill the last targets are left
        // where the reader holds them, when the caller asks and the text goes on for more
        // than a record or two: a shorter text the group read copies as cheaply.
        constexpr std::ptrdiff_t kLongerThanAFewRecords = 128;
        std::size_t taken = 0;
        if (held_ != nullptr && end_ - next_ > kLongerThanAFewRecords) taken = leave_records_in_line();
        if (taken == 0) taken = take_values_(next_, end_, std::span(target_, last_));
        if (taken == 0) {
            value_tries_.missed();
            return false;
        }
        value_tries_.taken();
        took_values(taken);
        return true;
    }

    // The records as written laid end to end from `next_` on, left held when they fill the
    // last targets (AsWrittenReads::take_records_in_line); the targets taken.
    [[gnu::noinline]] std::size_t leave_records_in_line() {
        if (groups_.take_records_in_line == nullptr || !line_tries_.due(target_)) return 0;
        const std::size_t first_target = static_cast<std::size_t>(target_ - first_);
        const std::size_t taken = groups_.take_records_in_line(next_, end_, std::span(target_, last_), *held_);
        if (held_->records != 0) held_->first_target = first_target;
        if (taken == 0) {
            line_tries_.missed();
        } else {
            line_tries_.taken();
        }
        return taken;
    }

    // In the first piece of a long line, handed out before its end was looked for: the
    // records as written laid end to end from `next_` on, taken in the line as the reader
    // holds it (AsWrittenReads::take_records_in_line); a run that fills the last targets is
    // left there and the line passed over after it, its end never looked for, since no
    // record as written holds a line end. After a shorter run the line is read on from its
    // end, as the record's next piece.
    [[gnu::noinline]] bool leave_records_from_first_piece() {
        if (!first_piece_take_due()) return false;
        const std::string_view line = place_.in.line_from_first_piece();
        const char* text = held_column(line);
        held_->first_target = static_cast<std::size_t>(target_ - first_);
        const std::size_t taken =
            groups_.take_records_in_line(text, past_held(line), std::span(target_, last_), *held_);
        if (taken == 0) {
            line_tries_.missed();
            return false;
        }
        line_tries_.taken();
        took_values(taken);
        go_on_after_first_piece(line, text, held_->records != 0);
        return true;
    }

    // The column of `line`, the long line of the first piece as the reader holds it, that
    // `next_`, a column of the piece, stands for.
    const char* held_column(std::string_view line) const { return line.data() + (next_ - place_.record.data()); }

    // The end given to a take from `line`: past its held bytes, so that no run that reaches
    // their end is taken as ending the line.
    static const char* past_held(std::string_view line) { return line.data() + line.size() + 1; }

    // After a take from the first piece whose text ends at `after` in `line`: the line passed
    // over where `line_done` (the take left none of it to read), or read on from there as the
    // record's next piece.
    void go_on_after_first_piece(std::string_view line, const char* after, bool line_done) {
        const auto passed = static_cast<std::size_t>(after - line.data());
        if (line_done) {
            place_.in.pass_line_from(passed);
            return;
        }
        place_.in.more_of_line_from(place_.record, passed);
        hold_record();
    }

    // Whether leave_records_from_first_piece is to be tried at the group at `target_`.
    bool first_piece_take_due() {
        return piece_goes_on_ && held_ != nullptr && groups_.take_records_in_line != nullptr &&
               !place_.in.line_from_first_piece().empty() && line_tries_.due(target_);
    }

    void hold_record() {
        next_ = place_.record.data();
        end_ = next_ + place_.record.size();
        piece_goes_on_ = place_.in.record_continues();
        take_values_ = piece_goes_on_ ? nullptr : groups_.take_values;
    }

    // Takes the next record, and records whole for as long as they are spelled as their
    // group of targets writes them; false at the end of the file. Called only when no
    // piece goes on.
    bool start_record() {
        for (;;) {
            // A long line is handed out before its end is looked for where its records as
            // written may be left held.
            const bool to_leave = held_ != nullptr && groups_.take_records_in_line != nullptr;
            if (!(to_leave ? place_.in.next_record_or_first_piece(place_.record) : place_.in.next_record(place_.record))) {
                return false;
            }
            hold_record();
            if (piece_goes_on_) [[unlikely]] return true;
            if (!take_whole_records()) return true;
        }
    }

    // The record just taken, and the records that follow it in a run, when the group reads
    // take it whole: as written, or as a line of values; false when they do not, or when no
    // targets are left.
    bool take_whole_records() {
        if (target_ == last_ || !target_->starts_group) return false;
        return (take_records_as_written() || take_lines_of_values()) && target_ != last_;
    }

    // The record just taken, and the records as written that follow it in a run, when the
    // group reads take the first as written.
    bool take_records_as_written() {
        if (groups_.take_record == nullptr || !record_tries_.due(target_)) return false;
        const std::size_t taken = groups_.take_record(place_.record, std::span(target_, last_));
        if (taken == 0) {
            record_tries_.missed();
            return false;
        }
        record_tries_.taken();
        took_values(taken);
        next_ = end_;
        if (target_ == last_) return true;
        // The records after one spelled as written most often are too: a run of them is
        // checked in one sweep and copied as one span, or, when it fills the last targets
        // and the caller asks, left where the reader holds it.
        if (groups_.take_record_run != nullptr && target_->starts_group) {
            std::size_t bytes = 0;
            const std::string_view held = place_.in.held_ahead();
            const std::size_t records = groups_.take_record_run(held, std::span(target_, last_), bytes, held_ != nullptr);
            if (records != 0) {
                place_.in.pass_records(bytes, static_cast<std::int64_t>(records));
                if (held_ != nullptr && target_ + records * taken == last_) {
                    held_->first_target = static_cast<std::size_t>(target_ - first_);
                    held_->records = records;
                    held_->text = held.substr(0, bytes);
                    held_->spacing = bytes / records;
                }
                target_ += records * taken;
            }
        }
        return true;
    }

    // The record just taken when its values, from a group's first on, are groups that the
    // group read takes up to the record's end, and the lines after it that hold one group
    // each so, taken from the reader's buffer in one sweep and passed over at once
    // (AsWrittenReads::take_group_lines); false when the record is to be read on from
    // `next_`. This is the try of the group read at the record's first group, ahead of the
    // one the value-by-value steps would make there, and counted as that one.
    bool take_lines_of_values() {
        if (take_values_ == nullptr || !value_tries_.due_ahead()) return false;
        pass_blanks();
        // A record that goes on past the group read's window from its first value holds more
        // than a group, or values spaced wider: it is read value by value, with the group
        // reads tried at each group, as records laid end to end on one line are.
        constexpr std::ptrdiff_t kGroupWindow = 64;
        if (next_ == end_ || end_ - next_ > kGroupWindow) return false;
        return take_values_to_record_end();
    }

    // take_lines_of_values from the record's first value on, where it is due; kept out of the
    // record start, which most records in other spellings pass without it.
    [[gnu::noinline]] bool take_values_to_record_end() {
        const std::size_t taken = take_values_(next_, end_, std::span(target_, last_));
        if (taken == 0) {
            value_tries_.missed_ahead();
            return false;
        }
        value_tries_.taken();
        took_values(taken);
        if (next_ != end_) return false;
        // The lines after one of values most often hold values spelled alike.
        if (groups_.take_group_lines != nullptr && target_ != last_ && target_->starts_group &&
            group_line_tries_.due(target_)) {
            std::size_t lines = 0;
            std::size_t bytes = 0;
            target_ += groups_.take_group_lines(place_.in.held_ahead(), std::span(target_, last_), lines, bytes);
            if (lines == 0) {
                group_line_tries_.missed();
            } else {
                group_line_tries_.taken();
                place_.in.pass_records(bytes, static_cast<std::int64_t>(lines));
            }
        }
        return true;
    }

    // Takes the next piece of the record, the characters from `next_` on carried into it.
    void next_piece() {
        place_.in.more_of_record(place_.record, static_cast<std::size_t>(end_ - next_));
        hold_record();
    }

    // Whether the value text from `next_` on reaches the end of a piece that goes on.
    bool value_goes_past_piece() const {
        const char* text_end = next_;
        while (text_end != end_ && !is_value_separator(*text_end)) ++text_end;
        return text_end == end_;
    }

    // A value text from `next_` on that the piece holds only the start of: short, it is
    // carried into the next piece and read there; longer, it is taken piece by piece as its
    // digests. Returns the targets it filled or left null, as read_spelled_value does, or
    // nothing when it is to be read again in the next piece.
    std::optional<std::size_t> read_value_across_pieces() {
        const std::size_t held = static_cast<std::size_t>(end_ - next_);
        if (held <= kLongValueText && held <= place_.in.max_carried()) {
            next_piece();
            return std::nullopt;
        }
        const std::uint64_t at = place_.column_offset(next_);
        LongValueText text;
        for (;;) {
            const char* start = next_;
            while (next_ != end_ && !is_value_separator(*next_)) ++next_;
            text.add(std::string_view(start, static_cast<std::size_t>(next_ - start)));
            if (next_ != end_ || !piece_goes_on_) break;
            next_piece();
        }
        return take_spelled_value(place_, spelled_value(text, at), next_, end_, std::span(target_, last_));
    }

    ReadPlace place_;
    const AsWrittenReads& groups_;
    // The group values read while the record is held whole, nullptr while a piece goes on:
    // a value may then go on too, and the group reads, which take many at once, are not tried.
    decltype(AsWrittenReads::take_values) take_values_ = nullptr;
    const char* next_ = nullptr;
    const char* end_ = nullptr;
    const FreeTarget* const first_;
    const FreeTarget* target_;
    const FreeTarget* const last_;
    const bool accept_end_of_file_;
    HeldRecords* const held_;
    bool comma_flag_ = true;
    // Set while the text held is a piece of a record that goes on past `end_`.
    bool piece_goes_on_ = false;
    // Whether the last `F8.3` field made from its text had an exponent (f8_3_field_columns).
    bool exponents_first_ = false;
    // The reads of whole records, at each record's start, those of a group's values, those
    // of records laid end to end to be left held, and those of lines of one group each after
    // a record of values.
    GroupReadTries record_tries_;
    GroupReadTries value_tries_;
    GroupReadTries line_tries_;
    GroupReadTries group_line_tries_;
    GroupReadTries station_tries_;
    // The read of a station group's eight values together, chosen once for the machine.
    inline static const StationGroupTake take_station_group_ = fastest_station_group_take();
};

}  // namespace

FreeReadOutcome FreeFormatReader::read(RecordReader& in, std::span<const FreeTarget> targets,
                                       bool accept_end_of_file, HeldRecords* held) {
    return TargetScan(in, groups_, targets, accept_end_of_file, held).read();
}

}  // namespace korvalen
