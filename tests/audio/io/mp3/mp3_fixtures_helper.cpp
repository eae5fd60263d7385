/*
 * Runs sox, lame and ffprobe to make MP3 files on demand and to read facts about them back. A
 * fixture is looked up by name, encoded when first asked for and then remembered in gMade, so
 * later requests return the same path. Its files live under one temporary folder, which Folder()
 * creates and a static object deletes at exit. gLock guards both the folder name and the map, so
 * Folder() must be called with it held.
 */
#include "audio/io/mp3/mp3_fixtures_helper.h"

#include "audio/io/reference_tools_helper.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>

namespace {

std::mutex gLock;
std::string gFolder;
std::map<std::string, std::string> gMade;

std::string Folder()
{
    if (gFolder.empty()) {
        char tmpl[] = "/tmp/klangor_mp3_fixtures_XXXXXX";
        if (mkdtemp(tmpl))
            gFolder = tmpl;
        // Removed when the test process ends.
        static struct Cleanup
        {
            // Constructed after the global gFolder, so it is destroyed first and can still read
            // the name. The check keeps rm from getting an empty path when mkdtemp failed.
            ~Cleanup()
            {
                if (!gFolder.empty())
                    RunReferenceTool({"rm", "-rf", gFolder});
            }
        } cleanup;
    }
    return gFolder;
}

int64_t Field(const std::string& text, const std::string& key, size_t from = 0)
{
    // In the text sample_rate=44100 the number starts 12 characters in, past the key and the
    // equals sign, and strtoll stops at the line end. A missing key gives -1.
    size_t at = text.find(key + "=", from);
    if (at == std::string::npos)
        return -1;
    return strtoll(text.c_str() + at + key.size() + 1, nullptr, 10);
}

} // namespace

const std::vector<Mp3Fixture>& Mp3Fixtures()
{
    static const std::vector<Mp3Fixture> fixtures = {
        {"cbr128", {"-b", "128"}, 44100, 2},
        {"cbr128_notag", {"-b", "128", "-t"}, 44100, 2},
        {"vbr_v2", {"-V2"}, 44100, 2},
        {"vbr_v2_crc", {"-V2", "-p"}, 44100, 2},
        {"vbr_v2_notag", {"-V2", "-t"}, 44100, 2},
        {"mpeg2_22050_mono", {"-b", "64", "-m", "m"}, 22050, 1},
        {"mono_96", {"-b", "96", "-m", "m"}, 44100, 1},
        {"stereo_48k", {"-b", "160", "-m", "s"}, 48000, 2},
        {"mpeg25_8000_mono", {"-b", "16", "-m", "m"}, 8000, 1},
        {"mpeg25_11025_joint", {"-b", "32", "-m", "j"}, 11025, 2},
        {"mpeg2_22050_stereo", {"-b", "64", "-m", "s"}, 22050, 2},
        {"tagged_v1_v2", {"-b", "128", "--tt", "Title", "--ta", "Artist", "--add-id3v2"}, 44100, 2},
    };
    return fixtures;
}

std::string Mp3FixturePath(const std::string& name)
{
    // Held while sox and lame run, so a second thread asking for the same fixture waits and then
    // finds it in the map.
    std::lock_guard<std::mutex> guard(gLock);
    auto found = gMade.find(name);
    if (found != gMade.end())
        return found->second;
    for (const Mp3Fixture& f : Mp3Fixtures()) {
        if (name != f.name)
            continue;
        const std::string folder = Folder();
        const std::string wav = folder + "/" + name + ".wav", mp3 = folder + "/" + name + ".mp3";
        std::vector<std::string> lame = {"lame", "--quiet"};
        lame.insert(lame.end(), f.lameArgs.begin(), f.lameArgs.end());
        lame.push_back(wav);
        lame.push_back(mp3);
        if (!RunReferenceTool({"sox", "-V1", "-n", "-r", std::to_string(f.rate), "-c", std::to_string(f.channels),
                               "-b", "16", wav, "synth", "3", "sine", "440", "sine", "660"}) ||
            !RunReferenceTool(lame))
            return "";
        unlink(wav.c_str());
        // Reached only after both tools succeeded; a failure is not remembered, so the next call
        // tries again.
        gMade[name] = mp3;
        return mp3;
    }
    return "";
}

std::string Mp3ScratchFolder()
{
    std::string path;
    {
        std::lock_guard<std::mutex> guard(gLock);
        path = Folder() + "/scratchXXXXXX";
    }
    // mkdtemp replaces the X's in place, so it needs a writable copy that ends in a zero byte.
    std::vector<char> buffer(path.begin(), path.end());
    buffer.push_back(0);
    return mkdtemp(buffer.data()) ? std::string(buffer.data()) : std::string();
}

FfprobeFacts ProbeMp3(const std::string& path)
{
    FfprobeFacts facts;
    std::string text;
    if (!RunReferenceTool({"ffprobe", "-v", "error", "-count_packets", "-select_streams", "a:0", "-show_entries",
                           "stream=nb_read_packets,sample_rate,channels", "-of", "default=nw=1", path},
                          &text))
        return facts;
    facts.packets = Field(text, "nb_read_packets");
    facts.rate = int32_t(Field(text, "sample_rate"));
    facts.channels = int32_t(Field(text, "channels"));
    std::string packets;
    if (RunReferenceTool({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_packets", "-show_entries",
                          "packet=pts:packet_side_data=skip_samples,discard_padding", "-of", "default=nw=1", path},
                         &packets)) {
        facts.skipSamples = Field(packets, "skip_samples");
        // Side data at the start of the stream can print this field too, so the end trim is taken
        // from the last one, while skip_samples is taken from the first.
        const size_t last = packets.rfind("discard_padding=");
        facts.discardPadding = last == std::string::npos ? -1 : Field(packets, "discard_padding", last);
    }
    return facts;
}

std::vector<uint8_t> ReadMp3Bytes(const std::string& path)
{
    // A file that cannot be opened gives an empty vector.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteMp3Bytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
