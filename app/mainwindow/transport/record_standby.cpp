// Input monitoring between takes: the standby handler and the main window's
// start and stop of it. Everything here runs on the main thread but the
// writer's Write, which the recorder thread calls.

#include "app/mainwindow/dispatch/main_dialog_refresh_facet.h"
#include "app/mainwindow/transport/record_standby.h"

#include "app/mainwindow/dispatch/command_state.h"
#include "app/mainwindow/main_dialog.h"
#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_writer.h"
#include "core/settings/settings_store.h"
#include "core/threads/thread.h"
#include "editor/filewindow/file_window.h"
#include "playback/devices/audio_devices.h"
#include "playback/devices/record_device_setting.h"
#include "toolkit/paint/meters/level_meter.h"
#include "toolkit/window/base/window.h"

#include <memory>
#include <utility>

// The recorder's sink: appends to the cache file of the current piece and
// can move on to a new piece while the recorder writes.
class StandbyCacheSink : public LSoundSinkBase
{
public:
    // MakePiece reads rate_ and channels_, which the base constructor has already set, so the
    // first piece and those that follow share one format. A piece is in place before the recorder
    // can call Write.
    StandbyCacheSink(int32_t rate, uint8_t channels) : LSoundSinkBase(rate, channels), piece_(MakePiece()) {}

    void Write(const float* buffer, LSoundTime frames) override
    {
        // The recorder thread writes here while the main thread may copy the list or swap the
        // piece. The lock therefore covers the whole write, not just the reading of the pointer.
        LLockGuard hold(lock_);
        frames_written_ += frames;
        if (!piece_)
            return;
        // A failure of the inner cache sink is passed up to this sink, because the recorder's side
        // sees this one and not the piece behind it.
        piece_->cache->Write(buffer, frames);
        if (piece_->cache->HasFailed())
            SetFailed();
    }
    // Monitored input is never trimmed.
    void Truncate(LSoundTime) override {}

    void CopyTarget(LCutListAudio* out)
    {
        LLockGuard hold(lock_);
        if (piece_)
            piece_->writer->CopyTarget(out);
    }
    // A new piece in, the old one handed back to go outside the lock.
    void StartNewPiece()
    {
        // The new piece is built before the lock is taken, so the recorder's Write does not wait
        // while the cache sink is set up. After the swap this variable holds the old piece until
        // the function ends.
        std::unique_ptr<Piece> fresh = MakePiece();
        {
            LLockGuard hold(lock_);
            std::swap(piece_, fresh);
        }
    }
    uint16_t CacheId()
    {
        LLockGuard hold(lock_);
        return piece_ ? piece_->writer->GetCacheId() : kNoCacheId;
    }

private:
    // The edit list the cache sink publishes into lives as long as the sink.
    struct Piece
    {
        LCutListAudio target;
        AudioCacheSink* writer = nullptr;
        LSoundSink cache;
        // The cache sink holds a pointer to target, so it has to go while target still exists.
        ~Piece() { cache.Reset(); }
    };
    std::unique_ptr<Piece> MakePiece()
    {
        auto piece = std::make_unique<Piece>();
        piece->writer = new AudioCacheSink(&piece->target, rate_, channels_);
        // The LSoundSink keeps the object alive; writer is a plain pointer to the same object,
        // kept for CopyTarget and GetCacheId, and is good only as long as cache holds it.
        piece->cache = LSoundSink(piece->writer);
        if (piece->cache->HasFailed())
            SetFailed();
        return piece;
    }

    LLockObject lock_;
    std::unique_ptr<Piece> piece_;
};

// The handler ----------------------------------------------------------------------

KRRecordingStandByHandler::KRRecordingStandByHandler()
{
    recorder.listener = this;
}

// With the owner cleared first, a report that still arrives during the stop touches no window,
// since both report handlers test it.
KRRecordingStandByHandler::~KRRecordingStandByHandler()
{
    // The recorder's thread ends before the sink and buffer it reports about.
    owner = nullptr;
    recorder.Stop();
    Clear();
}

void KRRecordingStandByHandler::Stop()
{
    recorder.Stop();
}

