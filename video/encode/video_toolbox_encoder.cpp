/*
 * Encodes frames to H.264 or HEVC on a worker thread and queues the packets for the muxer. The
 * constructor picks the codec, opens the session and starts the thread; if any of that fails,
 * failed_ makes later submits return false. SubmitFrame copies a frame on the caller's thread and
 * passes it through two slots used in turn, which Run empties in the same order, so frame order
 * holds without a queue. EncodeRecord feeds the encoder, OnEncodedPacket turns its output into
 * packets, and GetPacket takes them out under packetLock_. Finish goes after the last frame and
 * waits for the encoder's delayed ones.
 */
#include "video/encode/video_toolbox_encoder.h"

#include "core/settings/system_info.h"
#include "platform/media/codec_component.h"
#include "video/pipeline/frame_pipeline.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pm = platform::media;

namespace {

// The uint8_t casts stop a negative char from spreading its sign into the higher bytes. 'avc1'
// gives 0x61766331.
constexpr uint32_t FourCC(char a, char b, char c, char d)
{
    return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) |
           uint32_t(uint8_t(d));
}

struct RateRow
{
    double pixels;
    double at30;
    double at60;
};

// Sorted by pixel count, as the search in AutomaticVideoBitRate needs; rates are in kbit/s. The
// zero row lets sizes below the first real one interpolate down to nothing.
const RateRow kRateRows[] = {
    {0, 0, 0},
    {230400, 1024, 1536},
    {409920, 2560, 4096},
    {921600, 5120, 7680},
    {2073600, 8192, 12288},
    {3686400, 16384, 24576},
    {8294400, 35840, 54272},
};

// Linear between two rows, with the column chosen by a member pointer. The rows must differ in
// pixels, or this divides by zero.
double Interpolate(double p, const RateRow& lo, const RateRow& hi, double RateRow::*column)
{
    return lo.*column + (hi.*column - lo.*column) * (p - lo.pixels) / (hi.pixels - lo.pixels);
}

// The formats the encoder takes; any other given at creation counts as BGRA.
int32_t AcceptedFormat(int32_t pixelFormat)
{
    switch (pixelFormat) {
    case kPixelFormatBGRA32:
    case kPixelFormatBGR24:
    case kPixelFormatRGBA32:
    case kPixelFormatRGB24:
    case kPixelFormatYUY2:
    case kPixelFormatI420:
    case kPixelFormatJ420:
    case kPixelFormatNV12:
        return pixelFormat;
    default:
        return kPixelFormatBGRA32;
    }
}

// The layout of the record's copy: the prepared packed formats, or planar
// 4:2:0 for every Y'CbCr input (the encoder codes 4:2:0).
int32_t CopyFormat(int32_t accepted)
{
    switch (accepted) {
    case kPixelFormatYUY2:
    case kPixelFormatJ420:
    case kPixelFormatNV12:
        return kPixelFormatI420;
    default:
        return accepted;
    }
}

// 4:2:0 halves both dimensions, so the coded picture needs even ones: 719 becomes 720.
int RoundUpEven(int v)
{
    return v + (v & 1);
}

} // namespace

// Finds the rows around the pixel count, interpolates the 30 and 60 fps rates, blends by frame
// rate and applies the quality factor. 1920x1080 at 45 fps gives 8192 + 4096 / 30 * 15 = 10240;
// quality 2 makes that 7680.
uint32_t AutomaticVideoBitRate(int32_t width, int32_t height, double fps, uint32_t quality)
{
    const double p = double(width) * double(height);
    const size_t count = sizeof(kRateRows) / sizeof(kRateRows[0]);
    // Sizes beyond the table keep this value, so the last two rows are extended in a straight
    // line.
    size_t upper = count - 1;
    for (size_t i = 0; i < count; i++) {
        if (kRateRows[i].pixels >= p) {
            upper = i;
            break;
        }
    }
    // Only a pixel count of 0 or less ends at the first row, which has no row below it.
    if (upper == 0)
        return 0;
    const RateRow& lo = kRateRows[upper - 1];
    const RateRow& hi = kRateRows[upper];
    const double r30 = Interpolate(p, lo, hi, &RateRow::at30);
    const double r60 = Interpolate(p, lo, hi, &RateRow::at60);
    // Below 30 fps the rate shrinks in proportion; above 60 it stops growing.
    const double rate = fps > 30 ? r30 + (r60 - r30) / 30 * (std::min(fps, 60.0) - 30) : r30 * fps / 30;
    const double kbps = std::ceil(rate);
    static const double kFactors[5] = {0.25, 0.5, 0.75, 1.0, 1.5};
    const double factor = kFactors[quality >= 5 ? 3 : quality];
    return uint32_t(kbps * factor);
}

