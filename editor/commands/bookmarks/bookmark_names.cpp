/*
 * Joins a prefix, the cursor time and, on a clash, a number into a default bookmark name. The
 * clash test asks the given document alone, so another open document may hold the same name.
 */
#include "editor/commands/bookmarks/bookmark_names.h"

#include "audio/storage/bookmark_node.h"
#include "core/settings/settings_store.h"
#include "core/text/paths.h"
#include "core/text/string_long.h"
#include "core/text/time_text.h"
#include "editor/filewindow/edit_document.h"

std::string GetPastedClipBaseName()
{
    LStringLongTemplate<char> path;
    ReadSettingLongString(kSettingsCurrentUser, "Settings", "PastedClipName", "", &path);
    if (path.Text()[0] && FileExists(path.Text()))
        return std::string("PastedClip.") + GetFileNamePart(path.Text());
    return "PastedClip";
}

std::string MakeBookmarkName(const KREditDocument& document, uint32_t kind)
{
    std::string name;
    if (kind == kBookmarkNamePasteStart)
        name = GetPastedClipBaseName() + ".START";
    else if (kind == kBookmarkNamePasteEnd)
        name = GetPastedClipBaseName() + ".END";
    else
        name = GetFileNamePart(document.Path());
    char time[260];
    FormatTimeCentis(BookmarkMilliseconds(document.cursor, document.sound.GetRate()), time);
    name += '@';
    name += time;
    // The number always goes on the first name, never on a numbered one.
    std::string unique = name;
    // The bare name counts as the first, so numbering starts at 2. If "a@0:00:05.00" and the same
    // with " (2)" are taken, the result ends in " (3)".
    for (int n = 2; document.BookmarkNameExists(unique.c_str()); ++n)
        unique = name + " (" + std::to_string(n) + ")";
    return unique;
}
