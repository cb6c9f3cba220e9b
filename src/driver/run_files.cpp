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

void guard(RunFiles& files, const platform::OpenedFile& file, const std::string& label) {
    if (file.identity) files.guarded.emplace_back(*file.identity, label);
}

// The label of the guarded file that `file` is, or nothing.
const std::string* same_as_guarded(const RunFiles& files, const platform::OpenedFile& file) {
    if (!file.identity) return nullptr;
    for (const auto& [identity, label] : files.guarded) {
        if (identity == *file.identity) return &label;
    }
    return nullptr;
}

[[noreturn]] void refuse_same_file(const std::string& label, const std::string& other) {
    throw RunFailure(FailureKind::unusable_name,
                     label + " is the same file as the " + other + ": writing it would destroy that file");
}

// A run that ends before the output is open has not checked every input against the list
// file, which then still holds its earlier content: it is dropped unwritten, so that a list
// that is an input the run did not reach is left as it was.
void refuse_list_over_unopened_input(RunFiles& files) {
    for (std::size_t i = files.inputs.size(); i < files.input_names.size(); ++i) {
        if (platform::identity_of_name(files.input_names[i]) != files.list_identity) continue;
        files.write_order.follower = nullptr;
        files.list.reset();
        throw RunFailure(FailureKind::unusable_name,
                         "input file " + std::to_string(i + 1) + " " + shown_name(files.input_names[i]) +
                             " is the same file as the list file " + kListFileName +
                             ", which is left as it was");
    }
}

}  // namespace

void open_control_file(RunFiles& files) {
    const std::string label = std::string("control file ") + kControlFileName;
    platform::OpenedFile file = platform::open_for_reading(kControlFileName);
    if (file.status == platform::OpenStatus::missing) {
        throw RunFailure(FailureKind::missing_file,
                         std::string("the control file ") + kControlFileName +
                             " does not exist in the current directory");
    }
    guard(files, file, label);
    files.control.emplace(std::move(file), label);
}

void open_list_file(RunFiles& files) {
    const std::string label = std::string("list file ") + kListFileName;
    platform::OpenedFile file = platform::open_for_writing(kListFileName);
    if (file.status == platform::OpenStatus::missing) {
        throw RunFailure(FailureKind::file_system_error, "cannot create the " + label + ": " + file.error);
    }
    if (const std::string* control = same_as_guarded(files, file)) refuse_same_file("the " + label, *control);
    files.list_identity = file.identity;
    guard(files, file, label);
    files.list.emplace(std::move(file), label, &files.write_order);
    files.list->defer_file();
    files.write_order.follower = &*files.list;
}

void note_input_names(RunFiles& files, std::span<const FileName> names) {
    for (const FileName& name : names) files.input_names.emplace_back(without_trailing_blanks(view(name)));
}

void open_input_file(RunFiles& files, int number, const FileName& name) {
    const std::string description = "input file " + std::to_string(number);
    std::string path = name_to_open(name, description);
    std::string label = description + " " + shown_name(path);
    platform::OpenedFile file = platform::open_for_reading(path);
    if (file.status == platform::OpenStatus::missing) {
        throw RunFailure(FailureKind::missing_file, label + " does not exist");
    }
    if (file.identity && file.identity == files.list_identity) {
        // The list is never written over a file the run reads: it is left as it was.
        files.write_order.follower = nullptr;
        files.list.reset();
        throw RunFailure(FailureKind::unusable_name, label + " is the same file as the list file " +
                                                         kListFileName + ", which the run writes");
    }
    guard(files, file, label);
    files.inputs.emplace_back(std::move(file), std::move(label));
}

void open_output_file(RunFiles& files, const FileName& name) {
    std::string path = name_to_open(name, "output file");
    std::string label = "output file " + shown_name(path);
    platform::OpenedFile file = platform::open_for_writing(path);
    if (file.status == platform::OpenStatus::missing) {
        throw RunFailure(FailureKind::file_system_error, "cannot create the " + label + ": " + file.error);
    }
    if (const std::string* other = same_as_guarded(files, file)) refuse_same_file(label, *other);
    files.output.emplace(std::move(file), std::move(label), &files.write_order);
    files.write_order.leader = &*files.output;
    // Every file is open and none is another: the list may now replace what it held.
    files.list->release_file();
}

void close_run_files(RunFiles& files) {
    // The output first: the list sends its records only after it. When the output fails
    // here, the list has already dropped the records written from the failed batch on, and
    // is closed at the next call with the records before them.
    if (files.output) files.output->close();
    if (files.list && !files.output && files.list_identity) refuse_list_over_unopened_input(files);
    if (files.list) files.list->close();
}

}  // namespace korvalen