// From kbit/s to bit/s with 1024 to the kilobit and a tenth on top: 8192 gives 9227468.
uint32_t VideoBitRatePropertyValue(uint32_t kbps)
{
    return uint32_t(double(kbps) * 1024 * 1.1);
}

// One frame on its way to the encoder. SubmitFrame owns it until it is stored in a slot;
// EncodeRecord takes it over and parks it in pending_ until its packet is out.
struct LVideoToolboxEncoder::FrameRecord
{
    LImageBuffer image;
    int64_t timeMs = 0;
};

// The encoder thread's pictures: the copy laid out for the scaler and the
// 4:2:0 picture the encoder codes.
struct LVideoToolboxEncoder::Pictures
{
    pm::Picture source;
    // Allocated once in CreateSession at the rounded size, while source follows the size and
    // layout of the incoming frames.
    pm::Picture coded;
    pm::Scaler scaler;
};

// Each early return leaves failed_ set and the thread not started.
LVideoToolboxEncoder::LVideoToolboxEncoder(const VideoExportSettings& settings, const LImageFormat& format,
                                           double fps)
    : settings_(settings), format_(format), fps_(fps > 0 ? fps : 30.0), pictures_(new Pictures)
{
    format_.pixelFormat = AcceptedFormat(format.pixelFormat);
    uint32_t codec = 0;
    switch (settings.containerType) {
    case kContainerMp4:
    case kContainerMov:
    case kContainerMatroska:
        codec = settings.general.videoCodec;
        options_ = settings.general.video;
        lengthPrefixed_ = true;
        break;
    case kContainerAvi:
        // Any other AVI choice leaves codec at 0 and fails at the check below.
        if (settings.avi.codecChoice == 2) {
            codec = kVideoCodecH264;
            options_ = settings.avi.h264;
        }
        lengthPrefixed_ = false;
        break;
    default:
        break;
    }
    if (codec != kVideoCodecH264 && codec != kVideoCodecHevc) {
        failed_ = true;
        return;
    }
    // 0 asks CreateSession to work the rate out from size, frame rate and quality. A manual rate
    // of 0 ends up the same way.
    averageBitRate_ = options_.automaticBitRate ? 0 : options_.bitRate;
    quality_ = options_.qualityLevel >= 5 ? 3 : options_.qualityLevel;
    keyFrameInterval_ = options_.keyFrameIntervalFlag ? options_.keyFrameInterval : 0;
    realTime_ = settings.realTime != 0;
    if (codec == kVideoCodecHevc) {
        uint8_t major = 0, minor = 0, patch = 0;
        GetSystemVersion(&major, &minor, &patch);
        // HEVC needs macOS 10.13 or later: 10.12 fails, 11.0 passes by its major number.
        if (!(major > 10 || (major == 10 && minor > 12))) {
            failed_ = true;
            return;
        }
        isHevc_ = true;
        codecType_ = FourCC('h', 'v', 'c', '1');
    } else {
        codecType_ = FourCC('a', 'v', 'c', '1');
    }
    if (!format_.IsValid() || !CreateSession()) {
        failed_ = true;
        return;
    }
    // The warm-up: Matroska, and MP4 with H.264, need the record before the
    // first real frame. The encoder's global header is there once it opens.
    const bool warmUp = settings.containerType == kContainerMatroska ||
                        (settings.containerType == kContainerMp4 && !isHevc_);
    // The remaining containers get their record or parameter sets with the first packet, in
    // OnEncodedPacket.
    if (warmUp) {
        const std::vector<uint8_t> extra = session_->Extradata();
        LParameterSets sets;
        if (ExtractParameterSets(extra.data(), extra.size(), isHevc_, &sets))
            codecPrivateData_ = isHevc_ ? BuildHvcC(sets) : BuildAvcC(sets);
        if (codecPrivateData_.empty()) {
            failed_ = true;
            return;
        }
    }
    // Both slots start out empty.
    slotAFree_.Signal();
    slotBFree_.Signal();
    // Comes last, since Run uses the session and the fields set above.
    Start(kThreadPriorityHigh);
}

