/*
 * Sends audio to the service as FLAC and renders the answer back into audio with the input's rate
 * and channel count. SeparateAudioOnline runs the stages in a fixed order: check kind and length,
 * encode to a temporary file, upload, store the answer in a second temporary file, decode, convert
 * and render. Noise removal posts the bytes itself, while the other kinds go through
 * RequestStemSeparation. The result is 0 for done, 1 for cancelled or 2 for failed, with the
 * reason for a failure in the request's errorCode.
 */
#include "neural/service/online_separation.h"

#include "audio/io/flac/flac_file.h"
#include "audio/io/flac/flac_sink.h"
#include "audio/storage/cache_streams.h"
#include "audio/stream/resample.h"
#include "audio/stream/write_source_to_sink.h"
#include "core/files/app_folders.h"
#include "core/files/file_handle.h"
#include "core/files/file_io.h"
#include "core/settings/diagnostic_record.h"
#include "core/text/formatter.h"
#include "core/text/string_long.h"
#include "core/threads/task_context.h"
#include "neural/service/ai_service.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// A private "0XXXXXX.flac" in the caches folder; empty on failure.
std::string MakeFlacTempFile()
{
    std::string folder;
    GetCachesFolder(folder);
    if (folder.empty())
        return std::string();
    std::string path = folder + "/0XXXXXX.flac";
    // The 5 is the length of ".flac", which mkstemps must leave alone while it fills in the six
    // X's. The file exists from here on, so the caller has to remove it.
    const int fd = mkstemps(path.data(), 5);
    if (fd < 0)
        return std::string();
    fchmod(fd, 0600);
    close(fd);
    return path;
}

// Unlinks its file when it goes out of scope, so early returns leave none behind. Remove may be
// called sooner; clearing the path makes later calls do nothing.
struct TempFile
{
    std::string path;
    ~TempFile() { Remove(); }
    void Remove()
    {
        if (!path.empty())
            unlink(path.c_str());
        path.clear();
    }
};

int Fail(KROnlineSeparationRequest* request, uint32_t code)
{
    request->errorCode = code;
    return 2;
}

} // namespace

int OnlineStemOperation(uint32_t kind)
{
    // Kinds 0, 1, 2 and 3 map to operations 1, 0, 2 and 5; a kind above 3 gives -1.
    static const int kOps[] = {1, 0, 2, 5};
    return kind < 4 ? kOps[kind] : -1;
}

OnlineUploadFormat OnlineUploadFormatFor(uint32_t kind, int32_t rate, uint8_t channels)
{
    OnlineUploadFormat f;
    // Low rates are raised: 16,000 Hz becomes 48,000 for noise and 44,100 otherwise. Noise removal
    // keeps all channels, while six channels go up as two for the other kinds.
    if (kind == kOnlineKindNoise) {
        f.channels = channels;
        f.rate = rate >= 20500 ? rate : 48000;
    } else {
        f.channels = std::min<uint8_t>(channels, 2);
        f.rate = rate > 20500 ? rate : 44100;
    }
    return f;
}

bool OnlineUploadFits(int64_t frames, int32_t inputRate, const OnlineUploadFormat& upload)
{
    if (inputRate <= 0 || upload.channels == 0)
        return frames <= 0;
    // The product is taken in 128 bits because frames times rate can overflow 64. The limit counts
    // samples over all channels: stereo may have 28,800,000 frames, which is 600 s at 48,000 Hz.
    const __int128 converted = __int128(frames) * upload.rate / inputRate;
    return converted <= 57600000 / upload.channels;
}

bool OnlineResultLongEnough(int64_t inputFrames, int32_t inputRate, int64_t resultFrames)
{
    // The result may fall short by 2 % or a tenth of a second, whichever is more: for 441,000
    // frames at 44,100 Hz that is 8,820, so 432,180 frames still pass.
    const int64_t tolerance = std::max<int64_t>(inputFrames / 50, inputRate / 10);
    return tolerance + resultFrames >= inputFrames;
}

