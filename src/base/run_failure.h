#pragma once
// The failure that ends a run with a diagnostic: a file that cannot be opened or used,
// an end of file where a record is needed, or text that is not a valid value.

#include <stdexcept>
#include <string>

namespace korvalen {

enum class FailureKind {
    missing_file,
    unusable_name,
    file_system_error,
    early_end_of_file,
    invalid_character,
    value_out_of_range,
    free_format_value_error,
};

// The exit status that a failure of this kind ends the process with. A free-format
// value error carries its own status (4 or 8), given where it is raised.
constexpr int exit_status_of(FailureKind kind) {
    switch (kind) {
        case FailureKind::invalid_character: return 4;
        case FailureKind::missing_file:
        case FailureKind::unusable_name:
        case FailureKind::value_out_of_range: return 8;
        case FailureKind::file_system_error:
        case FailureKind::early_end_of_file: return 12;
        case FailureKind::free_format_value_error: return 4;
    }
    return 12;
}

class RunFailure : public std::runtime_error {
public:
    RunFailure(FailureKind kind, const std::string& what)
        : RunFailure(kind, exit_status_of(kind), what) {}
    RunFailure(FailureKind kind, int exit_status, const std::string& what)
        : std::runtime_error(what), kind_(kind), exit_status_(exit_status) {}

    FailureKind kind() const { return kind_; }
    int exit_status() const { return exit_status_; }

private:
    FailureKind kind_;
    int exit_status_;
};

// Thrown by the stop operation: the run ends after a check's own messages, or after the
// end-of-run report, with exit status 0.
struct RunStop {};

[[noreturn]] inline void stop_run() { throw RunStop{}; }

}  // namespace korvalen
