#include "driver/control_file.h"

#include "driver/file_names.h"
#include "driver/run_failure.h"
#include "textio/fixed_column.h"
#include "textio/free_format.h"

namespace korvalen {

namespace {

constexpr FieldFormat kBanner =
    layout("1X,'KORVALEN:',5X,'Version: ',A16,/,15X,'Level: ',A16");
constexpr FieldFormat kControlText = layout("35X,A132");
constexpr FieldFormat kControlCount = layout("35X,I10");
constexpr FieldFormat kInputEcho = layout("5X,'Input file ',I3,':',1X,A132");
constexpr FieldFormat kOutputEcho = layout("8X,'Output file:',1X,A132");
constexpr FieldFormat kTooManyFiles = layout(
    "/,/,'Error in input file -- number of files to merge ','exceeds maximum',/,5X,"
    "'NFILES = ',I5,/,5X,'MXFILES = ',I5");
constexpr FieldFormat kNoFiles = layout(
    "/,/,'Error in input file -- number of files to merge ','is zero',/,5X,'NFILES = ',I5");

}  // namespace

ControlNames read_control_file(RecordReader& control, RecordWriter& list) {
    write_fixed(list, kBanner, {kProgramVersion, kProgramLevel});

    ControlNames names;
    FileName ignored;
    read_fixed(control, kControlText, {ignored});
    read_fixed(control, kControlCount, {names.file_count});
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
        read_fixed(control, kControlText, {name});
        write_fixed(list, kInputEcho, {i + 1, name});
        trimname(name);
    }

    write_free(list, {});
    write_free(list, {"Output SURF.DAT files"});
    read_fixed(control, kControlText, {names.output});
    write_fixed(list, kOutputEcho, {names.output});
    trimname(names.output);
    return names;
}

}  // namespace korvalen
