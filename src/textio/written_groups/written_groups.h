#pragma once
// Free-format reads of targets that come in groups, one group for the fields of a record
// layout of `Iw` and `F8.3` fields (such as the station record): where the values of a
// group are spelled exactly as those fields write them, the read keeps their text as the
// targets' columns, a group at a time, instead of converting value by value. Files written
// by the program itself, or spelled the same way, take these paths for nearly every value.
//
// This header is the one door of the folder: the rest of the program includes it alone.
// Inside, from the bottom up: column_classes.h sorts the characters of 64 columns into
// classes, written_fields.h states how a written field is spelled as masks of columns,
// group_words.h holds what the reads share, portable_group.h is the read every machine
// runs, vector_group.h the same rules in 32-column vectors, with the check of a whole
// record in vector_record.h, and wide_vector_group.h the read of a group's values in
// 64-column vectors.

#include <vector>

#include "textio/free_format.h"
#include "textio/record_layout.h"
#include "textio/written_groups/portable_group.h"
#include "textio/written_groups/vector_group.h"
#include "textio/written_groups/wide_vector_group.h"

namespace korvalen {

// The group reads for `Layout`, as a free-format reader takes them, with the instructions
// every machine of its kind has.
template <const RecordLayout& Layout>
constexpr WrittenGroups baseline_written_groups() {
    using namespace written;
    return {take_written_record<Layout>, take_baseline_values<Layout>, take_baseline_record_run<Layout>};
}

#if defined(KORVALEN_AVX2_COLUMNS)
template <const RecordLayout& Layout>
WrittenGroups avx2_written_groups() {
    using namespace written;
    return {take_avx2_record<Layout>, take_avx2_values<Layout>, take_avx2_record_run<Layout>};
}

// The values of a group in 64-column vectors; the records as in 32-column vectors.
template <const RecordLayout& Layout>
WrittenGroups wide_written_groups() {
    using namespace written;
    return {take_avx2_record<Layout>, take_wide_values<Layout>, take_avx2_record_run<Layout>};
}
#endif

// The same reads, with the newest vector instructions the machine has: the text they take
// and what they leave are the same.
template <const RecordLayout& Layout>
WrittenGroups written_groups() {
#if defined(KORVALEN_AVX2_COLUMNS)
    if (written::machine_has_wide_vectors()) return wide_written_groups<Layout>();
    if (written::machine_has_avx2()) return avx2_written_groups<Layout>();
#endif
    return baseline_written_groups<Layout>();
}

// Every set of the group reads this machine runs, named: the baseline first, and last the
// one written_groups gives.
struct NamedWrittenGroups {
    const char* name;
    WrittenGroups groups;
};

template <const RecordLayout& Layout>
std::vector<NamedWrittenGroups> machine_written_groups() {
    std::vector<NamedWrittenGroups> sets = {{"baseline", baseline_written_groups<Layout>()}};
#if defined(KORVALEN_AVX2_COLUMNS)
    if (written::machine_has_avx2()) sets.push_back({"32-column vector", avx2_written_groups<Layout>()});
    if (written::machine_has_wide_vectors()) sets.push_back({"64-column vector", wide_written_groups<Layout>()});
#endif
    return sets;
}

}  // namespace korvalen