// The order matters. Finish lets waiting frames through, StopAndWait ends the thread, and only
// then are the slots, the pending frames and the session it used released.
LVideoToolboxEncoder::~LVideoToolboxEncoder()
{
    Finish();
    StopAndWait();
    // The exchange hands each pointer to a single owner, as Run may already have emptied the slot.
    delete slotA_.exchange(nullptr);
    delete slotB_.exchange(nullptr);
    {
        LLockGuard guard(pendingLock_);
        pending_.clear();
    }
    DestroySession();
}

// Settings and options go in between Prepare and Open. The session is stored in session_ only
// after every required step worked, so a failure leaves it null.
bool LVideoToolboxEncoder::CreateSession()
{
    if (session_)
        return true;
    // A session that insists on a hardware HEVC encoder is asked for first;
    // the codec component reaches none, so that request always fails and the
    // software encoder runs. Its Main10 profile request becomes "main": the
    // frames handed over are 8-bit.
    const int width = RoundUpEven(format_.width);
    const int height = RoundUpEven(format_.height);
    // Uses the real size, before rounding.
    if (averageBitRate_ == 0)
        averageBitRate_ = AutomaticVideoBitRate(format_.width, format_.height, fps_, quality_);

    pm::VideoEncoderSettings s;
    s.codec = isHevc_ ? pm::CodecId::kHevc : pm::CodecId::kH264;
    s.width = width;
    s.height = height;
    // The rate is a fraction over 1000, so 29.97 becomes 29970/1000. The time scale of 1000 lets
    // time stamps stay in milliseconds.
    s.rateNum = int(std::lround(fps_ * 1000));
    s.rateDen = 1000;
    s.timeScale = 1000;
    s.bitRate = VideoBitRatePropertyValue(averageBitRate_);
    // Without a chosen interval there is a key frame about every tenth of a second: every 3 frames
    // at 30 fps, and at 4 fps the minimum of 1.
    encoderKeyInterval_ =
        keyFrameInterval_ >= 1 ? int(keyFrameInterval_) : std::max(1, int(std::lround(fps_ * 0.1)));
    s.keyInterval = encoderKeyInterval_;
    s.format = pm::PixelFormat::kYuv420p;
    // Puts the parameter sets into the extradata, where the constructor and OnEncodedPacket look
    // for them.
    s.globalHeader = true;

    std::unique_ptr<pm::VideoEncoder> session(new pm::VideoEncoder);
    if (!pm::LoadCodecLibraries() || !session->Prepare(s))
        return false;
    // No frame reordering: packets leave in presentation order.
    if (!session->SetOption("bf", 0))
        return false;
    if (isHevc_) {
        if (!session->SetStringOption("profile", "main"))
            return false;
        // The result is ignored: this only quiets the log. The tune below is likewise a wish, not
        // a condition.
        session->SetStringOption("x265-params", "log-level=error");
    }
    if (realTime_)
        session->SetStringOption("tune", "zerolatency");
    if (!session->Open())
        return false;
    if (!pictures_->coded.Allocate(pm::PixelFormat::kYuv420p, width, height))
        return false;
    session_ = std::move(session);
    return true;
}

void LVideoToolboxEncoder::DestroySession()
{
    session_.reset();
}

