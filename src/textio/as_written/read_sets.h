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
// bottom up: column_classes.h holds the masks of 64 columns' classes, written_fields.h
// states how a written field is spelled as masks of columns, shared_takes.h holds the
// takes and stores every set shares, portable_check.h checks a spelling a word of eight
// columns at a time, portable_read.h is the set every machine runs, avx2_group_read.h the
// same rules in 32-column vectors, with the check of a whole record in avx2_record_check.h,
// and avx512_group_read.h the read of a group's values in 64-column vectors, with the check
// of a whole record in avx512_record_check.h; cpu_checks.h holds the probes of the
// processor that tell whether a machine runs a set.

#include <array>

#include "textio/free_format.h"
#include "textio/record_layout.h"
#include "textio/as_written/avx2_group_read.h"
#include "textio/as_written/avx512_group_read.h"
#include "textio/as_written/cpu_checks.h"
#include "textio/as_written/portable_read.h"

namespace korvalen {

// One set of the reads as written, as a free-format reader takes them: its name, what a
// machine needs to run it, the check of that (absent where the build leaves the set out) and
// the reads.
struct ReadSet {
    const char* name;
    const char* needs;
    bool (*machine_has)();
    AsWrittenReads reads;

    bool runs_here() const { return machine_has != nullptr && machine_has(); }
};

// Every read set for `Layout`, newest instructions first: each takes the same text and leaves
// the same columns as the others, faster. The last, the portable set, every machine runs.
template <const RecordLayout& Layout>
inline constexpr std::array<ReadSet, 3> kReadSets = {{
#if defined(KORVALEN_AVX2_COLUMNS)
    // The values of a group, and a record with its line end, in 64-column vectors.
    {"avx512", "AVX-512 F, BW, VBMI and VBMI2", as_written::machine_has_avx512_vbmi2,
     {as_written::take_avx512_record<Layout>, as_written::take_avx512_values<Layout>,
      as_written::take_avx512_record_run<Layout>, as_written::take_avx512_records_in_line<Layout>,
      as_written::take_avx512_group_lines<Layout>}},
    {"avx2", "AVX2, BMI1, BMI2 and POPCNT", as_written::machine_has_avx2,
     {as_written::take_avx2_record<Layout>, as_written::take_avx2_values<Layout>,
      as_written::take_avx2_record_run<Layout>, as_written::take_avx2_records_in_line<Layout>,
      as_written::take_avx2_group_lines<Layout>}},
#else
    {"avx512", "AVX-512 F, BW, VBMI and VBMI2", nullptr, {}},
    {"avx2", "AVX2, BMI1, BMI2 and POPCNT", nullptr, {}},
#endif
    {"portable", "nothing", [] { return true; },
     {as_written::take_portable_record<Layout>, as_written::take_portable_values<Layout>,
      as_written::take_portable_record_run<Layout>, as_written::take_portable_records_in_line<Layout>,
      as_written::take_portable_group_lines<Layout>}},
}};

// The first set of the table that this machine runs.
template <const RecordLayout& Layout>
AsWrittenReads fastest_reads() {
    for (const ReadSet& set : kReadSets<Layout>) {
        if (set.runs_here()) return set.reads;
    }
    return kReadSets<Layout>.back().reads;
}

}  // namespace korvalen
