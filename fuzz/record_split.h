#pragma once
// The records of a text as the program's reader must split it, restated for the fuzz
// targets' checks: a record ends at a carriage return or a line feed, and the rest of the
// line through its line feed belongs to no record.

#include <string_view>
#include <vector>

inline std::vector<std::string_view> split_records(std::string_view bytes) {
    std::vector<std::string_view> records;
    while (!bytes.empty()) {
        std::size_t line_feed = bytes.find('\n');
        std::string_view line = bytes.substr(0, line_feed);
        records.push_back(line.substr(0, line.find('\r')));
        bytes = line_feed == std::string_view::npos ? std::string_view{} : bytes.substr(line_feed + 1);
    }
    return records;
}