void KRRecordingStandByHandler::Clear()
{
    buffer.Clear();
    // The plain pointer is dropped before the sink behind it is replaced, so Commit, Restart and
    // CacheId find null and not a writer that is gone.
    writer = nullptr;
    sink = LSoundSink(new LNullSoundSink(44100, 1, false));
}

// The recorder must be stopped before this call, since the buffer and the sink are both replaced.
// The buffer also stores the format, which Restart reads back from it.
LSoundSink KRRecordingStandByHandler::MakeWriter(int32_t rate, uint8_t channels)
{
    buffer.Clear();
    buffer.SetFormat(rate, channels);
    writer = new StandbyCacheSink(rate, channels);
    sink = LSoundSink(writer);
    return sink;
}

void KRRecordingStandByHandler::Commit()
{
    if (writer)
        writer->CopyTarget(&buffer);
}

void KRRecordingStandByHandler::Restart()
{
    // The format is read before the buffer is cleared and set again afterwards, so the empty list
    // agrees with the writer, which goes on at the same rate and channel count.
    const int32_t rate = buffer.GetRate();
    const uint8_t channels = buffer.GetChannels();
    buffer.Clear();
    buffer.SetFormat(rate, channels);
    // Buffer and piece have to start over together: if the old piece stayed, the next Commit would
    // bring the dropped input back.
    if (writer)
        writer->StartNewPiece();
}

uint16_t KRRecordingStandByHandler::CacheId() const
{
    return writer ? writer->CacheId() : kNoCacheId;
}

void KRRecordingStandByHandler::OnRecordTime(const int64_t*, int64_t)
{
    // Commit comes first so that both refreshes see the newest input, and the length test comes
    // last so that they see it before it is dropped. With the pane open, up to 49152 frames (8
    // times 6144) may wait, about 1.1 seconds at 44100 Hz. Without it, anything above 6144 frames,
    // about 0.14 seconds, causes a restart.
    Commit();
    bool paneTakes = false;
    if (owner) {
        paneTakes = owner->eventsFacet.liveFftWindow && owner->eventsFacet.liveFftWindow->view;
        if (paneTakes)
            owner->ShowLiveFft(false);
        if (owner->refreshFacet.spectrumDisplay)
            owner->refreshFacet.spectrumDisplay->UpdateFromSink();
    }
    // Input no refresh took goes, with its file.
    if (buffer.GetLength() > (paneTakes ? kMostWaiting : kLiveBlock))
        Restart();
}

void KRRecordingStandByHandler::OnRecordLevels(const LRecorderLevels* levels, int64_t)
{
    if (owner && levels)
        owner->notificationsFacet.ShowStandbyLevels(*levels);
}

// The main window's side ---------------------------------------------------------------

void MainDialogNotificationsFacet::ShowStandbyLevels(const LRecorderLevels& levels)
{
    LPlayerLevels shown;
    shown.count = levels.count;
    for (int c = 0; c < levels.count; ++c)
        shown.levels[c] = LdB<signed char>(static_cast<signed char>(MeterByte(levels.levels[c])));
    if (refresh_.levelMeter) {
        refresh_.levelMeter->levels = shown;
        refresh_.levelMeter->Redraw();
    }
}

void MainDialog::StopRecordStandby()
{
    if (notificationsFacet.standby)
        notificationsFacet.standby->Stop();
}

