/*
 * Takes one channel out of a document's sound for editing and later puts it back.
 * ExtractChannelForEditing copies the full sound to the caller's saved list and leaves a mono
 * sound in the document; MergeSeparateChannelEdit writes that mono sound into the saved list and
 * copies the result back. The saved list is the only state kept between the two steps, and its
 * rate tells whether a merge is due. Both steps do their work in cancellable tasks that replace a
 * sound only once the new audio is complete.
 */
#include "editor/commands/edits/separate_channel.h"

#include "audio/storage/bookmark_node.h"
#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_streams.h"
#include "audio/storage/cache_writer.h"
#include "audio/stream/surround.h"
#include "core/settings/usage_counter.h"
#include "core/text/formatter.h"
#include "core/threads/task_context.h"
#include "editor/filewindow/file_window.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/dialogs/progress_window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

constexpr const char* kReplacingTitle = "Replacing the channel...";

// With a task the work runs directly under the caller's progress; without one it gets its own
// progress window over the file view. Either way the result is the status that run returned, or 2
// if it never ran.
int RunReplacingTask(KRFileWindow* window, LTaskContext* task, std::function<int(LTaskContext*)> run)
{
    if (task)
        return run(task);
    // A window that could not be made ran nothing: 2.
    return RunFunctionWithProgress(nullptr, window->view.get(), kReplacingTitle, run, 2);
}

} // namespace

void EmptySavedFullSound(LCutListAudio* saved)
{
    // The rate is set to 0 explicitly because HoldsSavedFullSound looks at nothing else.
    saved->Clear();
    saved->SetFormat(0, saved->GetChannels());
}

bool HoldsSavedFullSound(const LCutListAudio& saved)
{
    return saved.GetRate() != 0;
}

int ExtractChannelAudio(LTaskContext* task, LCutListAudio* sound, int32_t channel)
{
    if (!sound || channel < 0 || channel >= sound->GetChannels())
        return 2;
    if (task) {
        char text[64];
        FormatToBuffer(text, sizeof text, "Isolating Channel %d", channel + 1);
        task->SetStatusText(text, 0);
    }
    // An empty sound needs no render: it keeps its rate and just becomes mono.
    if (sound->GetLength() == 0) {
        sound->Clear();
        sound->SetFormat(sound->GetRate(), 1);
        return 0;
    }
    // The stream plays a private copy, so the render may replace the sound.
    LSoundSource whole;
    CreateCutListSource(whole, *sound);
    LSoundSource pick(new LChannelExtractSource(whole, uint8_t(channel)));
    if (!task)
        return RenderStreamToAudio(nullptr, {sound, pick.Get()});
    // The render's own status lines go below ours.
    LSubTaskContext below(task, 0.0, 1.0);
    return RenderStreamToAudio(&below, {sound, pick.Get()});
}

