#include "header/surf_records.h"

#include <span>

#include "textio/fixed_column.h"
#include "textio/fixed_record.h"
#include "textio/number_format.h"
#include "textio/written_groups.h"

namespace korvalen {

namespace {

constexpr FieldFormat kDatasetRecord = layout("2A16,A64");
constexpr FieldFormat kCommentRecord = layout("A80");
constexpr FieldFormat kCodeRecord = layout("A8");
constexpr FieldFormat kPeriodRecord = layout("2(I6,2I4,I6),I5");
constexpr FieldFormat kStationIdRecord = layout("I8");
constexpr FieldFormat kStampRecord = layout("2(3I4,I5,3X)");
constexpr FieldFormat kStationRecord =
    layout("1X,F8.3,1X,F8.3,1X,I4,1X,I4,1X,F8.3,1X,I4,1X,F8.3,1X,I4");

constexpr std::size_t kValuesPerStation = 8;
static_assert(kStationRecord.size == kValuesPerStation, "the station record is its eight fields");

// The station record's field `Index`, for the table that holds its values.
template <std::size_t Index, typename Columns>
constexpr const LayoutStep& field_of(const std::array<Columns, kMaxStations>&) {
    static_assert(std::tuple_size_v<Columns> == kStationRecord.steps[Index].width,
                  "a table holds the columns of its field");
    return kStationRecord.steps[Index];
}

template <typename Columns>
void fill_with_zero(std::array<Columns, kMaxStations>& table, const LayoutStep& field) {
    Columns zero;
    if (field.op == LayoutOp::integer) {
        format_integer_field(0, field.width, zero.data());
    } else {
        format_real_field(0.0F, field.width, field.decimals, zero.data());
    }
    table.fill(zero);
}

}  // namespace

StationTables::StationTables() {
    fill_with_zero(value1, field_of<0>(value1));
    fill_with_zero(value2, field_of<1>(value2));
    fill_with_zero(value3, field_of<2>(value3));
    fill_with_zero(value4, field_of<3>(value4));
    fill_with_zero(value5, field_of<4>(value5));
    fill_with_zero(value6, field_of<5>(value6));
    fill_with_zero(value7, field_of<6>(value7));
    fill_with_zero(value8, field_of<7>(value8));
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

void read_station_id_record(RecordReader& in, std::int32_t& id) {
    read_fixed(in, kStationIdRecord, {id});
}

void write_station_id_record(RecordWriter& out, std::int32_t id) {
    write_fixed(out, kStationIdRecord, {id});
}

// Station values spelled as the program writes them are copied into the tables a station
// at a time.
DataBlockReader::DataBlockReader(StationTables& tables) : reader_(written_groups<kStationRecord>()) {
    targets_.reserve(kValuesPerStation + kValuesPerStation * kMaxStations);
    targets_.resize(kValuesPerStation);  // the stamp's, set by each read
    for (std::size_t s = 0; s < kMaxStations; ++s) {
        targets_.emplace_back(field_of<0>(tables.value1), tables.value1[s].data());
        targets_.back().starts_group = true;
        targets_.emplace_back(field_of<1>(tables.value2), tables.value2[s].data());
        targets_.emplace_back(field_of<2>(tables.value3), tables.value3[s].data());
        targets_.emplace_back(field_of<3>(tables.value4), tables.value4[s].data());
        targets_.emplace_back(field_of<4>(tables.value5), tables.value5[s].data());
        targets_.emplace_back(field_of<5>(tables.value6), tables.value6[s].data());
        targets_.emplace_back(field_of<6>(tables.value7), tables.value7[s].data());
        targets_.emplace_back(field_of<7>(tables.value8), tables.value8[s].data());
    }
}

bool DataBlockReader::read(RecordReader& in, int station_count, PeriodStamp& stamp) {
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
    return reader_.read(in, block, true) == FreeReadOutcome::done;
}

void write_stamp_record(RecordWriter& out, const PeriodStamp& stamp) {
    write_fixed(out, kStampRecord,
                {stamp.begin_year, stamp.begin_day, stamp.begin_hour, stamp.begin_second,
                 stamp.end_year, stamp.end_day, stamp.end_hour, stamp.end_second});
}

void write_station_records(RecordWriter& out, const StationTables& tables, int station_count) {
    for (int s = 0; s < station_count; ++s) {
        std::size_t i = static_cast<std::size_t>(s);
        write_fixed<kStationRecord>(out, tables.value1[i], tables.value2[i], tables.value3[i],
                                    tables.value4[i], tables.value5[i], tables.value6[i],
                                    tables.value7[i], tables.value8[i]);
    }
}

}  // namespace korvalen
