/*
 * Loops over one text buffer until the name passes each check or the user cancels; the buffer
 * carries the rejected entry, or its file-safe form, into the next prompt.
 */
#include "effects/plugins/host/preset_name_prompt.h"

#include "core/files/folders.h"
#include "toolkit/paint/dialogs/prompt_dialog.h"
#include "toolkit/window/dialogs/message_box.h"

#include <cstring>

namespace {

constexpr const char* kInvalidCharacters =
    "The name you have chosen contains one or more of the following invalid characters: \\ / < > | : \" * ? "
    "Please choose another name or accept the new suggested name.";

bool IsBlank(const char* text)
{
    // Empty text counts as blank.
    for (; *text; ++text)
        if (*text != ' ' && *text != '\t')
            return false;
    return true;
}

} // namespace

bool AskUserPresetName(std::string& name, platform::View* owner)
{
    name.clear();
    char text[260] = {};
    for (;;) {
        if (!AskForText(text, "Preset Name", owner, "Enter the name of the preset:", nullptr, "OK"))
            return false;
        const std::string safe = SanitizeFileName(text);
        if (safe != text) {
            ShowCriticalMessage(owner, kInvalidCharacters, "Invalid Name");
            // Offers the file-safe form as the next suggestion. At most 259 bytes are written, so
            // the last byte stays the terminator.
            std::strncpy(text, safe.c_str(), sizeof text - 1);
            continue;
        }
        if (IsBlank(text)) {
            ShowWarningMessage(owner, "Please enter a name for the preset", "No Name Entered");
            continue;
        }
        // Counts bytes, not characters: 14 two-byte UTF-8 letters make 28 and are refused.
        if (std::strlen(text) > kPresetNameMax) {
            ShowWarningMessage(owner, "The preset name is long. Please shorten the name.", "Invalid Name");
            continue;
        }
        name = text;
        return true;
    }
}