int MergeEditedChannel(LTaskContext* task, const ChannelMergeRequest& request)
{
    if (!request.full || !request.edited)
        return 2;
    LCutListAudio& full = *request.full;
    const LCutListAudio& edited = *request.edited;
    const int channels = full.GetChannels();
    const int editedChannels = edited.GetChannels();
    const int k = request.targetChannel;
    const int r = request.readChannel;
    // k indexes the interleaved full block and r the edited one, so an index outside its channel
    // count would touch samples of another frame or memory past the buffer.
    if (k < 0 || k >= channels || r < 0 || r >= editedChannels)
        return 2;
    const LSoundTime fullLength = full.GetLength();
    const LSoundTime editedLength = edited.GetLength();
    // Frames are matched one to one; an edit at another rate cannot be put back.
    if (editedLength > 0 && edited.GetRate() != full.GetRate())
        return 2;
    // The length question announced a longer channel: keep it, not cut it.
    const LSoundTime total = std::max(fullLength, editedLength);

    LSoundSource fullStream, editedStream;
    CreateCutListSource(fullStream, full);
    if (editedLength > 0)
        CreateCutListSource(editedStream, edited);
    // A stream's status counts only when its sound has frames; an empty edited sound has no stream
    // at all, so its length must be tested first.
    if ((fullLength > 0 && fullStream->GetStatus() != kStreamOk) ||
        (editedLength > 0 && editedStream->GetStatus() != kStreamOk))
        return 2;

    const uint16_t id = AllocateCacheFileId(); // its reference is ours
    if (id == kNoCacheId)
        return 2;
    LCutListSegment segment;
    segment.id = id;
    LSoundTime written = 0;
    int status = 0;
    {
        // The handle owns the sink; the raw pointer is kept to call it and is valid only inside
        // this block. The sink reports the frames it stored through written.
        auto* sink = new ProcessedAudioCacheSink(full.GetRate(), uint8_t(channels), segment, &written);
        LSoundSink handle(sink);
        std::vector<float> block(size_t(kStreamBlockFrames) * channels);
        std::vector<float> part(size_t(kStreamBlockFrames) * editedChannels);
        for (LSoundTime done = 0; done < total && status == 0;) {
            // Leaving here keeps full as it was, since the new segment is put into it only after
            // the loop ends with status 0.
            if (task && task->IsCancelled()) {
                status = 1;
                break;
            }
            const LSoundTime n = std::min(total - done, kStreamBlockFrames);
            fullStream->Read(block.data(), n); // silence past its end
            // Past its end the edited channel is read as zeros. The block that crosses the end
            // still comes from the stream, and later blocks are filled here.
            if (done < editedLength)
                editedStream->Read(part.data(), n);
            else
                std::fill(part.begin(), part.end(), 0.0f);
            if (fullStream->GetStatus() != kStreamOk && fullLength > 0)
                status = 2;
            if (editedLength > 0 && editedStream->GetStatus() != kStreamOk)
                status = 2;
            // Overwrites one channel of the interleaved block and leaves the others alone. For a
            // stereo file with k = 1 and a mono edit, frame 3 sets block[7] from part[3].
            for (LSoundTime i = 0; i < n; ++i)
                block[size_t(i * channels + k)] = part[size_t(i * editedChannels + r)];
            sink->Write(block.data(), n);
            if (sink->HasFailed())
                status = 2;
            done += n;
            if (task)
                task->SetProgress(double(done) / double(total));
        }
        // Finish can itself bring a write failure to light, so the sink is asked once more. The
        // test on status keeps a cancel reported as 1 and not as 2.
        sink->Finish();
        if (status == 0 && sink->HasFailed())
            status = 2;
    }
    // The whole merged sound is now one cache file, so a single segment replaces the old list.
    // With no frames written, the list is just cleared.
    if (status == 0) {
        segment.length = written;
        if (written > 0) {
            full.SetSingleSegment(segment, full.GetRate(), uint8_t(channels));
        } else {
            full.Clear();
        }
    }
    // Given back on success, cancel and failure alike, and only after the list has taken the
    // segment.
    ReleaseCacheFileRef(id);
    return status;
}

bool ExtractChannelForEditing(LCutListAudio& savedFullSound, KRFileWindow* window, LTaskContext* task)
{
    if (!window || !window->Document())
        return false;
    KREditDocument& document = *window->Document();
    // The copy has to come first, because the extraction overwrites document.sound.
    savedFullSound = document.sound;
    const int32_t channel = window->editedChannel;
    const int status = RunReplacingTask(
        window, task, [&](LTaskContext* t) { return ExtractChannelAudio(t, &document.sound, channel); });
    return status == 0;
}

bool MergeSeparateChannelEdit(LCutListAudio& savedFullSound, KRFileWindow* window, LTaskContext* task)
{
    if (!HoldsSavedFullSound(savedFullSound) || !window || !window->Document())
        return false;
    KREditDocument& document = *window->Document();
    // Lengths are compared in whole milliseconds, so a change that comes out as 0 asks nothing. At
    // 44100, growing from 44100 to 66150 frames gives 500 and the word "expand".
    const int64_t change = BookmarkMilliseconds(document.sound.GetLength(), document.sound.GetRate()) -
                           BookmarkMilliseconds(savedFullSound.GetLength(), savedFullSound.GetRate());
    if (change != 0) {
        char amount[32];
        FormatToBuffer(amount, sizeof amount, "%lld", static_cast<long long>(std::llabs(change)));
        char question[512];
        FormatToBuffer(
            question, sizeof question,
            "This operation will %s the audio in this channel by %s milliseconds. This will "
            "impact the alignment with the other channel(s) in the file. Would you like to proceed?",
            change < 0 ? "shrink" : "expand", amount);
        LMessageBox box(window->view.get(), question, "Channel Length Changes");
        std::strcpy(box.button1, "Proceed");
        std::strcpy(box.button2, "Cancel");
        // Button 1 is Proceed; with another answer nothing has been touched yet, and the channel
        // stays separated.
        if (box.Show() != 1)
            return false;
    }
    // The edited sound is the extracted mono channel, hence read channel 0. The saved list is the
    // merge target, so a cancelled or failed merge leaves the document's mono sound in place.
    const ChannelMergeRequest request{&savedFullSound, &document.sound, window->editedChannel, 0};
    const int status =
        RunReplacingTask(window, task, [&](LTaskContext* t) { return MergeEditedChannel(t, request); });
    if (status != 0)
        return false;
    // The merged sound must reach the document before the saved list is emptied, or it would be
    // lost.
    document.sound = savedFullSound;
    document.modified = 1;
    document.projectModified = 1;
    EmptySavedFullSound(&savedFullSound);
    IncrementUsageCounter("SepChannel");
    return true;
}
