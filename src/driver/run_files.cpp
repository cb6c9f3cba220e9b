#include "driver/run_files.h"

#include "driver/file_names.h"
#include "driver/name_request.h"
#include "driver/run_failure.h"
#include "textio/shown_text.h"

namespace korvalen {

namespace {

// The name to open: the held name without trailing blanks, or the console's answer for a
// name blank throughout. A malformed held name is refused.
std::string name_to_open(const FileName& held, const std::string& description) {
    std::string_view name = without_trailing_blanks(view(held));
    if (name.empty()) return request_file_name(description);
    if (const char* refusal = name_refusal(view(held))) {
        throw RunFailure(FailureKind::unusable_name,
                         "the name " + shown_name(name) + " of the " + description +
                             " is not a usable file name: " + refusal);
    }
    return std::string(name);
}

void guard(RunFiles& files, const std::string& path, const std::string& label) {
    if (std::optional<platform::FileIdentity> identity = platform::file_identity(path)) {
        files.guarded.emplace_back(*identity, label);
    }
}

}  // namespace

void open_control_file(RunFiles& files) {
    const std::string label = std::string("control file ") + kControlFileName;
    if (!platform::file_exists(kControlFileName)) {
        throw RunFailure(FailureKind::missing_file,
                         std::string("the control file ") + kControlFileName +
                             " does not exist in the current directory");
    }
    files.control.emplace(kControlFileName, label);
    guard(files, kControlFileName, label);
}

void open_list_file(RunFiles& files) {
    const std::string label = std::string("list file ") + kListFileName;
    if (std::optional<std::string> error = platform::create_empty_file(kListFileName)) {
        throw RunFailure(FailureKind::file_system_error, "cannot create the " + label + ": " + *error);
    }
    files.list.emplace(kListFileName, label, &files.write_order);
    files.write_order.follower = &*files.list;
    guard(files, kListFileName, label);
}

void open_input_file(RunFiles& files, int number, const FileName& name) {
    const std::string description = "input file " + std::to_string(number);
    std::string path = name_to_open(name, description);
    std::string label = description + " " + shown_name(path);
    if (!platform::file_exists(path)) {
        throw RunFailure(FailureKind::missing_file, label + " does not exist");
    }
    guard(files, path, label);
    files.inputs.emplace_back(std::move(path), std::move(label));
}

void open_output_file(RunFiles& files, const FileName& name) {
    std::string path = name_to_open(name, "output file");
    std::string label = "output file " + shown_name(path);
    if (std::optional<platform::FileIdentity> identity = platform::file_identity(path)) {
        for (const auto& [read_identity, read_label] : files.guarded) {
            if (read_identity == *identity) {
                throw RunFailure(FailureKind::unusable_name,
                                 label + " is the same file as the " + read_label +
                                     ": writing it would destroy what the run reads");
            }
        }
    } else if (std::optional<std::string> error = platform::create_empty_file(path)) {
        throw RunFailure(FailureKind::file_system_error, "cannot create the " + label + ": " + *error);
    }
    files.output.emplace(std::move(path), std::move(label), &files.write_order);
    files.write_order.leader = &*files.output;
}

void close_run_files(RunFiles& files) {
    // The output first: the list sends its records only after it. When the output fails
    // here, the list has already dropped the records written from the failed batch on, and
    // is closed at the next call with the records before them.
    if (files.output) files.output->close();
    if (files.list) files.list->close();
}

}  // namespace korvalen
