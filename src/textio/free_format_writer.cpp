/*
 * Writes its items into one record, carrying a flag from each text to the next item, so a blank
 * parts a text from an integer while adjacent texts touch.
 */
#include "textio/free_format.h"

#include "textio/number_format.h"

namespace korvalen {

void write_free(RecordWriter& out, std::initializer_list<FreeItem> items) {
    out.begin_record();
    out.put_blanks(1);
    bool separator_pending = false;
    for (const FreeItem& item : items) {
        if (item.is_text) {
            out.put(item.text);
            separator_pending = true;
            continue;
        }
        // Covers the separator and the longest 32-bit integer, -2147483648: 12 characters.
        char* place = out.room(13);
        std::size_t length = 0;
        if (separator_pending) place[length++] = ' ';
        separator_pending = false;
        length += format_integer(item.integer, place + length);
        out.commit(length);
        // The blank after an integer is written only when another item follows it.
        if (&item != items.end() - 1) out.put_blanks(1);
    }
    out.end_record();
}

}  // namespace korvalen
