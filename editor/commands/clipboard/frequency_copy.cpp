/*
 * Produces the audio that a copy of the selection takes: a crop of the document's sound or, with a
 * spectral band selected, the output of an installed function run inside a delayed progress task.
 * The function pointer is shared by the whole process and is read when the task runs.
 */
#include "editor/commands/clipboard/frequency_copy.h"

#include "audio/storage/cut_list.h"
#include "editor/commands/effects/delayed_progress_task.h"
#include "editor/filewindow/file_window.h"

namespace {

FrequencyBandCopy gBandCopy = nullptr;

class BandCopyTask : public LDelayedProgressTask
{
public:
    BandCopyTask(KRFileWindow& window, LCutListAudio* out)
        : LDelayedProgressTask(window.view.get(), "Isolating Selected Frequencies"), window_(window),
          out_(out)
    {
    }
    void Run() override { result = gBandCopy(this, window_, out_); }

    // Starts as failed, so a task whose Run was not reached is not taken for a success.
    int result = 2;

private:
    KRFileWindow& window_;
    LCutListAudio* out_;
};

// Replaces a partial result with an empty list that still has the document's format.
void Empty(LCutListAudio* out, const LCutListAudio& like)
{
    out->Clear();
    out->SetFormat(like.GetRate(), like.GetChannels());
}

} // namespace

void SetFrequencyBandCopy(FrequencyBandCopy copy)
{
    gBandCopy = copy;
}

bool CopySelectedFrequencies(LCutListAudio* out, KRFileWindow* window)
{
    if (!out || !window || !window->Document())
        return false;
    const KREditDocument& document = *window->Document();
    const SelectionRange& band = window->spectrogram.selection;
    // A band of zero height counts as no band.
    if (!band.spectral || band.lowFrequency == band.highFrequency) {
        *out = document.sound;
        out->Crop(document.selectionStart, document.selectionEnd);
        return true;
    }
    // The spectrogram panel's renderer brings the band copy; until then it fails.
    if (!gBandCopy) {
        Empty(out, document.sound);
        return false;
    }
    BandCopyTask task(*window, out);
    task.RunDelayed();
    if (task.result != 0) {
        Empty(out, document.sound);
        return false;
    }
    return true;
}
