/*
 * Plays MIDI sequences through FluidSynth, which is opened at run time, and hands out stereo float
 * frames. SynthGraph::Create loads the library and builds a synth; a MidiSequence holds sorted
 * tracks and a tempo map; a MidiPlayer turns their ticks into frame numbers. The graph's Render
 * pulls it all: it lets the player send the events due, renders up to the next one and moves the
 * player on by the frames written. Apart from the library load and the font path nothing here
 * locks, so calls on a graph, its sequence and its player must not overlap.
 */
#include "platform/media/midi_synth.h"
#include "platform/media/library_symbols.h"

#include <fluidsynth.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace platform {
namespace media {

namespace {

// The synthesizer library and the many it needs (sound servers, SDL, sound
// file codecs) are opened on the first synth, not at every program start.
constexpr const char* kFluidSynthLibrary = "libfluidsynth.so.3";

// Slots typed by decltype from the library's own header. This uses only the declarations, so the
// program needs no link to the library.
struct FluidFunctions
{
    decltype(&::fluid_set_log_function) fluid_set_log_function = nullptr;
    decltype(&::new_fluid_settings) new_fluid_settings = nullptr;
    decltype(&::delete_fluid_settings) delete_fluid_settings = nullptr;
    decltype(&::fluid_settings_setnum) fluid_settings_setnum = nullptr;
    decltype(&::fluid_settings_setint) fluid_settings_setint = nullptr;
    decltype(&::new_fluid_synth) new_fluid_synth = nullptr;
    decltype(&::delete_fluid_synth) delete_fluid_synth = nullptr;
    decltype(&::fluid_synth_sfload) fluid_synth_sfload = nullptr;
    decltype(&::fluid_synth_noteoff) fluid_synth_noteoff = nullptr;
    decltype(&::fluid_synth_noteon) fluid_synth_noteon = nullptr;
    decltype(&::fluid_synth_key_pressure) fluid_synth_key_pressure = nullptr;
    decltype(&::fluid_synth_cc) fluid_synth_cc = nullptr;
    decltype(&::fluid_synth_program_change) fluid_synth_program_change = nullptr;
    decltype(&::fluid_synth_channel_pressure) fluid_synth_channel_pressure = nullptr;
    decltype(&::fluid_synth_pitch_bend) fluid_synth_pitch_bend = nullptr;
    decltype(&::fluid_synth_system_reset) fluid_synth_system_reset = nullptr;
    decltype(&::fluid_synth_all_sounds_off) fluid_synth_all_sounds_off = nullptr;
    decltype(&::fluid_synth_get_internal_bufsize) fluid_synth_get_internal_bufsize = nullptr;
    decltype(&::fluid_synth_write_float) fluid_synth_write_float = nullptr;
};

FluidFunctions gFluid;
bool gFluidLoaded = false;
std::once_flag gFluidOnce;

// True once the library is open with every function this file calls; the
// handle stays open for the process.
bool LoadFluidSynth()
{
    // Runs once per process, and a failed load counts as that run: a library missing now is not
    // looked for again.
    std::call_once(gFluidOnce, [] {
        void* lib = dlopen(kFluidSynthLibrary, RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return;
        // Filled locally and copied only when complete, so gFluid is either whole or all null.
        FluidFunctions f;
        bool ok = FindSymbol(lib, "fluid_set_log_function", f.fluid_set_log_function) &&
                  FindSymbol(lib, "new_fluid_settings", f.new_fluid_settings) &&
                  FindSymbol(lib, "delete_fluid_settings", f.delete_fluid_settings) &&
                  FindSymbol(lib, "fluid_settings_setnum", f.fluid_settings_setnum) &&
                  FindSymbol(lib, "fluid_settings_setint", f.fluid_settings_setint) &&
                  FindSymbol(lib, "new_fluid_synth", f.new_fluid_synth) &&
                  FindSymbol(lib, "delete_fluid_synth", f.delete_fluid_synth) &&
                  FindSymbol(lib, "fluid_synth_sfload", f.fluid_synth_sfload) &&
                  FindSymbol(lib, "fluid_synth_noteoff", f.fluid_synth_noteoff) &&
                  FindSymbol(lib, "fluid_synth_noteon", f.fluid_synth_noteon) &&
                  FindSymbol(lib, "fluid_synth_key_pressure", f.fluid_synth_key_pressure) &&
                  FindSymbol(lib, "fluid_synth_cc", f.fluid_synth_cc) &&
                  FindSymbol(lib, "fluid_synth_program_change", f.fluid_synth_program_change) &&
                  FindSymbol(lib, "fluid_synth_channel_pressure", f.fluid_synth_channel_pressure) &&
                  FindSymbol(lib, "fluid_synth_pitch_bend", f.fluid_synth_pitch_bend) &&
                  FindSymbol(lib, "fluid_synth_system_reset", f.fluid_synth_system_reset) &&
                  FindSymbol(lib, "fluid_synth_all_sounds_off", f.fluid_synth_all_sounds_off) &&
                  FindSymbol(lib, "fluid_synth_get_internal_bufsize", f.fluid_synth_get_internal_bufsize) &&
                  FindSymbol(lib, "fluid_synth_write_float", f.fluid_synth_write_float);
        if (!ok)
            return;
        gFluid = f;
        gFluidLoaded = true;
    });
    return gFluidLoaded;
}

// Guards gSoundFont, which may be set while another thread creates a synth.
std::mutex gFontMutex;
std::string gSoundFont = kDefaultSoundFont;

// Calls through gFluid, so LoadFluidSynth must have answered true first.
void SilenceLibraryLog()
{
    static std::once_flag once;
    // The library would write its warnings to our standard error.
    std::call_once(once, [] {
        for (int level = FLUID_PANIC; level <= FLUID_DBG; level++)
            gFluid.fluid_set_log_function(level, nullptr, nullptr);
    });
}

// A RIFF file of form "sfbk"; the loader reports anything else loudly.
bool IsSoundFont(const std::string& path)
{
    // Twelve bytes: the RIFF tag, a four-byte length that is not checked, then the form at offset
    // 8. A shorter file fails the read below.
    char head[12] = {};
    FILE* f = path.empty() ? nullptr : fopen(path.c_str(), "rb");
    if (!f)
        return false;
    const bool read = fread(head, 1, sizeof head, f) == sizeof head;
    fclose(f);
    return read && memcmp(head, "RIFF", 4) == 0 && memcmp(head + 8, "sfbk", 4) == 0;
}

} // namespace

// Affects only synths created afterwards; Create reads the path once and a running synth keeps the
// font it loaded.
void SetSoundFontPath(const std::string& path)
{
    std::lock_guard<std::mutex> lock(gFontMutex);
    gSoundFont = path;
}

std::string SoundFontPath()
{
    // The returned copy is made before the lock is released, so a later set cannot change it under
    // the caller.
    std::lock_guard<std::mutex> lock(gFontMutex);
    return gSoundFont;
}

struct SynthGraph::State
{
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    uint64_t rendered = 0; // frames handed out