// Makes a CPU copy the worker can use after the caller's frame is gone. It keeps the frame's own
// size; scaling is left to EncodeRecord.
bool LVideoToolboxEncoder::PrepareCopy(const LFrameRecord& frame, FrameRecord* record)
{
    const LImageBuffer* source = &frame.image;
    // Declared outside the branch because source may point to it until the copy is done.
    LImageBuffer readBack;
    if (source->StoreKind() == LImageBufferStore::kTexture) {
        if (!LImageBuffer::CopyFromTexture(&readBack, source))
            return false;
        source = &readBack;
    }
    const int32_t accepted = format_.pixelFormat;
    LImageFormat copyFormat = LImageFormat::Make(CopyFormat(accepted), source->format.width, source->format.height);
    LImageBuffer& copy = record->image;
    if (!copy.Create(copyFormat))
        return false;
    if (source->format.pixelFormat == copyFormat.pixelFormat) {
        if (!LImageBuffer::CopyPixels(&copy, source))
            return false;
    } else if (!LImageBuffer::ConvertToFormat(&copy, source)) {
        return false;
    }
    // The copy may itself live in a texture, and its pixels are needed in memory.
    if (copy.StoreKind() == LImageBufferStore::kTexture && !copy.ReadBackTexture())
        return false;
    uint8_t* pixels = copy.GetPixels();
    if (!pixels)
        return false;
    // BGR becomes RGB and RGBA becomes BGRA, the two packed layouts the scaler takes.
    if (accepted == kPixelFormatBGR24 || accepted == kPixelFormatRGBA32) {
        // Swaps in place but leaves the format tag alone. EncodeRecord relies on that: it treats a
        // copy tagged BGR24 as RGB and one tagged RGBA32 as BGRA.
        const int bpp = accepted == kPixelFormatBGR24 ? 3 : 4;
        for (int32_t y = 0; y < copy.format.height; y++) {
            uint8_t* p = pixels + uint64_t(y) * copy.strides[0];
            for (int32_t x = 0; x < copy.format.width; x++, p += bpp)
                std::swap(p[0], p[2]);
        }
    }
    record->timeMs = frame.timeMs;
    return true;
}

// True means the frame was accepted, not encoded. A later encoding error shows in failed_, and so
// in the next submit or in Finish.
bool LVideoToolboxEncoder::SubmitFrame(const LFrameRecord& frame)
{
    if (failed_ || !frame.image.Store() || frame.image.format.pixelFormat == kPixelFormatNone ||
        frame.image.format.width < 1 || frame.image.format.height < 1)
        return false;
    // Time stamps must rise. A frame at or before the last one is dropped but reported as success,
    // so a repeated frame does not end the export.
    if (lastSubmitted_ != INT64_MIN && frame.timeMs <= lastSubmitted_)
        return true;
    lastSubmitted_ = frame.timeMs;
    std::unique_ptr<FrameRecord> record(new FrameRecord);
    if (!PrepareCopy(frame, record.get()))
        return false;

    // Starts with the same slot as Run and switches after each frame; if the two got out of step,
    // the worker would wait on the wrong slot.
    std::atomic<FrameRecord*>& slot = nextSlotIsA_ ? slotA_ : slotB_;
    const LSignalObject& freeSignal = nextSlotIsA_ ? slotAFree_ : slotBFree_;
    while (slot.load()) {
        if (Wait(freeSignal, kHandOverWaitMs) != kWaitReady || failed_)
            return false;
        if (slot.load())
            freeSignal.Drain(); // an old signal: the slot is still taken
    }
    // The store comes before slotFilled_ is signalled, so the woken worker finds the record. From
    // here on the worker owns it.
    slot.store(record.release());
    freeSignal.Drain();
    slotFilled_.Signal();
    nextSlotIsA_ = !nextSlotIsA_;
    return true;
}

// Can succeed only once: a second call, such as the destructor's, returns false without waiting.
// The wait is limited, and running out of time counts as failure.
bool LVideoToolboxEncoder::Finish()
{
    if (failed_ || endRequested_)
        return false;
    // Set before the signal, because Run checks it on waking.
    endRequested_ = true;
    finishedOk_ = false;
    slotFilled_.Signal();
    const int r = Wait(finishedSignal_, kHandOverWaitMs);
    finishedSignal_.Drain();
    return r == kWaitReady && finishedOk_;
}

bool LVideoToolboxEncoder::GetPacket(LMediaPacket& packet)
{
    LLockGuard guard(packetLock_);
    if (packets_.empty())
        return false;
    LMediaPacket front = std::move(packets_.front());
    packets_.pop_front();
    // An empty packet is already off the queue, so false does not prove that the queue is empty.
    if (front.data.empty())
        return false;
    packet = std::move(front);
    return true;
}

// Locked because the worker may fill the record with the first packet. For AVI it stays empty,
// since there the sets travel in the stream.
std::vector<uint8_t> LVideoToolboxEncoder::GetCodecPrivateData()
{
    LLockGuard guard(packetLock_);
    return codecPrivateData_;
}

