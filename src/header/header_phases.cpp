/*
 * Takes the inputs through their headers in step: one section is read from every input, checked,
 * and written in combined form before the next section is begun. The streams are read forward, so
 * the phases must keep the order of the records in the files. What later phases and the merge need
 * stays in RunHeaders. Because writing goes along with reading, a check that fails late finds the
 * earlier sections already written to both sinks. The code after a failed check relies on stop_run
 * not returning.
 */
#include "header/header_phases.h"

#include "base/run_failure.h"
#include "header/duplicate_ids.h"
#include "header/header_messages.h"

namespace korvalen {

namespace {

// Just these two spellings pass; mixed case such as Surf.Dat is refused.
const FixedText<16> kFileTypeUpper = fixed_text<16>("SURF.DAT");
const FixedText<16> kFileTypeLower = fixed_text<16>("surf.dat");
// Compared as text, not as a number, so 2.10 would not match.
const FixedText<16> kFileVersion = fixed_text<16>("2.1");

void read_dataset_records(std::span<RecordReader> inputs, std::span<const FileName> names,
                          HeaderSinks sinks, RunHeaders& headers) {
    // Here each input is checked as soon as its record is read, so when one is refused the inputs
    // after it have not been read at all.
    for (int i = 0; i < headers.file_count; ++i) {
        InputHeader& header = headers.inputs[static_cast<std::size_t>(i)];
        read_dataset_record(inputs[static_cast<std::size_t>(i)], header);
        const FileName& name = names[static_cast<std::size_t>(i)];
        if (header.file_type != kFileTypeUpper && header.file_type != kFileTypeLower) {
            write_file_type_error(sinks.list, i + 1, name, header);
            stop_run();
        }
        if (header.file_version != kFileVersion) {
            write_file_version_error(sinks.list, i + 1, name, header);
            stop_run();
        }
    }
    // The combined file takes over the dataset record of the last input. This needs a file_count
    // of at least 1, as the index would otherwise fall below 0.
    write_combined_dataset(sinks, headers.inputs[static_cast<std::size_t>(headers.file_count - 1)]);
}

void read_comment_counts(std::span<RecordReader> inputs, HeaderSinks sinks, FreeFormatReader& reader,
                         RunHeaders& headers) {
    // The two comment records the program adds are counted too. Counting wraps like the
    // 32-bit field it is written into rather than overflowing.
    std::uint32_t output_count = 2;
    for (int i = 0; i < headers.file_count; ++i) {
        InputHeader& header = headers.inputs[static_cast<std::size_t>(i)];
        read_comment_count(reader, inputs[static_cast<std::size_t>(i)], header.comment_count);
        // Counts of 3 and 4 give 2 + 3 + 4 = 9. A negative count also goes into the sum, but the
        // check below stops the run before that sum is written.
        output_count += static_cast<std::uint32_t>(header.comment_count);
    }
    // A negative count would give an output whose count disagrees with its comment records.
    for (int i = 0; i < headers.file_count; ++i) {
        std::int32_t count = headers.inputs[static_cast<std::size_t>(i)].comment_count;
        if (count < 0) {
            write_negative_comment_count_error(sinks.list, i + 1, count);
            stop_run();
        }
    }
    write_combined_comment_count(sinks, static_cast<std::int32_t>(output_count));
}

// Passes the comments straight through, input by input, reusing one buffer. The counts have been
// checked by now, so together with the two added records exactly the announced number is written;
// an input with a count of 0 is skipped.
void copy_comments(std::span<RecordReader> inputs, HeaderSinks sinks, const RunHeaders& headers) {
    CommentText comment;
    for (int i = 0; i < headers.file_count; ++i) {
        for (std::int32_t c = 0; c < headers.inputs[static_cast<std::size_t>(i)].comment_count; ++c) {
            read_comment_record(inputs[static_cast<std::size_t>(i)], comment);
            copy_comment(sinks, comment);
        }
    }
}

void read_codes(std::span<RecordReader> inputs, HeaderSinks sinks, RunHeaders& headers) {
    for (int i = 0; i < headers.file_count; ++i) {
        InputHeader& header = headers.inputs[static_cast<std::size_t>(i)];
        read_code_record(inputs[static_cast<std::size_t>(i)], header.projection);
        read_code_record(inputs[static_cast<std::size_t>(i)], header.time_zone);
    }
    const InputHeader& first = headers.inputs[0];
    // Stopping is put off until all inputs are compared, so that one run lists every mismatch. An
    // input that differs in both codes gets two messages; with a single input there is nothing to
    // compare.
    bool differs = false;
    for (int i = 1; i < headers.file_count; ++i) {
        const InputHeader& header = headers.inputs[static_cast<std::size_t>(i)];
        if (header.projection != first.projection) {
            write_projection_error(sinks.list, i + 1, header, first);
            differs = true;
        }
        if (header.time_zone != first.time_zone) {
            write_time_zone_error(sinks.list, i + 1, header, first);
            differs = true;
        }
    }
    if (differs) stop_run();
    write_combined_codes(sinks, first);
}

void read_periods(std::span<RecordReader> inputs, HeaderSinks sinks, RunHeaders& headers) {
    for (int i = 0; i < headers.file_count; ++i) {
        InputHeader& header = headers.inputs[static_cast<std::size_t>(i)];
        read_period_record(inputs[static_cast<std::size_t>(i)], header.period, header.station_count);
    }
    const PeriodStamp& first = headers.inputs[0].period;
    // Periods are checked before station counts, so a run with both faults reports the periods
    // only.
    for (const InputHeader& header : headers.used()) {
        if (header.period != first) {
            write_period_error(sinks.list, headers.used());
            stop_run();
        }
    }
    headers.total_stations = 0;
    for (int i = 0; i < headers.file_count; ++i) {
        std::int32_t count = headers.inputs[static_cast<std::size_t>(i)].station_count;
        // The bound must hold before the IDs are read, because the count becomes the limit of the
        // position index into station_ids. It also keeps the total within file_count *
        // kMaxStations.
        if (count > kMaxStations) {
            write_too_many_stations_error(sinks.list, i + 1, count);
            stop_run();
        }
        // A negative count would give an output whose count disagrees with its ID records.
        if (count < 0) {
            write_negative_station_count_error(sinks.list, i + 1, count);
            stop_run();
        }
        headers.total_stations += count;
    }
    write_combined_period(sinks, first, headers.total_stations);
}

void read_station_ids(std::span<RecordReader> inputs, HeaderSinks sinks, RunHeaders& headers) {
    for (int i = 0; i < headers.file_count; ++i) {
        for (int s = 0; s < headers.inputs[static_cast<std::size_t>(i)].station_count; ++s) {
            read_station_id_record(inputs[static_cast<std::size_t>(i)], headers.station_ids.at(i, s));
        }
    }
    // Runs once all IDs are in, so it finds repeats within an input as well as between inputs.
    // With IDs 10, 20 in the first input and 20, 30 in the second, the pair is places (0, 1) and
    // (1, 0), reported as file 1 station 2 and file 2 station 1.
    if (std::optional<DuplicatePair> pair = find_duplicate_station(headers.station_ids, headers.used())) {
        write_duplicate_station_error(sinks.list, *pair,
                                      headers.station_ids.at(pair->first.input, pair->first.position),
                                      headers.station_ids.at(pair->second.input, pair->second.position));
        stop_run();
    }
    write_combined_station_ids(sinks, headers.station_ids, headers.used());
}

}  // namespace

void read_input_headers(std::span<RecordReader> inputs, std::span<const FileName> names,
                        HeaderSinks sinks, FreeFormatReader& reader, RunHeaders& headers) {
    read_dataset_records(inputs, names, sinks, headers);
    // Must come before copy_comments, which needs the counts to read exactly up to the code
    // records.
    read_comment_counts(inputs, sinks, reader, headers);
    copy_comments(inputs, sinks, headers);
    read_codes(inputs, sinks, headers);
    read_periods(inputs, sinks, headers);
    read_station_ids(inputs, sinks, headers);
}

}  // namespace korvalen
