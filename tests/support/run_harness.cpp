/*
 * Starts the built program through the shell inside a uniquely named temporary directory, which
 * lives exactly as long as its owning object. A run passes input, output and errors through three
 * dot files there, then deletes them, so what remains is the scenario's own files and whatever the
 * program left.
 */
#include "support/run_harness.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include <sys/wait.h>
#include <unistd.h>

namespace korvalen::testing {

namespace fs = std::filesystem;

namespace {

std::string program_command() {
    if (const char* command = std::getenv("KORVALEN_RUN"); command != nullptr && *command != '\0') {
        // Returned unquoted so that the shell splits it into a program and its arguments; an empty
        // variable counts as unset.
        return command;
    }
    std::string built = std::string("'") + KORVALEN_PROGRAM + "'";
    return *KORVALEN_EMULATOR == '\0' ? built : "'" + std::string(KORVALEN_EMULATOR) + "' " + built;
}

std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The text as one word of the shell, taken as it stands.
std::string shell_word(std::string_view text) {
    std::string word = "'";
    // A single quote cannot stand inside single quotes, so the word closes, adds an escaped quote
    // and reopens: it's becomes 'it'\''s'.
    for (char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

}  // namespace

ScratchDir::ScratchDir() {
    std::random_device seed;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = fs::temp_directory_path() / ("korvalen-test-" + std::to_string(seed()));
        // False means the name is already taken, so another number is drawn; other failures throw.
        if (fs::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot make a scratch directory");
}

ScratchDir::~ScratchDir() {
    // Taking the error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

void ScratchDir::write(const std::string& name, std::string_view bytes) const {
    std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::optional<std::string> ScratchDir::read(const std::string& name) const {
    // Without this test a missing file would read as an empty one.
    if (!fs::exists(path_ / name)) return std::nullopt;
    return slurp(path_ / name);
}

bool ScratchDir::exists(const std::string& name) const { return fs::exists(path_ / name); }

RunResult ScratchDir::run(std::string_view standard_input, const std::vector<std::string>& arguments) const {
    write(".stdin", standard_input);
    std::string command = "cd " + shell_word(path_.string()) + " && " + program_command();
    for (const std::string& argument : arguments) {
        command += ' ';
        command += shell_word(argument);
    }
    // These names are relative because the shell opens them after the cd.
    command += " < .stdin > .stdout 2> .stderr";
    int status = std::system(command.c_str());
    RunResult result;
    // -1 marks a shell that could not be started or did not exit normally.
    result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.standard_output = slurp(path_ / ".stdout");
    result.standard_error = slurp(path_ / ".stderr");
    for (const char* name : {".stdin", ".stdout", ".stderr"}) fs::remove(path_ / name);
    return result;
}

void exec_built_program() {
    if (*KORVALEN_EMULATOR == '\0') {
        execl(KORVALEN_PROGRAM, KORVALEN_PROGRAM, static_cast<char*>(nullptr));
    } else {
        execl(KORVALEN_EMULATOR, KORVALEN_EMULATOR, KORVALEN_PROGRAM, static_cast<char*>(nullptr));
    }
}

bool program_runs_on_windows() {
    const char* system = std::getenv("KORVALEN_RUN_SYSTEM");
    // Unset gives false, and the match is case-sensitive.
    return system != nullptr && std::string_view(system) == "windows";
}

}  // namespace korvalen::testing
