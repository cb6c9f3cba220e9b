#pragma once
// The merge of the data blocks, period by period, and the end-of-run report.

#include <span>

#include "header/header_phases.h"
#include "header/surf_records.h"

namespace korvalen {

// Copies every period of every input to the output until input 1 ends, then writes the
// end-of-run report. A stamp that differs from input 1's, or another input ending first,
// writes its message and stops the run.
void merge_periods(std::span<RecordReader> inputs, const RunHeaders& headers, RecordWriter& output,
                   RecordWriter& list, DataBlockReader& blocks, const StationRecords& records);

}  // namespace korvalen
