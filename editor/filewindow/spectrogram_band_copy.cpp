#include "editor/filewindow/spectrogram_band_copy.h"

#include "audio/storage/cache_streams.h"
#include "audio/storage/cache_writer.h"
#include "audio/storage/cut_list.h"
#include "audio/storage/range_source.h"
#include "audio/stream/band_pass.h"
#include "core/threads/task_context.h"
#include "editor/filewindow/file_window.h"

#include <algorithm>

namespace {

// Steepness of each edge: four second-order sections (48 dB an octave).
constexpr uint64_t kBandSections = 4;

} // namespace

int CopySelectionAudio(LCutListAudio* out, const SelectionRange& selection, LTaskContext* task,
                       const LCutListAudio& source)
{
    if (!out)
        return 2;
    const LSoundTime start =
        std::clamp<LSoundTime>(std::min(selection.start, selection.end), 0, source.GetLength());
    const LSoundTime end =
        std::clamp<LSoundTime>(std::max(selection.start, selection.end), 0, source.GetLength());
    if (!selection.spectral || selection.lowFrequency == selection.highFrequency) {
        *out = source;
        out->Crop(start, end);
        return 0;
    }
    const int32_t rate = source.GetRate();
    if (rate <= 0 || end <= start) {
        out->Clear();
        out->SetFormat(source.GetRate(), source.GetChannels());
        return 2;
    }
    // The filter design needs edges strictly inside (0, Nyquist): a band from
    // 0 Hz keeps everything down to 1 Hz, one up to Nyquist just below it.
    const double nyquist = rate / 2.0;
    const double low =
        std::clamp<double>(std::min(selection.lowFrequency, selection.highFrequency), 1.0, nyquist * 0.98);
    const double high =
        std::clamp<double>(std::max(selection.lowFrequency, selection.highFrequency), low, nyquist * 0.98);
    LSoundSource whole;
    CreateCutListSource(whole, source);
    LSoundSource range;
    CreateRangeSource(range, whole, start, end - start);
    BandPassProcess band;
    band.low_hz = low;
    band.high_hz = high;
    band.sections = kBandSections;
    LSoundSource filtered;
    band.CreateStream(filtered, range);
    const int status = RenderStreamToNewCache(task, filtered.Get(), out);
    if (status == 0)
        return 0;
    const bool cancelled = task && task->IsCancelled();
    out->Clear();
    out->SetFormat(source.GetRate(), source.GetChannels());
    return cancelled ? 1 : 2;
}

int CopySpectrogramBand(LTaskContext* task, KRFileWindow& window, LCutListAudio* out)
{
    const KREditDocument* document = window.Document();
    if (!document)
        return 2;
    return CopySelectionAudio(out, window.spectrogram.selection, task, document->sound);
}
