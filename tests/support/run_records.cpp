/*
 * Builds the control text a run is given and the exact records expected back from it. Texts are
 * kept as Records, without line ends, and joined with `+`; crlf_text adds the line ends as the
 * last step. The expected output and list of the tiny merge both draw on tiny_header, so a change
 * there moves both.
 */
#include "support/run_records.h"

#include <cstdio>

namespace korvalen::testing {

namespace {

// The name field as read: the first 132 columns, blank-padded.
std::string name_field(std::string_view field) {
    return padded(field.substr(0, 132), 132);
}

}  // namespace

// `first` is taken by value, so a chain such as a + b + c extends a copy and leaves the caller's
// records as they were.
Records operator+(Records first, const Records& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Gives exactly `width` characters: a longer text is cut, a shorter one filled with blanks.
std::string padded(std::string_view text, std::size_t width) {
    std::string padded_text(text.substr(0, width));
    padded_text.resize(width, ' ');
    return padded_text;
}

Records tiny_header() {
    return {padded("SURF.DAT        2.1             tiny test input", 96),
            " 2",
            "Produced by KORVALEN  - Version: 1.0               Level: 130510          ",
            "Following comment lines from each input SURF.DAT file",
            "NONE    ",
            "UTC+0000",
            "  2013   1   1     0  2013   2   1     0    0"};
}

// The smallest input with a data block: no stations, and one block that is nothing but a stamp. It
// is built at run time, so a global initialiser in another source file cannot count on it being
// ready.
const std::string kTinyInput = crlf_text({"SURF.DAT        2.1             tiny test input",
                                          "0",
                                          "NONE",
                                          "UTC+0000",
                                          "  2013   1   1     0  2013   2   1     0    0",
                                          " 2013 1 1 0 2013 2 1 0"});

// The last record gets a line end too, and no records give an empty text.
std::string crlf_text(const Records& records) {
    std::string text;
    for (const std::string& record : records) text += record + "\r\n";
    return text;
}

std::string control_record(std::string_view value, std::string_view lead) {
    return padded(lead, 35) + std::string(value);
}

std::string control_text(const Records& values) {
    std::string text;
    for (const std::string& value : values) text += control_record(value) + "\r\n";
    return text;
}

std::string control_file(const Records& inputs, std::string_view output) {
    // The second value is the number of inputs, so it cannot disagree with the names that follow.
    Records values{"merge run", std::to_string(inputs.size())};
    return control_text(values + inputs + Records{std::string(output)});
}

Records banner() {
    return {" KORVALEN:     Version: 1.0             ", "               Level: 130510          "};
}

std::string input_echo(int number, std::string_view field) {
    // Room for three digits and the terminating null, which suits numbers up to 999. Input 7 gives
    // two blanks and a 7.
    char counter[4];
    std::snprintf(counter, sizeof counter, "%3d", number);
    return "     Input file " + std::string(counter) + ": " + name_field(field);
}

std::string output_echo(std::string_view field) {
    return "        Output file: " + name_field(field);
}

// The records with a single blank belong to the expected text; they are not the same as empty
// records.
Records name_echo(const Records& input_fields, std::string_view output_field) {
    Records records{" ", " Input SURF.DAT files"};
    for (std::size_t i = 0; i < input_fields.size(); ++i) {
        records.push_back(input_echo(static_cast<int>(i + 1), input_fields[i]));
    }
    records.push_back(" ");
    records.push_back(" Output SURF.DAT files");
    records.push_back(output_echo(output_field));
    return records;
}

Records list_opening(const Records& input_fields, std::string_view output_field) {
    return banner() + name_echo(input_fields, output_field);
}

std::string tiny_merge_output() {
    Records records = tiny_header();
    // The input's stamp, written there with single blanks, comes out in fixed columns. No station
    // record follows it.
    records.push_back("2013   1   1    0   2013   2   1    0");
    return crlf_text(records);
}

std::string tiny_merge_list(const Records& input_fields, std::string_view output_field) {
    Records records = list_opening(input_fields, output_field);
    records.push_back(" ");
    records.push_back(" Header records of output SURF.DAT file");
    // The loop keeps the temporary returned by tiny_header alive until it ends, so the references
    // stay valid.
    for (std::string& record : tiny_header()) records.push_back(record);
    // The report opens with two empty records, while the one after its title holds a blank. The
    // two dates are those of the tiny input's only block.
    for (const char* record : {"", "", "Date/time of last record processed:", " ",
                               "    Beginning YY, JJJ, HH, SSSS =  2013 1 1 0",
                               "       Ending YY, JJJ, HH, SSSS =  2013 2 1 0"}) {
        records.push_back(record);
    }
    return crlf_text(records);
}

}  // namespace korvalen::testing
