#include "header/surf_records.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "textio/fixed_column.h"
#include "textio/number_format.h"
#include "textio/as_written/read_sets.h"

namespace korvalen {

namespace {

constexpr RecordLayout kDatasetRecord = layout("2A16,A64");
constexpr RecordLayout kCommentRecord = layout("A80");
constexpr RecordLayout kCodeRecord = layout("A8");
constexpr RecordLayout kPeriodRecord = layout("2(I6,2I4,I6),I5");
constexpr RecordLayout kStationIdRecord = layout("I8");
constexpr RecordLayout kStampRecord = layout("2(3I4,I5,3X)");
constexpr std::size_t kValuesPerStation = 8;
constexpr std::size_t kStationLength = record_length(kStationRecord);
static_assert(kStationRecord.size == kValuesPerStation, "the station record is its eight fields");
static_assert(StationRecords::kRecordSize == kStationLength + 2 && kMaxStations <= UINT16_MAX,
              "the stations' records lie in a row as the lines of a text, a run of them counted by records_in_row");

}  // namespace

// One zero record is formatted and copied into all kMaxStations slots. The gaps between fields and
// the record ends come from here too, and the output needs them, since the buffer is written as it
// stands.
StationRecords::StationRecords() {
    RecordWriter zero_record;
    write_fixed(zero_record, kStationRecord, {0.0F, 0.0F, 0, 0, 0.0F, 0, 0.0F, 0});
    const std::string& record = zero_record.text();
    for (std::size_t s = 0; s < kMaxStations; ++s) record.copy(records.data() + s * kRecordSize, kRecordSize);
}

void read_dataset_record(RecordReader& in, InputHeader& header) {
    read_fixed(in, kDatasetRecord, {header.file_type, header.file_version, header.label});
}

void write_dataset_record(RecordWriter& out, const InputHeader& header) {
    write_fixed(out, kDatasetRecord, {header.file_type, header.file_version, header.label});
}

void read_comment_count(FreeFormatReader& reader, RecordReader& in, std::int32_t& count) {
    const FreeTarget target(count);
    reader.read(in, std::span(&target, 1), false);
}

void write_comment_count(RecordWriter& out, std::int32_t count) { write_free(out, {count}); }

void read_comment_record(RecordReader& in, CommentText& comment) {
    read_fixed(in, kCommentRecord, {comment});
}

void write_comment_record(RecordWriter& out, const CommentText& comment) {
    write_fixed(out, kCommentRecord, {comment});
}

void read_code_record(RecordReader& in, FixedText<8>& code) { read_fixed(in, kCodeRecord, {code}); }

void write_code_record(RecordWriter& out, const FixedText<8>& code) {
    write_fixed(out, kCodeRecord, {code});
}

void read_period_record(RecordReader& in, PeriodStamp& period, std::int32_t& station_count) {
    read_fixed(in, kPeriodRecord,
               {period.begin_year, period.begin_day, period.begin_hour, period.begin_second,
                period.end_year, period.end_day, period.end_hour, period.end_second, station_count});
}

void write_period_record(RecordWriter& out, const PeriodStamp& period, std::int32_t station_count) {
    write_fixed(out, kPeriodRecord,
                {period.begin_year, period.begin_day, period.begin_hour, period.begin_second,
                 period.end_year, period.end_day, period.end_hour, period.end_second, station_count});
}

namespace {

// The station ID record is a header's most frequent: its one field is read and written
// straight, not through the steps of its layout.
constexpr LayoutStep kStationIdField = kStationIdRecord.steps[0];
static_assert(kStationIdRecord.size == 1 && kStationIdField.op == LayoutOp::integer &&
                  record_length(kStationIdRecord) == kStationIdField.width,
              "the station ID record is one integer field");

// Takes the next record from what `in` holds when it is a station ID record's field of
// digits after blanks and nothing more, ended by a line feed or a carriage return and a line
// feed: what the program writes for every ID but a negative one. False, with nothing taken,
// for any other record, which the layout's read takes.
bool take_station_id_digits(RecordReader& in, std::int32_t& id) {
    constexpr std::size_t kWidth = kStationIdField.width;
    static_assert(kWidth <= 9, "the field's digits are within the 32-bit range");
    const std::string_view held = in.held_ahead();
    if (held.size() < kWidth + 1) return false;
    const char* const field = held.data();
    std::size_t at = 0;
    while (at != kWidth && field[at] == ' ') ++at;
    if (at == kWidth) return false;
    std::int32_t value = 0;
    for (; at != kWidth; ++at) {
        const unsigned digit = static_cast<unsigned>(field[at] - '0');
        if (digit > 9) return false;
        value = value * 10 + static_cast<std::int32_t>(digit);
    }
    const std::size_t feed_at = field[kWidth] == '\r' ? kWidth + 1 : kWidth;
    if (feed_at >= held.size() || field[feed_at] != '\n') return false;
    in.pass_records(feed_at + 1, 1);
    id = value;
    return true;
}

void put_station_id_record(RecordWriter& out, const char* field) {
    out.begin_record();
    std::memcpy(out.room(kStationIdField.width), field, kStationIdField.width);
    out.commit(kStationIdField.width);
    out.end_record();
}

}  // namespace

void read_station_id_record(RecordReader& in, std::int32_t& id) {
    if (!take_station_id_digits(in, id)) read_fixed(in, kStationIdRecord, {id});
}

void write_station_id_record(RecordWriter& out, RecordWriter& echo, std::int32_t id) {
    char field[kStationIdField.width];
    std::memset(field, ' ', kStationIdField.width);
    fill_integer_field(id, kStationIdField.width, field);
    put_station_id_record(out, field);
    put_station_id_record(echo, field);
}

// Station values spelled as the program writes them are copied into their records a station
// at a time.
DataBlockReader::DataBlockReader(StationRecords& stations)
    : DataBlockReader(stations, fastest_reads<kStationRecord>()) {}

DataBlockReader::DataBlockReader(StationRecords& stations, AsWrittenReads reads)
    : stations_(stations), reader_(reads) {
    // A reader's held records go into the table before it reads on, so each input has one
    // run left at the most.
    left_.reserve(kMaxFiles);
    targets_.reserve(kValuesPerStation + kValuesPerStation * kMaxStations);
    targets_.resize(kValuesPerStation);  // the stamp's, set by each read
    for (std::size_t s = 0; s < kMaxStations; ++s) {
        for (std::size_t field = 0; field < kValuesPerStation; ++field) {
            targets_.emplace_back(kStationRecord.steps[field], stations.value(field, s));
        }
        FreeTarget& first = targets_[targets_.size() - kValuesPerStation];
        first.starts_group = true;
        first.group_is_record = true;  // each station's values are held as its record
        first.records_in_row = static_cast<std::uint16_t>(kMaxStations - s);  // up to the last station's
    }
}

bool DataBlockReader::read(RecordReader& in, int station_count, PeriodStamp& stamp) {
    put_left_records(nullptr);
    held_.records = 0;
    return read_block(in, station_count, stamp, nullptr);
}

bool DataBlockReader::read_to_copy(RecordReader& in, int station_count, PeriodStamp& stamp) {
    // The records that `in` left held are overwritten when it reads on.
    put_left_records(&in);
    held_.put_earlier_values = left_.empty() ? nullptr : put_unfilled_left_records;
    held_.context = this;
    if (!read_block(in, station_count, stamp, &held_)) return false;
    // The stations of this block have their values from it: the runs left by earlier blocks
    // keep only stations past it.
    const std::size_t stations = station_count > 0 ? static_cast<std::size_t>(station_count) : 0;
    for (LeftRecords& left : left_) {
        if (left.first_station >= stations) continue;
        const std::size_t passed = std::min(stations - left.first_station, left.records);
        left.first_station += passed;
        left.records -= passed;
        left.text += passed * left.spacing;
    }
    std::erase_if(left_, [](const LeftRecords& left) { return left.records == 0; });
    if (held_.records != 0) {
        left_.push_back(
            {held_.first_target / kValuesPerStation - 1, held_.records, held_.text.data(), held_.spacing, &in});
    }
    return true;
}

void DataBlockReader::put_left_records(const RecordReader* reader, std::size_t from_station) {
    std::erase_if(left_, [&](const LeftRecords& left) {
        if (reader != nullptr && left.reader != reader) return false;
        const std::size_t skipped = std::min(left.records, from_station - std::min(from_station, left.first_station));
        char* const to = stations_.records.data() + (left.first_station + skipped) * StationRecords::kRecordSize;
        const char* const from = left.text + skipped * left.spacing;
        if (left.spacing == StationRecords::kRecordSize) {
            std::memcpy(to, from, (left.records - skipped) * StationRecords::kRecordSize);
        } else {
            // Records that lay end to end on one line: each before the line end its table
            // record keeps.
            for (std::size_t r = 0; r < left.records - skipped; ++r) {
                std::memcpy(to + r * StationRecords::kRecordSize, from + r * left.spacing, kStationLength);
            }
        }
        return true;
    });
}

void DataBlockReader::put_unfilled_left_records(void* blocks, std::size_t from_target) {
    // The stamp's targets come first; a station's from the group of eight after them.
    const std::size_t from_station = from_target < kValuesPerStation ? 0 : from_target / kValuesPerStation - 1;
    static_cast<DataBlockReader*>(blocks)->put_left_records(nullptr, from_station);
}

bool DataBlockReader::read_block(RecordReader& in, int station_count, PeriodStamp& stamp, HeldRecords* held) {
    // The stamp's targets point at whichever stamp this block is read into.
    targets_[0] = FreeTarget(stamp.begin_year);
    targets_[1] = FreeTarget(stamp.begin_day);
    targets_[2] = FreeTarget(stamp.begin_hour);
    targets_[3] = FreeTarget(stamp.begin_second);
    targets_[4] = FreeTarget(stamp.end_year);
    targets_[5] = FreeTarget(stamp.end_day);
    targets_[6] = FreeTarget(stamp.end_hour);
    targets_[7] = FreeTarget(stamp.end_second);
    std::size_t stations = station_count > 0 ? static_cast<std::size_t>(station_count) : 0;
    std::span<const FreeTarget> block(targets_.data(), kValuesPerStation * (1 + stations));
    return reader_.read(in, block, true, held) == FreeReadOutcome::done;
}

void write_stamp_record(RecordWriter& out, const PeriodStamp& stamp) {
    write_fixed(out, kStampRecord,
                {stamp.begin_year, stamp.begin_day, stamp.begin_hour, stamp.begin_second,
                 stamp.end_year, stamp.end_day, stamp.end_hour, stamp.end_second});
}

void write_station_records(RecordWriter& out, const StationRecords& stations, int station_count) {
    std::size_t count = station_count > 0 ? static_cast<std::size_t>(station_count) : 0;
    out.put_records(stations.first_records(count), StationRecords::kRecordSize);
}

void write_station_records(RecordWriter& out, const StationRecords& stations, const DataBlockReader& blocks,
                           int station_count) {
    const HeldRecords& held = blocks.held();
    if (held.records == 0) return write_station_records(out, stations, station_count);
    // The held records are the block's last, after those read into the table.
    out.put_records(stations.first_records(held.first_target / kValuesPerStation - 1), StationRecords::kRecordSize);
    if (held.spacing == StationRecords::kRecordSize) {
        out.put_records(held.text, StationRecords::kRecordSize);
    } else {
        out.put_records_ending<kStationLength>(held.text);
    }
}

}  // namespace korvalen
