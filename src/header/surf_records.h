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
// The record to `out`, then the same record to `echo`, its field formatted once.
void write_station_id_record(RecordWriter& out, RecordWriter& echo, std::int32_t id);

// Reads data blocks: a stamp and the values of each station, free-format over any records.
class DataBlockReader {
public:
    explicit DataBlockReader(StationRecords& stations);
    // One that takes values spelled as written with `reads`, for the tests and benchmarks
    // of each read set.
    DataBlockReader(StationRecords& stations, AsWrittenReads reads);
    // False when the file ends before the block is complete; the values read before the end
    // are kept. The table then holds every station's values.
    bool read(RecordReader& in, int station_count, PeriodStamp& stamp);
    // The same read, but the records as written that end the block may be left where `in`
    // holds them (held()), to be copied once, by write_station_records, to the output; the
    // table keeps its earlier values for those stations, which a later block's read puts in
    // place when it leaves a station's values as they were.
    bool read_to_copy(RecordReader& in, int station_count, PeriodStamp& stamp);
    // The records that the last read_to_copy left held, valid until `in` reads again.
    const HeldRecords& held() const { return held_; }

private:
    // Records of stations left where an input's reader holds them.
    struct LeftRecords {
        std::size_t first_station;
        std::size_t records;
        const char* text;
        std::size_t spacing;  // from one record's start in `text` to the next's
        const RecordReader* reader;
    };

    bool read_block(RecordReader& in, int station_count, PeriodStamp& stamp, HeldRecords* held);
    // Copies into the table the records left held by `reader`, or by every reader for nullptr,
    // of the stations from `from_station` on; those before it are dropped.
    void put_left_records(const RecordReader* reader, std::size_t from_station = 0);
    // Before the block being read leaves a value as it was: the records left held by every
    // reader, of the stations the block has not yet filled.
    static void put_unfilled_left_records(void* blocks, std::size_t from_target);

    StationRecords& stations_;
    FreeFormatReader reader_;
    std::vector<FreeTarget> targets_;  // the stamp's eight, then eight per station
    // At most one run of records for each input, those of stations past the blocks read after.
    std::vector<LeftRecords> left_;
    HeldRecords held_;
};

void write_stamp_record(RecordWriter& out, const PeriodStamp& stamp);
// The records of the first `station_count` stations.
void write_station_records(RecordWriter& out, const StationRecords& stations, int station_count);
// The records of the block of `station_count` stations last read by blocks.read_to_copy: those
// of the table, then those the read left held.
void write_station_records(RecordWriter& out, const StationRecords& stations, const DataBlockReader& blocks,
                           int station_count);

}  // namespace korvalen