// Frames the encoder has taken but whose packets have not come out yet.
size_t LVideoToolboxEncoder::PendingFrameCount()
{
    LLockGuard guard(pendingLock_);
    return pending_.size();
}

void LVideoToolboxEncoder::FreePendingUpTo(int64_t time)
{
    LLockGuard guard(pendingLock_);
    // One packet can release several frames. This works because output is in presentation order:
    // anything at or before this time is done.
    pending_.remove_if([time](const std::unique_ptr<FrameRecord>& r) { return r->timeMs <= time; });
}

bool LVideoToolboxEncoder::EncodeRecord(FrameRecord* record)
{
    // Takes ownership first, so every return below frees the record or has passed it on to
    // pending_.
    std::unique_ptr<FrameRecord> owned(record);
    Pictures& p = *pictures_;
    LImageBuffer& image = record->image;
    bool ok = false;
    if (image.format.pixelFormat == kPixelFormatI420 && image.format.width == p.coded.Width() &&
        image.format.height == p.coded.Height()) {
        // Planar 4:2:0 of the coded size: the planes go across row by row.
        uint8_t* planes[4] = {};
        image.GetPlanes(planes);
        ok = planes[0] && planes[1] && planes[2];
        for (int i = 0; ok && i < 3; i++) {
            // Chroma planes have half the size, rounded up. Rows are copied one at a time because
            // the two strides may differ.
            const int rows = i == 0 ? p.coded.Height() : (p.coded.Height() + 1) / 2;
            const int bytes = i == 0 ? p.coded.Width() : (p.coded.Width() + 1) / 2;
            for (int y = 0; y < rows; y++)
                std::memcpy(p.coded.Plane(i) + int64_t(y) * p.coded.Stride(i), planes[i] + uint64_t(y) * image.strides[i],
                            size_t(bytes));
        }
    } else {
        pm::PixelFormat layout = pm::PixelFormat::kBgra;
        int bpp = 4;
        if (image.format.pixelFormat == kPixelFormatBGR24 || image.format.pixelFormat == kPixelFormatRGB24) {
            layout = pm::PixelFormat::kRgb24;
            bpp = 3;
        } else if (image.format.pixelFormat == kPixelFormatI420) {
            layout = pm::PixelFormat::kYuv420p;
        }
        // The picture is reused from frame to frame and allocated again only when size or layout
        // changes.
        if (p.source.Format() != layout || p.source.Width() != image.format.width ||
            p.source.Height() != image.format.height)
            ok = p.source.Allocate(layout, image.format.width, image.format.height);
        else
            ok = true;
        uint8_t* planes[4] = {};
        image.GetPlanes(planes);
        const int count = layout == pm::PixelFormat::kYuv420p ? 3 : 1;
        for (int i = 0; ok && i < count; i++) {
            ok = planes[i] != nullptr;
            const int rows = i == 0 ? image.format.height : (image.format.height + 1) / 2;
            // Bytes of picture in a row without padding: 1920 pixels of BGRA are 7680, while a
            // planar luma row is 1920.
            const int bytes = i == 0 ? (count == 3 ? image.format.width : image.format.width * bpp)
                                     : (image.format.width + 1) / 2;
            for (int y = 0; ok && y < rows; y++)
                std::memcpy(p.source.Plane(i) + int64_t(y) * p.source.Stride(i),
                            planes[i] + uint64_t(y) * image.strides[i], size_t(bytes));
        }
        ok = ok && p.scaler.Scale(p.source, p.coded);
    }
    if (!ok || !session_->Send(&p.coded, record->timeMs)) {
        failed_ = true;
        return false;
    }
    lastEncoded_ = record->timeMs;
    {
        LLockGuard guard(pendingLock_);
        // Must come before CollectOutput, which frees pending frames by time; added later, this
        // record would miss its own packet.
        pending_.push_back(std::move(owned));
    }
    return CollectOutput();
}

bool LVideoToolboxEncoder::CollectOutput()
{
    pm::MediaPacket packet;
    // Takes everything that is ready. The encoder may hold a frame back, so no packet at all is
    // still a success.
    while (session_->Receive(&packet)) {
        if (packet.Size() > 0)
            OnEncodedPacket(packet.Data(), size_t(packet.Size()), packet.Pts(), packet.Dts(), packet.IsKey());
    }
    return true;
}

