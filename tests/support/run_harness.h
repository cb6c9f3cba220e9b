#pragma once
// Runs the built program in a scratch directory of its own and reads back what it left.
// The program to run is KORVALEN_PROGRAM from the build, or the command in the environment
// variable KORVALEN_RUN (for example "wine64 /path/korvalen.exe"), so one set of scenarios
// serves every build. A program built for another machine runs under the emulator that
// runs the tests (KORVALEN_EMULATOR).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvalen::testing {

struct RunResult {
    int exit_status = -1;
    std::string standard_output;
    std::string standard_error;
};

class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    void write(const std::string& name, std::string_view bytes) const;
    // The file's bytes, or nothing when it does not exist.
    std::optional<std::string> read(const std::string& name) const;
    bool exists(const std::string& name) const;

    // Runs the program here, with `standard_input` as its standard input and the given
    // command-line arguments.
    RunResult run(std::string_view standard_input = {}, const std::vector<std::string>& arguments = {}) const;

private:
    std::filesystem::path path_;
};

// Whether the built program runs under an emulator, being built for another machine.
inline constexpr bool kProgramEmulated = KORVALEN_EMULATOR[0] != '\0';

// Replaces this process with the built program, under the emulator that runs the tests
// when it is built for another machine; returns only when that fails.
void exec_built_program();

// Whether the program under test is a Windows program, as the environment variable
// KORVALEN_RUN_SYSTEM=windows says beside KORVALEN_RUN: its file names cannot hold a tab.
bool program_runs_on_windows();

}  // namespace korvalen::testing
