/*
 * Works out where new audio goes and how often a loop can be repeated, and carries out the insert
 * of one cut list into another. The insert first brings both lists to a common format, then
 * converts the cursor position to the new rate, and only then changes the document's length.
 */
#include "editor/commands/edits/insert_repeat_trim_edit.h"

#include "editor/files/format_conversion.h"
#include "editor/filewindow/file_window.h"

#include <algorithm>
#include <limits>

LSoundTime InsertPositionFor(const KREditDocument& document, int32_t kind)
{
    switch (kind) {
    case kInsertAtStart:
        return 0;
    case kInsertAtCursor:
        return std::clamp<LSoundTime>(document.cursor, 0, document.sound.GetLength());
    default:
        return document.sound.GetLength();
    }
}

int64_t RepeatLoopLimit(LSoundTime processEnd, LSoundTime n, uint32_t channels, uint64_t freeBytes)
{
    if (n <= 0 || channels == 0)
        return 0;
    // Clamping a negative end to 0 keeps the subtraction from overflowing.
    const int64_t room = std::numeric_limits<int64_t>::max() - std::max<LSoundTime>(processEnd, 0);
    const int64_t byLength = std::min<int64_t>(room / n / int64_t(channels), 10000);
    // Unsigned all the way: an unknown free space is the largest value and
    // must not turn negative.
    const uint64_t perCopy = freeBytes / (4u * uint64_t(channels)) / uint64_t(n);
    // One copy is held back from what the disk could take. With 1,000,000 bytes free, 2 channels
    // and n = 10000, perCopy is 12 and byDisk 11; when not even one copy fits, -1 is returned.
    const int64_t byDisk = perCopy == 0 ? -1 : int64_t(std::min<uint64_t>(perCopy - 1, uint64_t(byLength)));
    return std::min(byLength, byDisk);
}

int InsertSoundTask(LTaskContext* task, const InsertSoundRequest& request, LSoundTime* at, LSoundTime* length)
{
    LCutListAudio& document = *request.document;
    LCutListAudio& sound = *request.sound;
    const int32_t oldRate = document.GetRate();
    const int32_t rate = std::max(oldRate, sound.GetRate());
    const uint8_t channels = std::max(document.GetChannels(), sound.GetChannels());
    // The sound first: it is a copy, so a failure there leaves the document alone.
    LConvertAudioRequest convert;
    convert.rate = rate;
    convert.channels = channels;
    convert.list = &sound;
    if (const int status = ConvertAudioFormat(task, convert))
        return status;
    convert.list = &document;
    if (const int status = ConvertAudioFormat(task, convert))
        return status;
    LSoundTime p = 0;
    // The request counts frames at the old rate. Going from 44100 to 48000, frame 22050 is 500 ms
    // and becomes 24000; the minimum keeps the result inside the document.
    if (request.kind == kInsertAtEnd)
        p = document.GetLength();
    else if (request.kind == kInsertAtCursor)
        p = std::min(oldRate == rate ? request.position
                                     : ConvertPositionThroughMs(request.position, oldRate, rate),
                     document.GetLength());
    // Taken after the conversion, so the reported length is in frames of the new rate.
    const LSoundTime before = document.GetLength();
    document.Insert(p, sound);
    *at = p;
    *length = document.GetLength() - before;
    return 0;
}
