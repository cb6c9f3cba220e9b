#pragma once
// The control file: the input count and the names of the inputs and the output, each
// echoed to the list file as read.

#include <array>
#include <cstdint>

#include "header/run_limits.h"
#include "textio/record_reader.h"
#include "textio/record_writer.h"

namespace korvalen {

struct ControlNames {
    std::int32_t file_count = 0;                 // NFILES, 1 to MXFILES
    std::array<FileName, kMaxFiles> inputs{};    // left-justified
    FileName output{};                           // left-justified
};

// Writes the banner, reads and checks the count, and reads and echoes every name. A count
// above MXFILES or below 1 writes its message and stops the run.
ControlNames read_control_file(RecordReader& control, RecordWriter& list);

}  // namespace korvalen
