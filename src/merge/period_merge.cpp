/*
 * Merges the inputs' data blocks in lockstep: for each period, input 1's stamp goes out once,
 * followed by the station records of each input in turn. Input 1 leads, so its end finishes the
 * merge normally, while a follower's early end or differing stamp is reported to `list` and stops
 * the run. The blocks pass through one shared reader and table, so each must be written before the
 * next is read.
 */
#include "merge/period_merge.h"

#include "base/run_failure.h"
#include "textio/fixed_column.h"
#include "textio/free_format.h"

namespace korvalen {

namespace {

// Each slash ends a record, so two empty records come before the heading.
constexpr RecordLayout kReportHeading = layout("/,/,'Date/time of last record processed:'");

void write_stamp_mismatch(RecordWriter& list, int input, const PeriodStamp& follower, const PeriodStamp& lead) {
    const PeriodStamp& f = follower;
    const PeriodStamp& l = lead;
    write_free(list, {});
    write_free(list, {"Error -- date/time stamp does not match"});
    write_free(list, {"File: ", input, " Beginning YY, JJJ, HH, SSSS = ", f.begin_year, f.begin_day,
                      f.begin_hour, f.begin_second});
    write_free(list, {"File:  1", "  Beginning YY, JJJ, HH, SSSS = ", l.begin_year, l.begin_day,
                      l.begin_hour, l.begin_second});
    write_free(list, {});
    write_free(list, {"File: ", input, "    Ending YY, JJJ, HH, SSSS = ", f.end_year, f.end_day,
                      f.end_hour, f.end_second});
    write_free(list, {"File:  1", "     Ending YY, JJJ, HH, SSSS = ", l.end_year, l.end_day,
                      l.end_hour, l.end_second});
}

void write_premature_end(RecordWriter& list, int input) {
    write_free(list, {});
    write_free(list, {"EOF encountered prematurely on File: ", input});
}

void write_report(RecordWriter& list, const PeriodStamp& lead) {
    write_fixed(list, kReportHeading, {});
    write_free(list, {});
    write_free(list, {"   Beginning YY, JJJ, HH, SSSS = ", lead.begin_year, lead.begin_day, lead.begin_hour,
                      lead.begin_second});
    write_free(list, {"      Ending YY, JJJ, HH, SSSS = ", lead.end_year, lead.end_day, lead.end_hour,
                      lead.end_second});
}

}  // namespace

void merge_periods(std::span<RecordReader> inputs, const RunHeaders& headers, RecordWriter& output,
                   RecordWriter& list, DataBlockReader& blocks, const StationRecords& records) {
    PeriodStamp lead;
    PeriodStamp follower;
    const int lead_stations = headers.inputs[0].station_count;
    while (blocks.read_to_copy(inputs[0], lead_stations, lead)) {
        write_stamp_record(output, lead);
        write_station_records(output, records, blocks, lead_stations);
        for (int i = 1; i < headers.file_count; ++i) {
            const int stations = headers.inputs[static_cast<std::size_t>(i)].station_count;
            if (!blocks.read_to_copy(inputs[static_cast<std::size_t>(i)], stations, follower)) {
                // Messages number files from 1, so index 1 is reported as file 2.
                write_premature_end(list, i + 1);
                stop_run();
            }
            // Compared before this input's records are written, but the period's stamp and the
            // earlier inputs' records have already gone to `output`.
            if (follower != lead) {
                write_stamp_mismatch(list, i + 1, follower, lead);
                stop_run();
            }
            write_station_records(output, records, blocks, stations);
        }
    }
    // When input 1 ends with no values left, `lead` still holds the last period's stamp, or zeros
    // if there was no period.
    write_report(list, lead);
}

}  // namespace korvalen
