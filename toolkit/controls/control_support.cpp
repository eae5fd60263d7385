/*
 * Copies text into a fixed-size buffer and ends it with a zero; a null buffer is ignored.
 */
#include "toolkit/controls/control_support.h"

#include <cstring>

namespace controls_detail {

void CopyToBuffer260(char* buffer, const std::string& text)
{
    if (!buffer)
        return;
    // One byte of the 260 stays free for the closing zero.
    size_t n = std::min<size_t>(text.size(), 259);
    // Never end inside a multi-byte character.
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    memcpy(buffer, text.data(), n);
    buffer[n] = 0;
}

} // namespace controls_detail
