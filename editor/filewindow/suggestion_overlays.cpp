/*
 * Turns the silence records of a region list into the overlays of a window's main waveform view.
 * Each sync first matches the present overlays to their records and erases those with none, then
 * adds records that have no overlay yet, so an overlay that still fits keeps its place. Everything
 * works on the view's own vector, and the file name decides which records belong to this window.
 */
#include "editor/filewindow/suggestion_overlays.h"

#include "core/text/paths.h"
#include "editor/filewindow/file_window.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

bool IsSilenceSuggestion(const RegionNode& region)
{
    // Add Region's records share the type and value1; only a suggestion has no name.
    return region.colourId == kSilenceSuggestionType && region.value1 == -1 && region.name.empty();
}

namespace {

void Place(KRWaveformView& view, WaveformSuggestion& s, LSoundTime start, LSoundTime end)
{
    s.start = start;
    s.end = end;
    s.startColumn = view.SampleToColumn(start);
    s.endColumn = view.SampleToColumn(end);
    s.relayout = 1;
}

} // namespace

bool SyncSuggestionOverlays(KRFileWindow* window, const RegionList& list, bool middleEnabled)
{
    if (!window)
        return false;
    KRWaveformView& view = window->mainView;
    std::vector<WaveformSuggestion>& overlays = view.suggestions;
    bool any = std::any_of(list.begin(), list.end(), IsSilenceSuggestion);
    // With no suggestion left the view is redrawn in either case, but the result is true only if
    // overlays were there.
    if (!any) {
        const bool had = !overlays.empty();
        overlays.clear();
        view.currentSuggestion = nullptr;
        view.Redraw();
        return had;
    }
    const KREditDocument* document = window->Document();
    const char* name = document ? GetFileNamePart(document->Path()) : "";
    const LSoundTime length = document ? document->sound.GetLength() : 0;
    bool changed = false;

    // Existing overlays follow their suggestion or go.
    for (auto it = overlays.begin(); it != overlays.end();) {
        bool keep = false;
        // While suggestions are dismissed keep stays false, so this pass erases every overlay.
        if (!window->suggestionsDismissed) {
            for (const RegionNode& r : list) {
                if (!IsSilenceSuggestion(r) || r.fileName != name)
                    continue;
                if (uint32_t(it->id) == r.id && r.end <= length) {
                    if (it->start != r.start || it->end != r.end) {
                        Place(view, *it, r.start, r.end);
                        changed = true;
                    }
                    keep = true;
                    break;
                }
                // A record with a new id takes over an overlay that shares one edge with it; later
                // syncs then match by id.
                if (it->start == r.start || it->end == r.end) {
                    it->id = int32_t(r.id);
                    keep = true;
                    break;
                }
            }
        }
        if (keep) {
            ++it;
        } else {
            it = overlays.erase(it);
            changed = true;
        }
    }
    // No current suggestion outlives a sync, even one that changes nothing.
    view.currentSuggestion = nullptr;

    // Dismissed suggestions stay away until the flag is cleared.
    for (const RegionNode& r : window->suggestionsDismissed ? RegionList() : list) {
        if (!IsSilenceSuggestion(r) || strcasecmp(r.fileName.c_str(), name) != 0)
            continue;
        const bool shown = std::any_of(overlays.begin(), overlays.end(), [&r](const WaveformSuggestion& o) {
            return uint32_t(o.id) == r.id || o.start == r.start || o.end == r.end;
        });
        if (shown)
            continue;
        const int32_t kind = r.value2;
        if (kind == 0 && !middleEnabled)
            continue;
        // Without a document the length is 0, so nothing is added; an end equal to the length is
        // still allowed.
        if (length < 1 || r.start < 0 || r.end < 0 || r.start > length || r.end > length)
            continue;
        // A new leading or trailing silence pushes out the one of the same kind, while middle ones
        // may be many.
        if (kind == 1 || kind == 2)
            overlays.erase(std::remove_if(overlays.begin(), overlays.end(),
                                          [kind](const WaveformSuggestion& o) { return o.type == kind; }),
                           overlays.end());
        WaveformSuggestion s;
        s.id = int32_t(r.id);
        s.type = kind;
        Place(view, s, r.start, r.end);
        const LSoundTime span = r.end - r.start;
        // The new overlay goes before the first shorter one: a span of 500 lands between 900 and
        // 400, and after an equal 500.
        auto at = std::find_if(overlays.begin(), overlays.end(),
                               [span](const WaveformSuggestion& o) { return o.end - o.start < span; });
        overlays.insert(at, s);
        changed = true;
    }
    if (changed)
        view.Redraw();
    return changed;
}