    // The synth goes before the settings it was made from. Either may be null when Create gave up
    // half way.
    ~State()
    {
        if (synth)
            gFluid.delete_fluid_synth(synth);
        if (settings)
            gFluid.delete_fluid_settings(settings);
    }
};

std::unique_ptr<SynthGraph> SynthGraph::Create(int rate)
{
    if (!LoadFluidSynth())
        return nullptr;
    SilenceLibraryLog();
    const std::string font = SoundFontPath();
    // The font is checked before any library object is made.
    if (rate < 8000 || !IsSoundFont(font))
        return nullptr;
    // From here on each early return frees what exists so far through g and State's destructor.
    std::unique_ptr<SynthGraph> g(new SynthGraph);
    g->s_.reset(new State);
    g->rate_ = rate;
    State& s = *g->s_;
    s.settings = gFluid.new_fluid_settings();
    if (!s.settings)
        return nullptr;
    // Settings have to be in place before new_fluid_synth, which reads them when it builds the
    // synth.
    gFluid.fluid_settings_setnum(s.settings, "synth.sample-rate", double(rate));
    // Rendering is pulled by one reader; no lock and no helper threads needed.
    gFluid.fluid_settings_setint(s.settings, "synth.threadsafe-api", 0);
    gFluid.fluid_settings_setint(s.settings, "synth.cpu-cores", 1);
    // Dry: the effect units keep a tail a reset does not clear, so a seek
    // back would not render what the first pass did.
    gFluid.fluid_settings_setint(s.settings, "synth.reverb.active", 0);
    gFluid.fluid_settings_setint(s.settings, "synth.chorus.active", 0);
    s.synth = gFluid.new_fluid_synth(s.settings);
    if (!s.synth || gFluid.fluid_synth_sfload(s.synth, font.c_str(), 1) == FLUID_FAILED)
        return nullptr;
    return g;
}

// The player looks up its synth through the sequence on each call and checks it for null, so the
// sequence is told here that the graph is going.
SynthGraph::~SynthGraph()
{
    if (player_ && player_->sequence_)
        player_->sequence_->AttachSynth(nullptr);
}

// Changes nothing: the rate was fixed in Create and the output is stereo, so this only answers
// whether the wanted format is that one.
bool SynthGraph::SetOutputFormat(int rate, uint32_t channels) const
{
    return rate == rate_ && channels == 2;
}

// Accepts 1 to kRenderMaxFrames; a refused value leaves the earlier limit, which Render enforces.
bool SynthGraph::SetMaxFramesPerSlice(uint32_t frames)
{
    if (frames < 1 || frames > kRenderMaxFrames)
        return false;
    maxFrames_ = frames;
    return true;
}

bool SynthGraph::Initialize()
{
    initialized_ = true;
    return true;
}

// The high four bits of status choose the message, the low four the channel: 0x93 is a note on for
// channel 3. Data bytes are cut to seven bits.
void SynthGraph::SendMidi(uint8_t status, uint8_t data1, uint8_t data2)
{
    fluid_synth_t* synth = s_->synth;
    const int channel = status & 0x0F;
    switch (status & 0xF0) {
    case 0x80:
        gFluid.fluid_synth_noteoff(synth, channel, data1 & 0x7F);
        break;
    case 0x90:
        // MIDI defines a note on with velocity 0 as a note off.
        if ((data2 & 0x7F) == 0)
            gFluid.fluid_synth_noteoff(synth, channel, data1 & 0x7F);
        else
            gFluid.fluid_synth_noteon(synth, channel, data1 & 0x7F, data2 & 0x7F);
        break;
    case 0xA0:
        gFluid.fluid_synth_key_pressure(synth, channel, data1 & 0x7F, data2 & 0x7F);
        break;
    case 0xB0:
        gFluid.fluid_synth_cc(synth, channel, data1 & 0x7F, data2 & 0x7F);
        break;
    case 0xC0:
        gFluid.fluid_synth_program_change(synth, channel, data1 & 0x7F);
        break;
    case 0xD0:
        gFluid.fluid_synth_channel_pressure(synth, channel, data1 & 0x7F);
        break;
    case 0xE0:
        // Fourteen bits, low seven first: data 0x00, 0x40 gives 0x40 << 7 = 8192, the centre.
        gFluid.fluid_synth_pitch_bend(synth, channel, (data1 & 0x7F) | (data2 & 0x7F) << 7);
        break;
    // System messages (0xF0 and up) and bytes below 0x80 are dropped.
    default:
        break;
    }
}

void SynthGraph::ResetInstrument()
{
    // A system reset alone lets sounding voices release (and one before it
    // is undone by it): they must stop at once.
    gFluid.fluid_synth_system_reset(s_->synth);
    // Channel -1 stands for all channels.
    gFluid.fluid_synth_all_sounds_off(s_->synth, -1);
    DropBufferedBlock();
}

void SynthGraph::DropBufferedBlock()
{
    // The synthesiser computes whole blocks and hands out the rest of the
    // last one first: frames rendered before a reset.
    const int block = gFluid.fluid_synth_get_internal_bufsize(s_->synth);
    // With blocks of 64 and 100 frames handed out, 100 % 64 = 36 are used and 28 are left. The
    // outer modulo turns a full 64 into 0 when the count sits on a block boundary.
    const int left = block > 0 ? int((block - s_->rendered % uint64_t(block)) % uint64_t(block)) : 0;
    if (left > 0) {
        std::vector<float> scratch(size_t(left) * 2);
        // Reading the rest away makes the next write compute a fresh block. This is why every
        // write must add to rendered.
        gFluid.fluid_synth_write_float(s_->synth, left, scratch.data(), 0, 2, scratch.data(), 1, 2);
        s_->rendered += uint64_t(left);
    }
}

// Renders interleaved stereo, so out needs room for 2 x frames floats. It bypasses the player: no
// events are sent and its position stays.
void SynthGraph::Render(float* out, int frames)
{
    if (frames > 0) {
        gFluid.fluid_synth_write_float(s_->synth, frames, out, 0, 2, out, 1, 2);
        s_->rendered += uint64_t(frames);
    }
}

void SynthGraph::RenderPiece(const RenderBuffers& out, uint32_t offset, uint32_t frames)
{
    if (frames == 0)
        return;
    if (out.interleaved) {
        // The offset counts frames, each two floats: offset 100 starts at float 200. Left and
        // right then share the buffer, one float apart, with a step of 2.
        float* p = out.data[0] + size_t(offset) * 2;
        gFluid.fluid_synth_write_float(s_->synth, int(frames), p, 0, 2, p, 1, 2);
    } else {
        gFluid.fluid_synth_write_float(s_->synth, int(frames), out.data[0], int(offset), 1, out.data[1],
                                       int(offset), 1);
    }
    s_->rendered += frames;
}

int SynthGraph::Render(int64_t /*sampleTime*/, uint32_t frames, const RenderBuffers& out)
{
    if (frames > maxFrames_ || out.channels != 2 || !out.data)
        return -1;
    // With no player, or a stopped one, the synth still renders, so sounding notes can ring out
    // while the position stands still.
    if (!player_ || !player_->playing_) {
        RenderPiece(out, 0, frames);
        return 0;
    }
    uint32_t done = 0;
    while (done < frames) {
        // SendDue has sent everything up to the current frame, so gap is at least 1 and the loop
        // advances. With the next event 100 frames away and 512 wanted, 100 are rendered, the
        // event is sent, and rendering goes on for at most 412.
        const int64_t gap = player_->SendDue();
        const uint32_t n = uint32_t(std::min<int64_t>(gap, frames - done));
        RenderPiece(out, done, n);
        done += n;
        player_->frame_ += n;
    }
    return 0;
}

// Unlike ResetInstrument this keeps programs and controllers, and the player's position is not
// touched.
void SynthGraph::Reset(uint32_t /*element*/)
{
    gFluid.fluid_synth_all_sounds_off(s_->synth, -1);
    DropBufferedBlock();
}

// --- sequence ---

void MidiSequence::AddTrack(std::vector<SequenceEvent> events)
{
    // Stable, so events on one tick keep their given order, such as a program change ahead of its
    // note.
    std::stable_sort(events.begin(), events.end(),
                     [](const SequenceEvent& a, const SequenceEvent& b) { return a.tick < b.tick; });
    tracks_.push_back(TrackData{std::move(events), false});
}

void MidiSequence::SetTempos(std::vector<SequenceTempo> tempos)
{
    // The conversions below walk this list once and subtract unsigned ticks, so it must ascend. Of
    // several tempos on one tick the last given wins.
    std::stable_sort(tempos.begin(), tempos.end(),
                     [](const SequenceTempo& a, const SequenceTempo& b) { return a.tick < b.tick; });
    // SecondsToBeats divides by the tempo, so zero must not get in.
    tempos.erase(std::remove_if(tempos.begin(), tempos.end(),
                                [](const SequenceTempo& t) { return t.microsPerQuarter == 0; }),
                 tempos.end());
    tempos_ = std::move(tempos);
}

bool MidiSequence::SetSolo(uint32_t track, bool on)
{
    if (track >= tracks_.size())
        return false;
    tracks_[track].solo = on;
    return true;
}

bool MidiSequence::IsSoloed(uint32_t track) const
{
    return track < tracks_.size() && tracks_[track].solo;
}

// With no track soloed all sound; once one or more are, only those do.
bool MidiSequence::Sounds(uint32_t track) const
{
    bool any = false;
    for (const TrackData& t : tracks_)
        any = any || t.solo;
    return !any || IsSoloed(track);
}

namespace {
// Microseconds per quarter note until the first tempo event: 120 beats a minute, the MIDI default.
constexpr uint32_t kDefaultTempo = 500000;
}

// Walks the tempo changes up to the given time, then goes on at the tempo in force. With division
// 480 and a change to 250000 at tick 960, 1.5 seconds passes the change at 1.0 s and gives 960 /
// 480 + 0.5 * 1e6 / 250000 = 4 beats.
double MidiSequence::SecondsToBeats(double seconds) const
{
    if (seconds <= 0)
        return 0;
    double at = 0; // seconds at tick
    uint64_t tick = 0;
    uint32_t tempo = kDefaultTempo;
    for (const SequenceTempo& t : tempos_) {
        const double next = at + double(t.tick - tick) * tempo / 1e6 / division_;
        if (next > seconds)
            break;
        at = next;
        tick = t.tick;
        tempo = t.microsPerQuarter;
    }
    return double(tick) / division_ + (seconds - at) * 1e6 / tempo;
}

// The inverse walk, in ticks: in the same example 4 beats are 1920 ticks, and 1.0 s + 960 * 250000
// / 1e6 / 480 = 1.5 s.
double MidiSequence::BeatsToSeconds(double beats) const
{
    if (beats <= 0)
        return 0;
    const double ticks = beats * division_;
    double at = 0;
    uint64_t tick = 0;
    uint32_t tempo = kDefaultTempo;
    for (const SequenceTempo& t : tempos_) {
        if (double(t.tick) > ticks)
            break;
        at += double(t.tick - tick) * tempo / 1e6 / division_;
        tick = t.tick;
        tempo = t.microsPerQuarter;
    }
    return at + (ticks - double(tick)) * tempo / 1e6 / division_;
}

int64_t MidiSequence::TickToFrame(uint64_t tick, int32_t rate) const
{
    if (rate <= 0)
        return 0;
    // Exact: the sum of ticks x microseconds before the tick, then one division.
    unsigned __int128 sum = 0;
    uint64_t from = 0;
    uint32_t tempo = kDefaultTempo;
    for (const SequenceTempo& t : tempos_) {
        // A tempo on the tick itself governs only what follows, so it adds nothing.
        if (t.tick >= tick)
            break;
        sum += (unsigned __int128)(t.tick - from) * tempo;
        from = t.tick;
        tempo = t.microsPerQuarter;
    }
    sum += (unsigned __int128)(tick - from) * tempo;
    // Rounds down, and only here, so errors do not pile up over tempo changes. Tick 480 at
    // division 480, the default tempo and 44100 Hz: 240000000 * 44100 / 480000000 = 22050.
    const unsigned __int128 frames = sum * unsigned(rate) / ((unsigned __int128)division_ * 1000000u);
    // The cap keeps the value within int64_t.
    return frames > (unsigned __int128)(INT64_MAX / 2) ? INT64_MAX / 2 : int64_t(frames);
}

// --- player ---

std::unique_ptr<MidiPlayer> MidiPlayer::Create(MidiSequence* sequence)
{
    if (!sequence || !sequence->Synth())
        return nullptr;
    std::unique_ptr<MidiPlayer> p(new MidiPlayer(sequence));
    SynthGraph* synth = sequence->Synth();
    // A synth has one player. The earlier one loses its sequence and turns inert: Start leaves it
    // stopped, seeks do nothing and its position reads 0.
    if (synth->player_)
        synth->player_->sequence_ = nullptr;
    synth->player_ = p.get();
    return p;
}

MidiPlayer::~MidiPlayer()
{
    SynthGraph* synth = sequence_ ? sequence_->Synth() : nullptr;
    // A replaced player must not unhook its successor.
    if (synth && synth->player_ == this)
        synth->player_ = nullptr;
}

// Builds one list of all tracks' events, timed in frames at the synth's rate. Later calls return
// at once while prepared_ is set, so the frames follow the tempo map as it was then.
void MidiPlayer::Prepare()
{
    if (prepared_ || !sequence_ || !sequence_->Synth())
        return;
    const int rate = sequence_->Synth()->Rate();
    size_t total = 0;
    for (uint32_t t = 0; t < sequence_->TrackCount(); t++)
        total += sequence_->Track(t).size();
    events_.reserve(total);
    for (uint32_t t = 0; t < sequence_->TrackCount(); t++)
        for (const SequenceEvent& e : sequence_->Track(t))
            events_.push_back(Timed{sequence_->TickToFrame(e.tick, rate), t, e});
    // Tracks in order, events of one frame in track order.
    std::stable_sort(events_.begin(), events_.end(),
                     [](const Timed& a, const Timed& b) { return a.frame < b.frame; });
    next_ = 0;
    // Events before the current position count as passed.
    while (next_ < events_.size() && events_[next_].frame < frame_)
        next_++;
    prepared_ = true;
}

void MidiPlayer::Start()
{
    Prepare();
    playing_ = sequence_ && sequence_->Synth();
}

// Keeps frame_ and next_, so Start goes on from here. Nothing is sent to the synth.
void MidiPlayer::Stop()
{
    playing_ = false;
}

// Sends the events at or before the current frame and answers the frames until the next one,
// INT64_MAX when none remain.
int64_t MidiPlayer::SendDue()
{
    SynthGraph* synth = sequence_ ? sequence_->Synth() : nullptr;
    while (next_ < events_.size() && events_[next_].frame <= frame_) {
        const Timed& t = events_[next_++];
        // Solo is asked as each event falls due, so a change acts during play; silent tracks'
        // events are still consumed.
        if (synth && sequence_->Sounds(t.track))
            synth->SendMidi(t.event.status, t.event.data1, t.event.data2);
    }
    return next_ < events_.size() ? events_[next_].frame - frame_ : INT64_MAX;
}

void MidiPlayer::SeekBeats(double beats)
{
    SynthGraph* synth = sequence_ ? sequence_->Synth() : nullptr;
    if (!synth)
        return;
    Prepare();
    frame_ = std::llround(sequence_->BeatsToSeconds(beats) * synth->Rate());
    // Must come before the replay below, or it would wipe the state that restores.
    synth->ResetInstrument();
    next_ = 0;
    // Replays programs, controllers, channel pressure and bends from the start, so the instruments
    // stand as if played up to here. Notes and key pressure are left out, otherwise all past notes
    // would sound at once. Events on frame_ itself stay for SendDue.
    for (; next_ < events_.size() && events_[next_].frame < frame_; next_++) {
        const Timed& t = events_[next_];
        const uint8_t kind = t.event.status & 0xF0;
        if (kind != 0x80 && kind != 0x90 && kind != 0xA0 && sequence_->Sounds(t.track))
            synth->SendMidi(t.event.status, t.event.data1, t.event.data2);
    }
}

double MidiPlayer::PositionBeats() const
{
    SynthGraph* synth = sequence_ ? sequence_->Synth() : nullptr;
    if (!synth)
        return 0;
    // Counts frames rendered while playing: at 44100 Hz and the default tempo, frame 44100 is 1
    // second, or 2 beats.
    return sequence_->SecondsToBeats(double(frame_) / synth->Rate());
}

} // namespace media
} // namespace platform
