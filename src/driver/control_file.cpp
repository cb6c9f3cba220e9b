/*
 * Reads the control file record by record and checks the input count before it reads any name, so
 * a bad count ends the run with only the banner and its message listed. Each read goes through one
 * helper that turns an end of file into a diagnostic naming the missing record. Records must come
 * in a fixed order: text, count, input names, output name.
 */
#include "driver/control_file.h"

#include "driver/file_names.h"
#include "base/run_failure.h"
#include "textio/fixed_column.h"
#include "textio/free_format.h"

namespace korvalen {

namespace {

constexpr RecordLayout kBanner =
    layout("1X,'KORVALEN:',5X,'Version: ',A16,/,15X,'Level: ',A16");
// Skipping 35 columns makes the name field columns 36 to 167.
constexpr RecordLayout kControlText = layout("35X,A132");
constexpr RecordLayout kControlCount = layout("35X,I10");
constexpr RecordLayout kInputEcho = layout("5X,'Input file ',I3,':',1X,A132");
constexpr RecordLayout kOutputEcho = layout("8X,'Output file:',1X,A132");
constexpr RecordLayout kTooManyFiles = layout(
    "/,/,'Error in input file -- number of files to merge ','exceeds maximum',/,5X,"
    "'NFILES = ',I5,/,5X,'MXFILES = ',I5");
constexpr RecordLayout kNoFiles = layout(
    "/,/,'Error in input file -- number of files to merge ','is zero',/,5X,'NFILES = ',I5");

constexpr const char* kCountRecord = "the input count in columns 36-45";

// Reads the next control record. When the file has none left, the diagnostic says which
// record was missing and what it would have held, `holds`, so that the file can be mended
// at once.
void read_control_record(RecordReader& control, const RecordLayout& layout,
                         std::initializer_list<FieldTarget> targets, const std::string& holds) {
    try {
        read_fixed(control, layout, targets);
    } catch (const RunFailure& failure) {
        // Other failures, such as a bad character in the count, pass on with their own kind and
        // exit status.
        if (failure.kind() != FailureKind::early_end_of_file) throw;
        // The number of the last record read. With a count of 2 and only three records in the
        // file, this is 3, and the message asks for record 4, input file name 2.
        const std::int64_t read = control.record_number();
        if (read == 0) {
            throw RunFailure(FailureKind::early_end_of_file,
                             control.label() + " is empty, where record 1 (" + holds + ") and record 2, " +
                                 kCountRecord + ", were needed");
        }
        throw RunFailure(FailureKind::early_end_of_file,
                         control.label() + " ended after record " + std::to_string(read) + ", where record " +
                             std::to_string(read + 1) + ", " + holds + ", was needed");
    }
}

// What a name record would have held, with the count that asks for it.
std::string name_record(const std::string& name, std::int32_t file_count) {
    return name + " (record 2 gives " + std::to_string(file_count) + (file_count == 1 ? " input)" : " inputs)");
}

}  // namespace

ControlNames read_control_file(RecordReader& control, RecordWriter& list) {
    write_fixed(list, kBanner, {kProgramVersion, kProgramLevel});

    ControlNames names;
    // The first record must be present, although its text goes no further.
    FileName ignored;
    read_control_record(control, kControlText, {ignored}, "any text, not used");
    read_control_record(control, kControlCount, {names.file_count}, kCountRecord);
    // This must come before the loop, which indexes an array of kMaxFiles names by the count.
    if (names.file_count > kMaxFiles) {
        write_fixed(list, kTooManyFiles, {names.file_count, kMaxFiles});
        stop_run();
    }
    if (names.file_count <= 0) {
        write_fixed(list, kNoFiles, {names.file_count});
        stop_run();
    }

    write_free(list, {});
    write_free(list, {"Input SURF.DAT files"});
    for (std::int32_t i = 0; i < names.file_count; ++i) {
        FileName& name = names.inputs[static_cast<std::size_t>(i)];
        read_control_record(control, kControlText, {name},
                            name_record("input file name " + std::to_string(i + 1), names.file_count));
        // The echo comes before trimname, so the list file shows the leading blanks as they were
        // read.
        write_fixed(list, kInputEcho, {i + 1, name});
        trimname(name);
    }

    write_free(list, {});
    write_free(list, {"Output SURF.DAT files"});
    // This is record 3 + file_count: with two inputs, record 5.
    read_control_record(control, kControlText, {names.output},
                        name_record("the output file name", names.file_count));
    write_fixed(list, kOutputEcho, {names.output});
    trimname(names.output);
    return names;
}

}  // namespace korvalen
