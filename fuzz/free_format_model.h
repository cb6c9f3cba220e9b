#pragma once
// The free-format reading rules restated plainly, character by character and without any
// fast path, for comparing with the program's reader on arbitrary input. It works on the
// records as a list of strings and converts reals through the C library.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvalen::fuzz_model {

struct Target {
    bool integer = true;
    std::int32_t integer_value = 0;
    float real_value = 0.0F;
};

// How a read ended: its targets filled, the end of the file, or a value it cannot take
// (with the exit status of that failure).
enum class Ending { done, end_of_file, value_error };

struct Outcome {
    Ending ending = Ending::done;
    int exit_status = 0;  // of a value error
};

// Raised where the rules leave the result to the implementer (a real beyond the float
// range, a signed INF or NAN): such an input is not compared.
struct Unsettled {};

class Reader {
public:
    explicit Reader(std::vector<std::string_view> records) : records_(std::move(records)) {}

    // One read of the target list; the next read starts on the record after the one
    // where this read stopped.
    Outcome read(std::vector<Target>& targets);

private:
    std::vector<std::string_view> records_;
    std::size_t next_record_ = 0;
};

}  // namespace korvalen::fuzz_model
