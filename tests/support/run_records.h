#pragma once
// Records that the tests build and compare, from their column layouts: text made of records,
// control files, the list file's opening (the banner and the echo of the control file's
// names), and a tiny valid input together with what a merge of copies of it writes to the
// output and the list file.

#include <string>
#include <string_view>
#include <vector>

namespace korvalen::testing {

using Records = std::vector<std::string>;

Records operator+(Records first, const Records& second);

// Joins records with CRLF after each, as the program writes them.
std::string crlf_text(const Records& records);
// `text` blank-padded or cut to `width` columns.
std::string padded(std::string_view text, std::size_t width);

// A control-file record: `value` from column 36, after 35 columns of `lead` text.
std::string control_record(std::string_view value, std::string_view lead = "");
// A control file whose records hold `values` from column 36, columns 1-35 blank.
std::string control_text(const Records& values);
// The control file of a run of the given inputs and output: a first record, the count and
// the names.
std::string control_file(const Records& inputs, std::string_view output);

// The two banner records that open every list file.
Records banner();
// The echo of one input name and of the output name: `field` is the name as the control
// record holds it from column 36, of which the echo shows the first 132 columns.
std::string input_echo(int number, std::string_view field);
std::string output_echo(std::string_view field);
// Everything the list holds after the banner once every name is read: both headings and
// all the echo records.
Records name_echo(const Records& input_fields, std::string_view output_field);
// The list file's opening: the banner and the echo of the names.
Records list_opening(const Records& input_fields, std::string_view output_field = "out.dat");

// A valid input with no stations and one period, 2013 day 1 hour 1 to day 2 hour 1.
extern const std::string kTinyInput;
// The combined header those copies give: dataset record, comment count 2 with the two
// added comments, projection, time zone, and the period record with no stations.
Records tiny_header();
// The output file a merge of any number of copies of the tiny input writes.
std::string tiny_merge_output();
// The whole list file of that merge, named by these control-file fields.
std::string tiny_merge_list(const Records& input_fields, std::string_view output_field);

}  // namespace korvalen::testing
