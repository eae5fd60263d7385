#include "core/text/format_into.h"

uint64_t FormatInto(LStringLongTemplate<char>* string, const char* format, LFormatArgs args)
{
    if (!string)
        return 0;
    if (!string->Data()) {
        string->Clear();
        return 0;
    }
    // Format reserves the 260 bytes, empties the text and terminates it.
    return string->Format(format, args);
}
