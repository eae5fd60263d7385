/*
 * Tests and sets the clip class of the cut list segments under the document's selection. Both
 * methods walk the segments in order and add up their lengths, since a segment's place on the
 * timeline is the sum of those before it.
 */
#include "editor/filewindow/file_window.h"

#include "audio/analysis/type_analyzer.h"
#include "audio/storage/cache_ids.h"
#include "core/settings/settings_store.h"

#include <algorithm>

bool KRFileWindow::SelectionHasOnlyClipType1()
{
    KREditDocument* d = Document();
    if (!d || !d->IsSelectionEffective() || d->sound.SegmentCount() == 0)
        return false;
    const LSoundTime s = d->selectionStart, e = d->selectionEnd;
    LSoundTime position = 0;
    for (const LCutListSegment& segment : d->sound.GetSegments()) {
        if (position > e)
            break;
        // Both edge tests include equality, so a segment that merely touches the selection counts:
        // for 100 to 200, one that ends at 100 or begins at 200 must be class 1 too.
        // SetClipTypeFound tests strictly and passes over both.
        const LSoundTime end = position + segment.length;
        if (end >= s && mainView.GetSegmentClipType(segment.id) != 1)
            return false;
        position = end;
    }
    return true;
}

void KRFileWindow::SetClipTypeFound(uint32_t type)
{
    KREditDocument* d = Document();
    if (!d)
        return;
    const LSoundTime s = std::min(d->selectionStart, d->selectionEnd);
    const LSoundTime e = std::max(d->selectionStart, d->selectionEnd);
    bool marked = false;
    LSoundTime position = 0;
    for (const LCutListSegment& segment : d->sound.GetSegments()) {
        const LSoundTime end = position + segment.length;
        // Silence and a cache never made have no analysis data to hold a class.
        if (position < e && end > s && segment.id != kNoCacheId && segment.id != kSilenceCacheId) {
            WriteAudioTypeClass(segment.id, type);
            mainView.SetSegmentClipType(segment.id, type);
            overviewView.SetSegmentClipType(segment.id, type);
            marked = true;
        }
        position = end;
    }
    if (marked && type == 1)
        WriteSettingString(kSettingsCurrentUser, "Analyzers", "VoiceTypeFound", "1");
}
