#pragma once
// The files of a run and the streams through which they are read and written, opened in
// the order of the run: control file, list file, inputs 1 to NFILES, output.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "driver/limits.h"
#include "driver/platform_file.h"
#include "textio/record_reader.h"
#include "textio/record_writer.h"

namespace korvalen {

inline constexpr const char* kControlFileName = "korvalen.inp";
inline constexpr const char* kListFileName = "korvalen.lst";

struct RunFiles {
    // The list follows the output: no list record reaches its file before the output
    // records written ahead of it, and after a failed write of the output the list holds
    // exactly the records written before the first output record that may be missing.
    WriteOrder write_order;
    std::optional<RecordReader> control;
    std::optional<RecordWriter> list;
    std::vector<RecordReader> inputs;
    std::optional<RecordWriter> output;
    // The files the run reads or logs to, which the output must not be, with their labels.
    std::vector<std::pair<platform::FileIdentity, std::string>> guarded;
    // The list file, which no file the run reads may be.
    std::optional<platform::FileIdentity> list_identity;
    // The input names the control file gives, left-justified without trailing blanks: a run
    // that ends before it opens them all still never writes the list over one of them.
    std::vector<std::string> input_names;

    RunFiles() { inputs.reserve(kMaxFiles); }
};

// Each opens its file once for the whole run and checks it against the files opened before,
// or raises a RunFailure. A file that is there but cannot be used fails at the first read or
// write of its stream. The list file is emptied and written only once every file is open.
void open_control_file(RunFiles& files);
void open_list_file(RunFiles& files);
void note_input_names(RunFiles& files, std::span<const FileName> names);
// `name` is the left-justified name held for the run; a blank one is asked for on the console.
void open_input_file(RunFiles& files, int number, const FileName& name);
void open_output_file(RunFiles& files, const FileName& name);

// Sends every record held for the output and then the list file and closes them. A file
// whose writing already failed is left as the failure left it.
void close_run_files(RunFiles& files);

}  // namespace korvalen