// True means the recorder is running. Any running standby is stopped first, so a refused start
// also leaves monitoring off.
bool MainDialog::StartRecordStandby(bool force)
{
    StopRecordStandby();
    // These leave the meter as it was.
    if (startScreenFacet.startScreenView || furnitureFacet.helpOverlay)
        return false;
    KRRecordDeviceChoice choice;
    ReadRecordDeviceSetting(&choice);
    // The stored index is tested against the devices present now, since the setting can outlast a
    // device: with two devices, index 2 is refused.
    if (choice.deviceIndex < 0 || uint32_t(choice.deviceIndex) >= GetRecordDeviceCount())
        return false;
    if (RecorderActive() || IsPlayerPlaying())
        return false;

    // The shared way out for the refusals from here on: it drops the meter to its lowest level on
    // one channel, resets the spectrum and returns false, so a caller can simply return its
    // result.
    auto fail = [this] {
        LPlayerLevels off;
        off.count = 1;
        off.levels[0] =
            LdB<signed char>(static_cast<signed char>(MainDialogNotificationsFacet::MeterByte(-127.0f)));
        if (refreshFacet.levelMeter) {
            refreshFacet.levelMeter->levels = off;
            refreshFacet.levelMeter->Redraw();
        }
        if (refreshFacet.spectrumDisplay)
            refreshFacet.spectrumDisplay->Reset();
        return false;
    };
    if (!notificationsFacet.standby)
        notificationsFacet.standby = std::make_unique<KRRecordingStandByHandler>();
    // The handler serves a created window only.
    if (view)
        notificationsFacet.standby->owner = this;
    // The owner stays set from an earlier call, so this refuses only a handler that has never been
    // given a window.
    if (!notificationsFacet.standby->owner)
        return fail();
    StopRecordStandby();
    const bool paneOpen = eventsFacet.liveFftWindow && eventsFacet.liveFftWindow->view;
    // Any one of three things is enough to go on: the caller's force, an open live pane or the
    // standby setting.
    if (!force && !paneOpen && !IsRecordStandbyEnabled())
        return fail();

    notificationsFacet.standby->Clear();
    if (refreshFacet.spectrumDisplay)
        refreshFacet.spectrumDisplay->RemoveAnalysers();

    // These defaults hold unless the active file is not recording and has a valid format. A mono
    // file at 48000 Hz, for example, makes standby run at 48000 and 1.
    notificationsFacet.standbyRate = 44100;
    notificationsFacet.standbyChannels = 2;
    KRFileWindow* active = creationFacet.GetActiveFileWindow();
    if (active && !active->recording && active->Document() && creationFacet.activeContainer && !creationFacet.activeContainer->windows.empty()) {
        const LCutListAudio& sound = active->Document()->sound;
        if (sound.GetRate() > 0 && sound.GetChannels() > 0) {
            notificationsFacet.standbyRate = sound.GetRate();
            notificationsFacet.standbyChannels = sound.GetChannels();
        }
    }
    const LSoundRecordDevice& device = recordFacet.CurrentRecordDevice();
    LSoundSink sink = notificationsFacet.standby->MakeWriter(notificationsFacet.standbyRate,
                                                             notificationsFacet.standbyChannels);
    if (refreshFacet.spectrumDisplay) {
        const bool shown = LSndSpectrumDisplay::ShowSetting();
        if (shown)
            sink = refreshFacet.spectrumDisplay->CreateSink(sink);
        if (refreshFacet.spectrumDisplay->view)
            refreshFacet.spectrumDisplay->view->SetHidden(!shown);
    }
    // MakeWriter stored the bare writer; this puts the sink actually given to the recorder in its
    // place, including the analyser when the spectrum is shown.
    notificationsFacet.standby->sink = sink;

    int32_t volume = ReadSettingInt("Settings", "RecordVolume", 0);
    // 129 (-127 as a signed byte) is the lowest volume.
    volume = volume >= 128 ? 127 : volume <= -127 ? -127 : volume;
    // The clamp makes this narrowing exact: a setting of 200 becomes 127, and -128 or -300 becomes
    // -127.
    const int8_t stored = int8_t(volume);
    SetRecordDeviceVolume(&device, &stored);
    notificationsFacet.standby->recorder.input.SetDevice(device);
    constexpr float kActivationOff = -127.0f;
    constexpr int64_t kNoSilenceHold = 216000000;
    // After a failed start the new writer and sink stay in the handler until the next Clear or
    // MakeWriter replaces them.
    if (!notificationsFacet.standby->recorder.Start(sink, 0, kActivationOff, kNoSilenceHold,
                                                    LSoundRecorder::kFlagRecordNow))
        return fail();
    LWindow::ShowControlBubbleTip(this, &bubbleTip, 11004, "Recording levels are also shown during standby.");
    return true;
}