void LVideoToolboxEncoder::OnEncodedPacket(const uint8_t* data, size_t size, int64_t pts, int64_t dts, bool key)
{
    LMediaPacket out;
    out.pts = pts;
    // A decoding time of 0 beside a non-zero presentation time is taken as not set: pts 33 with
    // dts 0 gives 33. With no reordering the two are equal anyway.
    out.dts = dts == 0 && pts != 0 ? pts : dts;
    out.timeNum = 1;
    out.timeDen = 1000;
    lastOutput_ = pts;

    // These are views into data and are valid only as long as the packet is.
    const std::vector<LNalUnit> units = SplitAnnexB(data, size);
    if (key)
        out.flags = kPacketKeyFrame;
    else
        out.flags = IsReferencedFrame(units, isHevc_) ? kPacketReferenced : kPacketNotReferenced;
    const std::vector<uint8_t> sample = AnnexBToLengthPrefixed(data, size);

    {
        LLockGuard guard(packetLock_);
        // The record comes from the encoder's parameter sets; the byte stream
        // keeps only the sets and the length size it names.
        if (codecPrivateData_.empty() && nalLengthSize_ == 0) {
            // Runs until a record or a length size is known, normally on the first packet. It must
            // precede the conversion below, which needs nalLengthSize_ and the sets.
            const std::vector<uint8_t> extra = session_->Extradata();
            LParameterSets sets;
            if (ExtractParameterSets(extra.data(), extra.size(), isHevc_, &sets)) {
                std::vector<uint8_t> record = isHevc_ ? BuildHvcC(sets) : BuildAvcC(sets);
                if (lengthPrefixed_) {
                    codecPrivateData_ = record;
                } else {
                    parameterSets_ = sets;
                    nalLengthSize_ = NalLengthSizeOfRecord(record, isHevc_);
                }
            }
        }
        if (lengthPrefixed_)
            out.data = sample;
        else
            out.data = LengthPrefixedToByteStream(sample.data(), sample.size(), nalLengthSize_, key, isHevc_,
                                                  parameterSets_);
        packets_.push_back(std::move(out));
    }
    // Outside the block above, so packetLock_ and pendingLock_ are not held together.
    FreePendingUpTo(pts);
}

// The worker's loop: encode what is in the current slot, else finish if asked, else sleep. However
// it ends, finishedSignal_ is raised last so that Finish wakes up.
void LVideoToolboxEncoder::Run()
{
    bool slotIsA = true;
    bool stopped = false;
    for (;;) {
        std::atomic<FrameRecord*>& slot = slotIsA ? slotA_ : slotB_;
        FrameRecord* record = slot.load();
        if (record) {
            const bool ok = EncodeRecord(record);
            // EncodeRecord has already taken the record over, so the pointer is only cleared. It
            // must be null before the signal, as SubmitFrame checks the slot on waking.
            slot.store(nullptr);
            (slotIsA ? slotAFree_ : slotBFree_).Signal();
            slotIsA = !slotIsA;
            if (!ok)
                break;
            if (IsCancelled()) {
                stopped = true;
                break;
            }
            continue;
        }
        // Both slots are looked at again, since a frame may have been stored after the load above.
        if (endRequested_ && !slotA_.load() && !slotB_.load()) {
            // Completion: the encoder's delayed frames.
            const bool ok = session_->Send(nullptr, 0) && CollectOutput() && session_->Drained();
            if (ok)
                finishedOk_ = true;
            else
                failed_ = true;
            break;
        }
        // Sleep until a frame is stored, Finish asks for the end or stop comes.
        if (Wait(slotFilled_, kWaitForever) == kWaitCancelled) {
            stopped = true;
            break;
        }
        // Nothing is lost by draining: SubmitFrame and Finish change their state before they
        // signal, and the loop checks that state again.
        slotFilled_.Drain();
    }
    // Frames still waiting will not be encoded and are freed here.
    if (failed_ || stopped) {
        delete slotA_.exchange(nullptr);
        delete slotB_.exchange(nullptr);
        // A producer waiting for a slot learns of the end at once.
        slotAFree_.Signal();
        slotBFree_.Signal();
    }
    // After a failure the pending frames stay until the destructor clears them.
    if (!failed_) {
        LLockGuard guard(pendingLock_);
        pending_.clear();
    }
    finishedSignal_.Signal();
}
