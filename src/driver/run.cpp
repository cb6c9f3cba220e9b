/*
 * Carries a job from its first file to its exit status, leaving the steps by exception. run_steps
 * opens the files, combines the headers and merges the data; run_program turns a RunStop into
 * status 0 and a RunFailure into its own status. Either way finish closes the streams before the
 * status is returned.
 */
#include "driver/run.h"

#include <memory>
#include <new>

#include "driver/control_file.h"
#include "driver/platform_file.h"
#include "driver/run_failure.h"
#include "driver/run_files.h"
#include "header/header_phases.h"
#include "merge/period_merge.h"

namespace korvalen {

namespace {

// The tables of a run, allocated once.
struct RunTables {
    RunHeaders headers;
    StationTables stations;
    // Members are built in declaration order, so stations must stay ahead of blocks, which is
    // built from it.
    DataBlockReader blocks{stations};
    FreeFormatReader reader;
};

void report(const RunFailure& failure) {
    platform::write_diagnostic(std::string("korvalen: ") + failure.what());
}

void run_steps(RunFiles& files) {
    open_control_file(files);
    open_list_file(files);
    ControlNames names = read_control_file(*files.control, *files.list);
    std::span<const FileName> input_names(names.inputs.data(), static_cast<std::size_t>(names.file_count));
    note_input_names(files, input_names);
    for (int i = 0; i < names.file_count; ++i) {
        open_input_file(files, i + 1, names.inputs[static_cast<std::size_t>(i)]);
    }
    open_output_file(files, names.output);

    auto tables = std::make_unique<RunTables>();
    tables->headers.file_count = names.file_count;
    HeaderSinks sinks{*files.output, *files.list};
    read_input_headers(files.inputs, input_names, sinks, tables->reader, tables->headers);
    merge_periods(files.inputs, tables->headers, *files.output, *files.list, tables->blocks, tables->stations);
    stop_run();
}

// Closes every stream; a failure while closing is reported and, after a stop, becomes the
// exit status.
int finish(RunFiles& files, int exit_status) {
    // Relies on a stream whose close failed not failing again at the next call. The first nonzero
    // status is kept: a later closing failure is reported but does not replace it.
    for (;;) {
        try {
            close_run_files(files);
            return exit_status;
        } catch (const RunFailure& failure) {
            report(failure);
            if (exit_status == 0) exit_status = failure.exit_status();
        }
    }
}

}  // namespace

int run_program() {
    // Declared outside the try block so that its streams still exist for finish after an exception
    // has unwound the steps.
    RunFiles files;
    try {
        run_steps(files);
    } catch (const RunStop&) {
        return finish(files, 0);
    } catch (const RunFailure& failure) {
        report(failure);
        return finish(files, failure.exit_status());
    } catch (const std::bad_alloc&) {
        report(RunFailure(FailureKind::file_system_error, "not enough memory to go on"));
        return finish(files, exit_status_of(FailureKind::file_system_error));
    }
    return finish(files, 0);
}

}  // namespace korvalen
