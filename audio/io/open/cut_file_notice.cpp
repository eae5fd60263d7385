/*
 * Compares the frames a stream delivered with the length its container declares and words a
 * shortfall for the user. The overload for a stream gathers both lengths and the rate, then leaves
 * the decision to the other one.
 */
#include "audio/io/open/cut_file_notice.h"

#include "audio/stream/stream_time.h"

#include <algorithm>
#include <cstdio>

namespace {

// "m:ss.mmm", hours in front when there are any.
std::string ClockText(int64_t ms)
{
    char text[64];
    // 3723004 ms are 62 minutes, written as 1:02:03.004.
    const long long minutes = ms / 60000;
    if (minutes >= 60)
        snprintf(text, sizeof text, "%lld:%02lld:%02lld.%03lld", minutes / 60, minutes % 60,
                 (long long)(ms / 1000 % 60), (long long)(ms % 1000));
    else
        snprintf(text, sizeof text, "%lld:%02lld.%03lld", minutes, (long long)(ms / 1000 % 60),
                 (long long)(ms % 1000));
    return text;
}

} // namespace

std::string CutFileNotice(LSoundTime delivered, const LDeclaredLength& declared, int32_t rate)
{
    // With a codecFrame of 1024, 1024 missing frames give no notice and 1025 do; a codecFrame
    // below 1 counts as 1.
    if (declared.frames <= 0 || rate <= 0 || delivered < 0 ||
        declared.frames - delivered <= std::max<LSoundTime>(declared.codecFrame, 1))
        return {};
    return "The file ends early: only " + ClockText(FramesToMilliseconds(delivered, rate)) + " of its " +
           ClockText(FramesToMilliseconds(declared.frames, rate)) + " could be read.";
}

std::string CutFileNotice(const LSoundSource& s)
{
    if (s.IsEmpty() || s->GetStatus() != kStreamOk)
        return {};
    LDeclaredLength declared;
    if (!s->Query(kQueryDeclaredLength, &declared))
        return {};
    return CutFileNotice(s->GetLength(), declared, s->GetRate());
}
