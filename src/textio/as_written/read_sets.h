#pragma once
// Free-format reads of text as written: of targets that come in groups, one group for the
// fields of a record layout of `Iw` and `F8.3` fields (such as the station record), where a
// whole record, a run of records or a group's values are spelled exactly as those fields
// write them, the read keeps their text as the targets' columns, a record or a group at a
// time, instead of converting value by value. Files written by the program itself, or
// spelled the same way, take these paths for nearly every value.
//
// This header is the one door of the folder: the rest of the program includes it alone.
// The reads come in sets, each named by the instructions it is built for. Inside, from the
// bottom up: column_classes.h sorts the characters of 64 columns into classes,
// written_fields.h states how a written field is spelled as masks of columns,
// shared_takes.h holds the takes and stores every set shares, portable_read.h is the set
// every machine runs, avx2_group_read.h the same rules in 32-column vectors, with the check
// of a whole record in avx2_record_check.h, and avx512_group_read.h the read of a group's
// values in 64-column vectors.

#include <vector>

#include "textio/free_format.h"
#include "textio/record_layout.h"
#include "textio/as_written/portable_read.h"
#include "textio/as_written/avx2_group_read.h"
#include "textio/as_written/avx512_group_read.h"

namespace korvalen {

// The group reads for `Layout`, as a free-format reader takes them, with the instructions
// every machine of its kind has.
template <const RecordLayout& Layout>
constexpr AsWrittenReads portable_reads() {
    using namespace as_written;
    return {take_portable_record<Layout>, take_portable_values<Layout>, take_portable_record_run<Layout>};
}

#if defined(KORVALEN_AVX2_COLUMNS)
template <const RecordLayout& Layout>
AsWrittenReads avx2_reads() {
    using namespace as_written;
    return {take_avx2_record<Layout>, take_avx2_values<Layout>, take_avx2_record_run<Layout>};
}

// The values of a group in 64-column vectors; the records as in 32-column vectors.
template <const RecordLayout& Layout>
AsWrittenReads avx512_reads() {
    using namespace as_written;
    return {take_avx2_record<Layout>, take_avx512_values<Layout>, take_avx2_record_run<Layout>};
}
#endif

// The same reads, with the newest vector instructions the machine has: the text they take
// and what they leave are the same.
template <const RecordLayout& Layout>
AsWrittenReads fastest_reads() {
#if defined(KORVALEN_AVX2_COLUMNS)
    if (as_written::machine_has_avx512_vbmi2()) return avx512_reads<Layout>();
    if (as_written::machine_has_avx2()) return avx2_reads<Layout>();
#endif
    return portable_reads<Layout>();
}

// Every set of the reads this machine runs, named by its instructions: the portable set
// first, and last the one fastest_reads gives.
struct ReadSet {
    const char* name;
    AsWrittenReads reads;
};

template <const RecordLayout& Layout>
std::vector<ReadSet> machine_read_sets() {
    std::vector<ReadSet> sets = {{"portable", portable_reads<Layout>()}};
#if defined(KORVALEN_AVX2_COLUMNS)
    if (as_written::machine_has_avx2()) sets.push_back({"avx2", avx2_reads<Layout>()});
    if (as_written::machine_has_avx512_vbmi2()) sets.push_back({"avx512", avx512_reads<Layout>()});
#endif
    return sets;
}

}  // namespace korvalen
