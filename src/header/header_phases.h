#pragma once
// Reading every input's header in six phases, each reading input 1 to NFILES before its
// checks run, with the combined header written between the phases.

#include <array>
#include <span>

#include "header/run_limits.h"
#include "header/header_writer.h"
#include "header/surf_types.h"
#include "textio/free_format.h"
#include "textio/record_reader.h"

namespace korvalen {

struct RunHeaders {
    std::array<InputHeader, kMaxFiles> inputs;
    StationIdTable station_ids;
    int file_count = 0;
    std::int32_t total_stations = 0;  // NSSTA of the output

    std::span<const InputHeader> used() const {
        return std::span(inputs.data(), static_cast<std::size_t>(file_count));
    }
};

// Reads and checks the headers of all inputs and writes the combined header. A failed check
// writes its message to the list file and stops the run.
void read_input_headers(std::span<RecordReader> inputs, std::span<const FileName> names,
                        HeaderSinks sinks, FreeFormatReader& reader, RunHeaders& headers);

}  // namespace korvalen
