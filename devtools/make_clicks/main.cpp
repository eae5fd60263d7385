// Writes the metronome's two click sounds, "beat.wav" and "accent.wav", and
// the five sounds of its settings' list into the folder given as the only
// argument. Run at build time, so the install's "sounds" folder holds clicks
// of our own making.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kClickMs = 30;

void Put(std::string& s, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        s.push_back(char((v >> (8 * i)) & 0xFF));
}

// A decaying sine burst as 16-bit PCM.
std::string Click(double hz, double level)
{
    const int frames = kRate * kClickMs / 1000;
    std::string data;
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / kRate;
        const double attack = std::min(1.0, i / 44.0); // 1 ms, so the start does not crack
        const double v = level * attack * std::exp(-t * 180.0) * std::sin(2 * std::numbers::pi * hz * t);
        Put(data, uint32_t(int16_t(std::lround(v * 32767.0))), 2);
    }
    std::string wav = "RIFF";
    Put(wav, uint32_t(36 + data.size()), 4);
    wav += "WAVEfmt ";
    Put(wav, 16, 4);
    Put(wav, 1, 2); // PCM
    Put(wav, 1, 2); // mono
    Put(wav, kRate, 4);
    Put(wav, kRate * 2, 4); // bytes per second
    Put(wav, 2, 2);         // block align
    Put(wav, 16, 2);        // bits
    wav += "data";
    Put(wav, uint32_t(data.size()), 4);
    return wav + data;
}

bool WriteFile(const std::string& path, const std::string& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_clicks FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    // The two clicks of the metronome, then the five sounds of its settings' list.
    const struct
    {
        const char* name;
        double hz, level;
    } sounds[] = {
        {"beat", 1600.0, 0.5},    {"accent", 2400.0, 0.8}, {"bassdrum", 70.0, 0.9},  {"claves", 2500.0, 0.6},
        {"cymbal", 6300.0, 0.4},  {"mojostick", 900.0, 0.6}, {"xylophone", 1320.0, 0.6},
    };
    for (const auto& sound : sounds) {
        if (!WriteFile(folder + "/" + sound.name + ".wav", Click(sound.hz, sound.level))) {
            std::fprintf(stderr, "make_clicks: cannot write into %s\n", folder.c_str());
            return 1;
        }
    }
    return 0;
}
