// The guards every edit passes: the window it may act on, room on the
// working folder's volume, a selection to act on; and the small records of
// what was done (recent effects, the assistant bar's actions).

#include "editor/commands/editor_frame.h"

#include "audio/storage/cache_ids.h"
#include "core/settings/settings_store.h"
#include "editor/filewindow/file_window.h"

#include <algorithm>
#include <cstdio>

// Needs both a segment and a nonzero length; the document is used without a null test because a
// usable window has one.
bool FileWindowHasAudio(const KRFileWindow* window)
{
    if (!IsUsableFileWindow(window))
        return false;
    const KREditDocument* d = window->Document();
    return d->sound.SegmentCount() > 0 && d->sound.GetLength() != 0;
}

bool CheckDiskSpaceForEdit(KRFileWindow* window)
{
    if (!IsUsableFileWindow(window))
        return false;
    std::string folder = GetWorkingFolder();
    return window->HasEnoughDiskSpace(folder.c_str(),
                                      "The current action cannot be performed because you have very low "
                                      "free disk space. Please try making more space by removing unwanted "
                                      "files then try again.");
}

void SelectAllIfEmpty(KRFileWindow* window)
{
    if (!window || !window->Document() || window->Document()->IsSelectionEffective())
        return;
    SelectionRange all;
    all.start = 0;
    all.end = window->Length();
    window->SetSelection(all, kSourceOther);
}

// The order matters: the transport is stopped only after the audio and disk checks pass, so a
// refusal there leaves playback running. The selection is widened last, so no refusal alters it.
// Callers must handle null.
KRFileWindow* KREditorFrame::GetEditableFileWindow()
{
    KRFileWindow* window = EditorDocuments().GetActiveFileWindow();
    if (!FileWindowHasAudio(window) || !CheckDiskSpaceForEdit(window))
        return nullptr;
    if (!StopTransport(true))
        return nullptr;
    SelectAllIfEmpty(window);
    return window;
}

// Keeps two entries by moving the newest down: with 12 and 7 stored, command 30 leaves 30 and 12.
// Repeating the newest changes nothing, while repeating the older one swaps the two. A missing
// entry reads as 0, so the first command recorded stores 0 as the older one.
void RecordRecentEffect(int32_t command)
{
    const int32_t newest = ReadSettingInt("ContextMenu", "RecentEffect0", 0);
    if (newest == command)
        return;
    char text[32];
    snprintf(text, sizeof text, "%d", newest);
    WriteSettingString(kSettingsCurrentUser, "ContextMenu", "RecentEffect1", text);
    snprintf(text, sizeof text, "%d", command);
    WriteSettingString(kSettingsCurrentUser, "ContextMenu", "RecentEffect0", text);
}

void LAssistantBarActions::NoteAction(uint32_t action)
{
    if (std::find(actions_.begin(), actions_.end(), action) != actions_.end()) {
        lastWasKnown_ = true;
        return;
    }
    lastWasKnown_ = false;
    actions_.push_back(action);
}

bool LAssistantBarActions::Done(uint32_t action) const
{
    return std::find(actions_.begin(), actions_.end(), action) != actions_.end();
}

void LAssistantBarActions::Forget(uint32_t action)
{
    // Erasing one match is enough, since NoteAction never appends a value twice.
    auto it = std::find(actions_.begin(), actions_.end(), action);
    if (it != actions_.end())
        actions_.erase(it);
}

void LAssistantBarActions::ForgetMask(uint32_t mask)
{
    // With mask 3072 the entries 1024 and 2048 go, but 6144 stays because its bit 4096 lies
    // outside the mask. Zero has no bits outside any mask, so it is excluded explicitly. The
    // remaining entries keep their order.
    actions_.erase(std::remove_if(actions_.begin(), actions_.end(),
                                  [mask](uint32_t a) { return a != 0 && (a & ~mask) == 0; }),
                   actions_.end());
}
