/*
 * Turns a sample position into a short label, choosing its form by the largest unit that is not
 * zero and by whether smaller units are zero. A range in another display mode leaves the buffer
 * untouched, so the caller must not rely on its content then.
 */
#include "editor/filewindow/time_format.h"

#include "core/text/formatter.h"
#include "editor/filewindow/view_range.h"

void FormatRulerTime(const ViewRange& range, int64_t position, char out[260])
{
    if (range.displayMode != kDisplayModeTime)
        return;
    const double rate = double(range.sampleRate);
    // At 48000 samples per second the limit is 960 visible samples. A rate of 0 or less also ends
    // here, before the division below.
    if (range.end - range.start < int64_t(0.02 * rate) || rate <= 0) {
        FormatToBuffer(out, 260, "%lld", (long long)position);
        return;
    }
    // The fraction of a millisecond is cut off: 66150 at 44100 gives 1500, shown as "1s.5".
    int64_t t = int64_t(double(position) / rate * 1000.0);
    int d = int(t / 86400000);
    int h = int(t / 3600000 % 24);
    int m = int(t / 60000 % 60);
    int s = int(t / 1000 % 60);
    int ms = int(t % 1000);
    // Units that are zero at the end are dropped: 90000000 ms, which is 25 hours, gives "1d,1h".
    if (d != 0) {
        if (ms != 0)
            FormatToBuffer(out, 260, "%dd,%d:%02d:%02d.%03d", d, h, m, s, ms);
        else if (s == 0 && m != 0)
            FormatToBuffer(out, 260, "%dd,%dh:%02dm", d, h, m);
        else if (s == 0 && h != 0)
            FormatToBuffer(out, 260, "%dd,%dh", d, h);
        else if (s == 0)
            FormatToBuffer(out, 260, "%dd", d);
        else
            FormatToBuffer(out, 260, "%dd,%d:%02d:%02d", d, h, m, s);
    } else if (h != 0) {
        if (ms != 0)
            FormatToBuffer(out, 260, "%d:%02d:%02d.%03d", h, m, s, ms);
        else if (s == 0 && m != 0)
            FormatToBuffer(out, 260, "%dh:%02dm", h, m);
        else if (s == 0)
            FormatToBuffer(out, 260, "%dh", h);
        else
            FormatToBuffer(out, 260, "%d:%02d:%02d", h, m, s);
    } else if (m != 0) {
        if (ms != 0)
            FormatToBuffer(out, 260, "%2dm:%02ds.%03d", m, s, ms);
        else if (s == 0)
            FormatToBuffer(out, 260, "%dm", m);
        else
            FormatToBuffer(out, 260, "%dm:%02ds", m, s);
    } else if (s != 0) {
        // Trailing zeros of the milliseconds are dropped: 1250 gives "1s.25".
        if (ms == 0)
            FormatToBuffer(out, 260, "%ds", s);
        else if (ms % 100 == 0)
            FormatToBuffer(out, 260, "%ds.%d", s, ms / 100);
        else if (ms % 10 == 0)
            FormatToBuffer(out, 260, "%ds.%02d", s, ms / 10);
        else
            FormatToBuffer(out, 260, "%ds.%03d", s, ms);
    } else if (ms == 0) {
        FormatToBuffer(out, 260, "0");
    } else if (ms % 100 == 0) {
        FormatToBuffer(out, 260, "%0.1lfs", ms / 1000.0);
    } else {
        FormatToBuffer(out, 260, "%dms", ms);
    }
}
