#pragma once

// Disc images for the drive tests: a cue sheet over one bin file whose audio
// tracks are sox tones (16-bit little-endian stereo at 44.1 kHz) and whose
// data tracks are zero-filled 2352-byte sectors.

#include "tests/run_tool.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace cdimage {

// A temporary folder for the images, removed with everything in it.
class Folder
{
public:
    Folder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "klangor-cd-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~Folder()
    {
        std::error_code ec;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ec);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    void Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(File(name), std::ios::binary) << bytes;
    }

private:
    std::string path_;
};

struct Track
{
    uint32_t sectors;
    bool audio = true;
    int frequency = 440; // audio tracks only
};

struct Image
{
    std::string cue;
    std::string bin;
    std::vector<uint32_t> starts; // logical blocks
    uint32_t leadOut = 0;
    std::vector<std::string> samples; // raw bytes per track (empty for data)
};

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string Msf(uint32_t lba)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", lba / 4500, lba / 75 % 60, lba % 75);
    return text;
}

// Writes name.cue and name.bin into folder; false when sox fails.
inline bool Make(const std::string& folder, const std::string& name, const std::vector<Track>& tracks, Image* out)
{
    *out = Image();
    out->cue = folder + "/" + name + ".cue";
    out->bin = folder + "/" + name + ".bin";
    std::string bin, cue = "FILE \"" + name + ".bin\" BINARY\n";
    uint32_t lba = 0;
    for (size_t i = 0; i < tracks.size(); ++i) {
        const Track& t = tracks[i];
        std::string bytes;
        if (t.audio) {
            std::string raw = folder + "/" + name + "_" + std::to_string(i + 1) + ".raw";
            if (!RunTool({"sox", "-r", "44100", "-c", "2", "-n", "-r", "44100", "-c", "2", "-b", "16", "-e", "signed", "-L", "-t", "raw", raw,
                          "synth", std::to_string(t.sectors * 588) + "s", "sine", std::to_string(t.frequency),
                          "sine", std::to_string(t.frequency * 3 / 2), "gain", "-6"}))
                return false;
            bytes = ReadBytes(raw);
            if (bytes.size() != size_t(t.sectors) * 2352)
                return false;
        } else {
            bytes.assign(size_t(t.sectors) * 2352, '\0');
        }
        char line[80];
        std::snprintf(line, sizeof line, "  TRACK %02zu %s\n    INDEX 01 %s\n", i + 1,
                      t.audio ? "AUDIO" : "MODE1/2352", Msf(lba).c_str());
        cue += line;
        out->starts.push_back(lba);
        out->samples.push_back(t.audio ? bytes : std::string());
        bin += bytes;
        lba += t.sectors;
    }
    out->leadOut = lba;
    std::ofstream(out->bin, std::ios::binary) << bin;
    std::ofstream(out->cue) << cue;
    return true;
}

// One track of a sparse image: a tone over its first sectors from start
// (none for data); the file holds a hole up to the next track.
struct PlacedTrack
{
    uint32_t start;
    uint32_t sectors;
    bool audio = true;
    int frequency = 440;
};

// Writes name.cue and a sparse name.bin of leadOut sectors: discs with long
// tracks without writing them whole.
inline bool MakeSparse(const std::string& folder, const std::string& name, const std::vector<PlacedTrack>& tracks,
                       uint32_t leadOut, Image* out)
{
    *out = Image();
    out->cue = folder + "/" + name + ".cue";
    out->bin = folder + "/" + name + ".bin";
    std::string cue = "FILE \"" + name + ".bin\" BINARY\n";
    {
        std::ofstream bin(out->bin, std::ios::binary);
        for (size_t i = 0; i < tracks.size(); ++i) {
            const PlacedTrack& t = tracks[i];
            std::string bytes;
            if (t.audio) {
                const std::string raw = folder + "/" + name + "_" + std::to_string(i + 1) + ".raw";
                if (!RunTool({"sox", "-r", "44100", "-c", "2", "-n", "-r", "44100", "-c", "2", "-b", "16", "-e",
                              "signed", "-L", "-t", "raw", raw, "synth", std::to_string(t.sectors * 588) + "s",
                              "sine", std::to_string(t.frequency), "gain", "-6"}))
                    return false;
                bytes = ReadBytes(raw);
                std::filesystem::remove(raw);
                if (bytes.size() != size_t(t.sectors) * 2352)
                    return false;
                bin.seekp(std::streamoff(t.start) * 2352);
                bin.write(bytes.data(), std::streamsize(bytes.size()));
            }
            char line[80];
            std::snprintf(line, sizeof line, "  TRACK %02zu %s\n    INDEX 01 %s\n", i + 1,
                          t.audio ? "AUDIO" : "MODE1/2352", Msf(t.start).c_str());
            cue += line;
            out->starts.push_back(t.start);
            out->samples.push_back(bytes);
        }
    }
    std::error_code ec;
    std::filesystem::resize_file(out->bin, uintmax_t(leadOut) * 2352, ec);
    out->leadOut = leadOut;
    std::ofstream(out->cue) << cue;
    return !ec;
}

} // namespace cdimage
