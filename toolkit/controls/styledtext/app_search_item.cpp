/*
 * Builds a search entry by copying its three texts into fixed arrays, so the caller's strings need
 * not outlive the call.
 */
#include "toolkit/controls/styledtext/app_search_item.h"

#include <cstring>

namespace {

void CopyCut(char (&out)[260], const char* text)
{
    // Null or empty text gives 0 and skips the copy; 300 bytes give 259, leaving room for the
    // terminator.
    const size_t n = text ? strnlen(text, sizeof out - 1) : 0;
    if (n)
        memcpy(out, text, n);
    out[n] = 0;
}

} // namespace

AppSearchItem::AppSearchItem(int32_t id, const char* n, const char* d, const char* p, int32_t parent)
    : command(id), parentMenu(parent)
{
    CopyCut(name, n);
    CopyCut(description, d);
    CopyCut(path, p);
}
