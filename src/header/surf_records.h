#pragma once
// The records of a SURF.DAT 2.1 file: one read and one write for each kind of record.

#include <cstdint>
#include <vector>

#include "header/surf_types.h"
#include "textio/free_format.h"
#include "textio/record_reader.h"
#include "textio/record_writer.h"

namespace korvalen {

void read_dataset_record(RecordReader& in, InputHeader& header);
void write_dataset_record(RecordWriter& out, const InputHeader& header);

void read_comment_count(FreeFormatReader& reader, RecordReader& in, std::int32_t& count);
void write_comment_count(RecordWriter& out, std::int32_t count);

using CommentText = FixedText<80>;
void read_comment_record(RecordReader& in, CommentText& comment);
void write_comment_record(RecordWriter& out, const CommentText& comment);

// The projection record and the time-zone record share the layout of an 8-character code.
void read_code_record(RecordReader& in, FixedText<8>& code);
void write_code_record(RecordWriter& out, const FixedText<8>& code);

void read_period_record(RecordReader& in, PeriodStamp& period, std::int32_t& station_count);
void write_period_record(RecordWriter& out, const PeriodStamp& period, std::int32_t station_count);

void read_station_id_record(RecordReader& in, std::int32_t& id);
void write_station_id_record(RecordWriter& out, std::int32_t id);

// Reads data blocks: a stamp and the values of each station, free-format over any records.
class DataBlockReader {
public:
    explicit DataBlockReader(StationRecords& stations);
    // One that takes values spelled as written with `reads`, for the tests and benchmarks
    // of each read set.
    DataBlockReader(StationRecords& stations, AsWrittenReads reads);
    // False when the file ends before the block is complete; the values read before the end
    // are kept.
    bool read(RecordReader& in, int station_count, PeriodStamp& stamp);

private:
    FreeFormatReader reader_;
    std::vector<FreeTarget> targets_;  // the stamp's eight, then eight per station
};

void write_stamp_record(RecordWriter& out, const PeriodStamp& stamp);
// The records of the first `station_count` stations.
void write_station_records(RecordWriter& out, const StationRecords& stations, int station_count);

}  // namespace korvalen