int SeparateAudioOnline(LTaskContext* task, KROnlineSeparationRequest* request)
{
    request->errorCode = kOnlineErrorNone;
    if (request->kind > kOnlineKindNoise)
        return Fail(request, kOnlineErrorKind);
    const bool noise = request->kind == kOnlineKindNoise;
    // A request without input is handled as zero frames of mono at 44,100 Hz.
    const int32_t inputRate = request->input ? request->input->GetRate() : 44100;
    const uint8_t inputChannels = request->input ? request->input->GetChannels() : 1;
    const int64_t inputFrames = request->input ? request->input->GetLength() : 0;
    const OnlineUploadFormat upload = request->input ? OnlineUploadFormatFor(request->kind, inputRate, inputChannels)
                                                     : OnlineUploadFormat{44100, 1};
    if (!OnlineUploadFits(inputFrames, inputRate, upload))
        return Fail(request, kOnlineErrorTooLong);

    TempFile sent;
    sent.path = MakeFlacTempFile();
    if (sent.path.empty())
        return Fail(request, kOnlineErrorEncoding);
    {
        FlacEncodeSettings settings;
        settings.level = 2;
        settings.channels = upload.channels;
        settings.sampleRate = uint32_t(upload.rate);
        settings.bitsPerSample = 16;
        settings.matchSourceChannels = 1;
        settings.matchSourceSampleRate = 1;
        settings.dither = 0;
        LSoundSink sink;
        CreateFlacSink(&sink, sent.path.c_str(), &settings);
        LSoundSource source;
        if (request->input)
            CreateCutListSource(source, *request->input);
        // Starts as failed, so a sink that failed on creation ends here with 2 as neither branch
        // runs. Finish can fail after all samples were written, so HasFailed is asked again after
        // it.
        int written = 2;
        if (!sink->HasFailed() && !source.IsEmpty()) {
            ConvertSourceFormat(upload.rate, upload.channels, source);
            SoundWriteJob job;
            job.title = noise ? "Preparing Denoiser Input" : "Preparing Audio for Separation";
            job.source = source.Get();
            job.sink = sink.Get();
            job.limit = 1;
            written = WriteSourceToSink(task, &job);
            sink->Finish();
            if (written == 0 && sink->HasFailed())
                written = 2;
        } else if (!sink->HasFailed() && source.IsEmpty()) {
            sink->Finish();
            written = sink->HasFailed() ? 2 : 0;
        }
        if (written != 0) {
            request->errorCode = kOnlineErrorEncoding;
            return written;
        }
    }

    LVector<uint8_t> answer;
    struct stat st;
    const bool exists = stat(sent.path.c_str(), &st) == 0;
    if (!noise) {
        uint32_t detail = kStemDetailNone;
        const int result =
            RequestStemSeparation(task, sent.path.c_str(), OnlineStemOperation(request->kind), &answer, &detail);
        sent.Remove();
        if (result != 0) {
            // A cancel seen before the upload comes as kStemDetailCancelled, but one during it
            // leaves detail at kStemDetailNone, so the default case looks at the result as well.
            switch (detail) {
            case kStemDetailCancelled:
                return 1;
            case kStemDetailTooLarge:
                return Fail(request, kOnlineErrorTooLong);
            case kStemDetailNoMemory:
                return Fail(request, kOnlineErrorNoMemory);
            default:
                return result == 1 ? 1 : Fail(request, kOnlineErrorService);
            }
        }
    } else {
        if (!exists || st.st_size < 1 || uint64_t(st.st_size) > kDenoiseFileLimit)
            return Fail(request, exists && uint64_t(st.st_size) > kDenoiseFileLimit ? kOnlineErrorTooLong
                                                                                    : kOnlineErrorEncoding);
        task->BeginIndeterminateProgress();
        LStringLongTemplate<char> bytes;
        // The length is held against the earlier stat, so a file whose size changed in between is
        // not sent.
        if (!ReadWholeFile(sent.path.c_str(), &bytes) || bytes.Length() != uint64_t(st.st_size)) {
            task->EndIndeterminateProgress();
            return Fail(request, kOnlineErrorService);
        }
        sent.Remove();
        if (task->IsCancelled()) {
            task->EndIndeterminateProgress();
            return 1;
        }
        char base[260], url[600];
        GetAiServiceBase(base);
        FormatToBuffer(url, sizeof url, "%s/denoise", base);
        const uint32_t timeout = uint32_t(std::min<uint64_t>(uint64_t(st.st_size) + 15000, kWaitForever - 1));
        uint32_t status = 0;
        const int result =
            PostToAiService(task, url, bytes.Text(), bytes.Length(), &status, &answer, timeout, timeout);
        task->EndIndeterminateProgress();
        if (result == 1)
            return 1;
        if (result != 0 || status != 200) {
            RecordDiagnosticMessage("DenoiseFail");
            return Fail(request, kOnlineErrorService);
        }
        if (answer.Count() == 0) {
            RecordDiagnosticMessage("DenoiseZero");
            return Fail(request, kOnlineErrorService);
        }
    }

    // Declared before the source that decodes it, so it is destroyed later and the file is
    // unlinked only after that source handle is gone.
    TempFile received;
    received.path = MakeFlacTempFile();
    if (received.path.empty())
        return Fail(request, kOnlineErrorService);
    {
        const int fd = open(received.path.c_str(), O_RDWR | O_TRUNC | O_CLOEXEC);
        if (fd < 0)
            return Fail(request, kOnlineErrorService);
        LFileHandle file(fd);
        flock(fd, LOCK_EX);
        const int written = WriteFileWithProgress(task, file, answer.Data(), answer.Count());
        if (written != 0) {
            if (written == 2)
                request->errorCode = kOnlineErrorService;
            return written;
        }
    }
    answer = LVector<uint8_t>();
    LSoundSource result;
    OpenFlacFile(result, received.path.c_str());
    if (result.IsEmpty() || result->GetStatus() != 0)
        return Fail(request, kOnlineErrorService);
    // Back to the input's format, so the length test below compares frames at the same rate.
    ConvertSourceFormat(inputRate, inputChannels, result);
    task->SetStatusText("Processing Result", 0);
    LRenderToAudioRequest render;
    render.target = &request->output;
    render.source = result.Get();
    const int rendered = RenderStreamToAudio(task, render);
    if (rendered != 0) {
        if (rendered == 2)
            request->errorCode = kOnlineErrorService;
        return rendered;
    }
    // The output has been rendered by now, so after this failure the caller must go by the return
    // value and not by whether output holds audio.
    if (!OnlineResultLongEnough(inputFrames, inputRate, request->output.GetLength())) {
        RecordDiagnosticMessage("SepShortRes");
        return Fail(request, kOnlineErrorService);
    }
    return 0;
}
