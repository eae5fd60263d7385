#include "platform/media/midi_synth.h"

#include <fluidsynth.h>

#include <cstdio>
#include <cstring>
#include <mutex>

namespace platform {
namespace media {

namespace {

std::mutex gFontMutex;
std::string gSoundFont = kDefaultSoundFont;

void SilenceLibraryLog()
{
    static std::once_flag once;
    // The library would write its warnings to our standard error.
    std::call_once(once, [] {
        for (int level = FLUID_PANIC; level <= FLUID_DBG; level++)
            fluid_set_log_function(level, nullptr, nullptr);
    });
}

// A RIFF file of form "sfbk"; the loader reports anything else loudly.
bool IsSoundFont(const std::string& path)
{
    char head[12] = {};
    FILE* f = path.empty() ? nullptr : fopen(path.c_str(), "rb");
    if (!f)
        return false;
    const bool read = fread(head, 1, sizeof head, f) == sizeof head;
    fclose(f);
    return read && memcmp(head, "RIFF", 4) == 0 && memcmp(head + 8, "sfbk", 4) == 0;
}

} // namespace

void SetSoundFontPath(const std::string& path)
{
    std::lock_guard<std::mutex> lock(gFontMutex);
    gSoundFont = path;
}

std::string SoundFontPath()
{
    std::lock_guard<std::mutex> lock(gFontMutex);
    return gSoundFont;
}

struct SynthGraph::State
{
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;

    ~State()
    {
        if (synth)
            delete_fluid_synth(synth);
        if (settings)
            delete_fluid_settings(settings);
    }
};

std::unique_ptr<SynthGraph> SynthGraph::Create(int rate)
{
    SilenceLibraryLog();
    const std::string font = SoundFontPath();
    if (rate < 8000 || !IsSoundFont(font))
        return nullptr;
    std::unique_ptr<SynthGraph> g(new SynthGraph);
    g->s_.reset(new State);
    g->rate_ = rate;
    State& s = *g->s_;
    s.settings = new_fluid_settings();
    if (!s.settings)
        return nullptr;
    fluid_settings_setnum(s.settings, "synth.sample-rate", double(rate));
    // Rendering is pulled by one reader; no lock and no helper threads needed.
    fluid_settings_setint(s.settings, "synth.threadsafe-api", 0);
    fluid_settings_setint(s.settings, "synth.cpu-cores", 1);
    // Dry: the effect units keep a tail a reset does not clear, so a seek
    // back would not render what the first pass did.
    fluid_settings_setint(s.settings, "synth.reverb.active", 0);
    fluid_settings_setint(s.settings, "synth.chorus.active", 0);
    s.synth = new_fluid_synth(s.settings);
    if (!s.synth || fluid_synth_sfload(s.synth, font.c_str(), 1) == FLUID_FAILED)
        return nullptr;
    return g;
}

SynthGraph::~SynthGraph() = default;

void SynthGraph::SendMidi(uint8_t status, uint8_t data1, uint8_t data2)
{
    fluid_synth_t* synth = s_->synth;
    const int channel = status & 0x0F;
    switch (status & 0xF0) {
    case 0x80:
        fluid_synth_noteoff(synth, channel, data1 & 0x7F);
        break;
    case 0x90:
        if ((data2 & 0x7F) == 0)
            fluid_synth_noteoff(synth, channel, data1 & 0x7F);
        else
            fluid_synth_noteon(synth, channel, data1 & 0x7F, data2 & 0x7F);
        break;
    case 0xA0:
        fluid_synth_key_pressure(synth, channel, data1 & 0x7F, data2 & 0x7F);
        break;
    case 0xB0:
        fluid_synth_cc(synth, channel, data1 & 0x7F, data2 & 0x7F);
        break;
    case 0xC0:
        fluid_synth_program_change(synth, channel, data1 & 0x7F);
        break;
    case 0xD0:
        fluid_synth_channel_pressure(synth, channel, data1 & 0x7F);
        break;
    case 0xE0:
        fluid_synth_pitch_bend(synth, channel, (data1 & 0x7F) | (data2 & 0x7F) << 7);
        break;
    default:
        break;
    }
}

void SynthGraph::Reset()
{
    // A system reset alone lets sounding voices release (and one before it
    // is undone by it): they must stop at once.
    fluid_synth_system_reset(s_->synth);
    fluid_synth_all_sounds_off(s_->synth, -1);
}

void SynthGraph::Render(float* out, int frames)
{
    if (frames > 0)
        fluid_synth_write_float(s_->synth, frames, out, 0, 2, out, 1, 2);
}

} // namespace media
} // namespace platform
