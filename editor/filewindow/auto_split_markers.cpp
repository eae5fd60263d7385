// Automatic split markers over long silences, channel mutes from the
// context menu, and the file-changed-on-disk test of a document.

#include "audio/stream/stream_time.h"
#include "core/settings/auto_action_setting.h"
#include "core/settings/feature_flags.h"
#include "editor/filewindow/file_window.h"

#include <sys/stat.h>

#include <algorithm>

namespace {

constexpr int64_t kMinSplitSilenceMs = 3000;
constexpr int32_t kSplitMarkerImage = 836;
constexpr int32_t kSplitMarkerPressedImage = 837;

} // namespace

void KRFileWindow::UpdateAutoSplitMarkers(LSoundTime offset, const SilenceRangeList& silences)
{
    const int64_t rate = document ? int64_t(document->sound.GetRate()) : 0;
    autoSplitPoints.clear();
    for (const SilenceRange& s : silences) {
        if (rate <= 0)
            continue;
        // Silence times are relative to offset. At rate 44100 a silence from 0 to 176400 lasts
        // 4000 ms, so with offset 1000 its split point is the middle, 89200.
        const int64_t ms = FramesToMilliseconds(s.end - s.start, int32_t(rate));
        if (ms >= kMinSplitSilenceMs)
            autoSplitPoints.push_back(offset + s.start + (s.end - s.start) / 2);
    }
    // The points above are kept up to date even with the markers off.
    if (splitMarkersOff)
        return;
    // Kept markers are used before new ones are made.
    markerItems.splice(markerItems.end(), pendingMarkerItems);
    // Read once and given only to newly made markers; reused ones keep their own state.
    const bool enabled = AutoActionSetting("AutoRecSplit", true, true).IsEnabled();
    while (markerItems.size() < autoSplitPoints.size()) {
        markerItems.emplace_back();
        KRMarkerItem& m = markerItems.back();
        m.title = "Split";
        m.toolTip = "Split Automatically";
        m.imageId = kSplitMarkerImage;
        m.pressedImageId = kSplitMarkerPressedImage;
        m.enabled = enabled;
    }
    // Spare markers move from the back to the front of the kept list, so A, B, C cut to A leaves
    // B, C there and the next splice restores the order.
    while (markerItems.size() > autoSplitPoints.size()) {
        markerItems.back().shown = false;
        pendingMarkerItems.splice(pendingMarkerItems.begin(), markerItems, std::prev(markerItems.end()));
    }
    size_t i = 0;
    for (KRMarkerItem& m : markerItems) {
        m.position = autoSplitPoints[i++];
        m.shown = true;
    }
    mainView.Redraw();
}


void KRWaveformView::InvalidateChannelAreas()
{
    if (width <= 0 || height <= 0)
        return;
    // Lanes shorter than the view leave the rows below them alone.
    const int32_t lanes = contentHeight > 0 ? std::min(contentHeight, height) : height;
    InvalidatePixels(0, 0, width, lanes);
}

bool KREditDocument::CheckModifiedOnDisk()
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return false;
    // An older time counts as a change as well. The new time is stored before the answer, so one
    // change is reported at most once.
    const int64_t t = int64_t(st.st_mtime);
    if (t == 0 || t == fileTimeLastSeen)
        return false;
    fileTimeLastSeen = t;
    return ChooseFeatureVariant("KLANGORFilemodv3on", "KLANGORFilemodv3off");
}
