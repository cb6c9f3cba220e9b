// Fuzz target: the fixed-column reader on arbitrary records, with every layout the program
// reads. Each layout reads the whole input record by record and is checked against a plain
// restatement of the field rules: the columns of every field, the value of an integer field
// and the kind of failure. A RunFailure is an expected ending; any other exception, a
// mismatch or a sanitizer report is a finding.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/run_failure.h"
#include "fuzz_check.h"
#include "record_split.h"
#include "textio/fixed_column.h"

namespace korvalen {
namespace {

struct Field {
    std::size_t first_column;  // counted from 1
    std::size_t width;
    bool integer;
};

std::string columns(std::string_view record, const Field& field) {
    std::string text(field.width, ' ');
    std::size_t start = field.first_column - 1;
    if (start < record.size()) record.substr(start, field.width).copy(text.data(), field.width);
    return text;
}

// The integer field rules, stated directly: blanks anywhere, then before the first digit
// 1-9 also zeros and signs (a minus makes the value negative); after it, digits only.
struct ExpectedInteger {
    std::optional<FailureKind> failure;
    std::int32_t value = 0;
};

ExpectedInteger expected_integer(std::string_view text) {
    bool negative = false;
    bool significant = false;
    std::string digits;
    for (char c : text) {
        if (c == ' ') continue;
        if (c >= '1' && c <= '9') significant = true;
        if (c >= '0' && c <= '9') {
            if (significant) digits += c;
        } else if (!significant && (c == '+' || c == '-')) {
            negative = negative || c == '-';
        } else {
            return {FailureKind::invalid_character};
        }
    }
    long long magnitude = digits.empty() ? 0 : std::stoll(digits);  // at most 10 digits
    long long value = negative ? -magnitude : magnitude;
    if (value < INT32_MIN || value > INT32_MAX) return {FailureKind::value_out_of_range};
    return {std::nullopt, static_cast<std::int32_t>(value)};
}

// One place for each character field of a layout, of the length the program reads it into.
struct TextPlaces {
    FixedText<132> name;
    FixedText<80> comment;
    FixedText<64> label;
    FixedText<16> type_or_version[2];
    FixedText<8> code;

    FieldTarget target(std::size_t width, std::size_t index) {
        switch (width) {
            case 132: return FieldTarget(name);
            case 80: return FieldTarget(comment);
            case 64: return FieldTarget(label);
            case 16: return FieldTarget(type_or_version[index]);
            default: return FieldTarget(code);
        }
    }
    std::string_view read(std::size_t width, std::size_t index) const {
        switch (width) {
            case 132: return view(name);
            case 80: return view(comment);
            case 64: return view(label);
            case 16: return view(type_or_version[index]);
            default: return view(code);
        }
    }
};

void read_record(RecordReader& in, const RecordLayout& format, const std::vector<FieldTarget>& t) {
    switch (t.size()) {
        case 1: read_fixed(in, format, {t[0]}); return;
        case 3: read_fixed(in, format, {t[0], t[1], t[2]}); return;
        case 9: read_fixed(in, format, {t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8]}); return;
    }
    FUZZ_CHECK(false);
}

// Reads every record of `bytes` with the layout, one read per record, then one read past
// the last record, and compares each read with the rules.
void check_layout(std::string_view bytes, const RecordLayout& format, const std::vector<Field>& fields) {
    std::vector<std::string_view> records = split_records(bytes);
    RecordReader in = RecordReader::over_bytes(bytes);
    for (std::size_t r = 0; r <= records.size(); ++r) {
        std::vector<std::int32_t> integers(fields.size(), -7);
        TextPlaces texts;
        std::vector<FieldTarget> targets;
        for (std::size_t f = 0; f < fields.size(); ++f) {
            targets.push_back(fields[f].integer ? FieldTarget(integers[f]) : texts.target(fields[f].width, f));
        }

        std::optional<FailureKind> expected_failure;
        if (r == records.size()) expected_failure = FailureKind::early_end_of_file;
        std::vector<ExpectedInteger> expected(fields.size());
        for (std::size_t f = 0; f < fields.size() && !expected_failure; ++f) {
            if (!fields[f].integer) continue;
            expected[f] = expected_integer(columns(records[r], fields[f]));
            expected_failure = expected[f].failure;
        }

        std::optional<FailureKind> failure;
        try {
            read_record(in, format, targets);
        } catch (const RunFailure& caught) {
            failure = caught.kind();
            FUZZ_CHECK(caught.exit_status() == exit_status_of(caught.kind()));
        }
        FUZZ_CHECK(failure == expected_failure);
        if (failure) return;
        for (std::size_t f = 0; f < fields.size(); ++f) {
            if (fields[f].integer) {
                FUZZ_CHECK(integers[f] == expected[f].value);
            } else {
                FUZZ_CHECK(texts.read(fields[f].width, f) == columns(records[r], fields[f]));
            }
        }
    }
}

std::vector<Field> integers(std::initializer_list<std::size_t> widths, std::size_t first_column = 1) {
    std::vector<Field> fields;
    for (std::size_t width : widths) {
        fields.push_back({first_column, width, true});
        first_column += width;
    }
    return fields;
}

}  // namespace
}  // namespace korvalen

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvalen;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    static constexpr RecordLayout kControlText = layout("35X,A132");
    static constexpr RecordLayout kControlCount = layout("35X,I10");
    static constexpr RecordLayout kDatasetRecord = layout("2A16,A64");
    static constexpr RecordLayout kCommentRecord = layout("A80");
    static constexpr RecordLayout kCodeRecord = layout("A8");
    static constexpr RecordLayout kPeriodRecord = layout("2(I6,2I4,I6),I5");
    static constexpr RecordLayout kStationIdRecord = layout("I8");
    check_layout(bytes, kControlText, {{36, 132, false}});
    check_layout(bytes, kControlCount, {{36, 10, true}});
    check_layout(bytes, kDatasetRecord, {{1, 16, false}, {17, 16, false}, {33, 64, false}});
    check_layout(bytes, kCommentRecord, {{1, 80, false}});
    check_layout(bytes, kCodeRecord, {{1, 8, false}});
    check_layout(bytes, kPeriodRecord, integers({6, 4, 4, 6, 6, 4, 4, 6, 5}));
    check_layout(bytes, kStationIdRecord, {{1, 8, true}});
    return 0;
}
