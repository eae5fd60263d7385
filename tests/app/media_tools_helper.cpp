/*
 * Runs command line tools through the shell and turns what they print into text or samples, or has
 * them write test files. All of it goes through RunMediaTool, which quotes the arguments, gathers
 * standard output and reports just success or failure, so a missing tool looks like a failing one.
 * The decoders copy the raw little-endian output straight into samples, which relies on a
 * little-endian host.
 */
#include "app/media_tools_helper.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>

namespace {

// Single quotes keep the shell from reading anything inside them. A quote in the text closes the
// string, adds an escaped quote and opens it again: it's becomes 'it'\''s'. An empty argument
// survives as ''.
std::string Quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

} // namespace

bool RunMediaTool(const std::vector<std::string>& argv, std::string* out)
{
    std::string command;
    for (const std::string& a : argv)
        command += Quote(a) + " ";
    command += "2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return false;
    char buffer[65536];
    size_t n;
    // The pipe is read to its end even without out, so a tool that prints a lot neither blocks nor
    // dies on a closed pipe.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        if (out)
            out->append(buffer, n);
    int status = pclose(pipe);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string ProbeAudioStream(const std::string& path, const std::string& entries)
{
    std::string out;
    // The result is not checked: a failed probe gives whatever was printed, usually an empty
    // string.
    RunMediaTool({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries", "stream=" + entries,
                  "-of", "csv=p=0", path},
                 &out);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

std::vector<float> DecodeToFloats(const std::string& path, int rate)
{
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0:a:0"};
    if (rate > 0)
        argv.insert(argv.end(), {"-ar", std::to_string(rate)});
    argv.insert(argv.end(), {"-f", "f32le", "-"});
    std::string raw;
    if (!RunMediaTool(argv, &raw))
        return {};
    // The division drops an incomplete last sample: 10 bytes give 2 floats.
    std::vector<float> v(raw.size() / sizeof(float));
    std::memcpy(v.data(), raw.data(), v.size() * sizeof(float));
    return v;
}

std::vector<int16_t> SoxSamples16(const std::string& path)
{
    std::string raw;
    if (!RunMediaTool({"sox", path, "-t", "raw", "-e", "signed-integer", "-b", "16", "-L", "-"}, &raw))
        return {};
    std::vector<int16_t> samples(raw.size() / 2);
    std::memcpy(samples.data(), raw.data(), samples.size() * 2);
    return samples;
}

MediaTestFolder::MediaTestFolder()
{
    char pattern[] = "/tmp/klangor-media-XXXXXX";
    // mkdtemp writes the final name into pattern, so that must be a writable array.
    if (const char* made = mkdtemp(pattern)) {
        path_ = made;
        made_ = true;
        return;
    }
    // The test fails here, for this reason, not later in a folder it shares.
    ADD_FAILURE() << "no test folder: mkdtemp in /tmp: " << std::strerror(errno);
    path_ = kUnmade;
}

MediaTestFolder::~MediaTestFolder()
{
    // Only a folder made here is removed; kUnmade never reaches rm.
    if (made_)
        RunMediaTool({"rm", "-rf", path_});
}

bool MakeClickTrack(const std::string& folder, const std::string& wav, int seconds)
{
    const std::string kick = folder + "/kick.wav", hat = folder + "/hat.wav", beat = folder + "/beat.wav",
                      beats = folder + "/beats.wav", floor = folder + "/floor.wav", bed = folder + "/bed.wav";
    // One beat lasts 0.5 s, the hat padded to match: 0.25 + 0.03 + 0.22. repeat counts the extra
    // plays, so 10 seconds need 19 for 20 beats. The first failing step ends the chain.
    return RunMediaTool({"sox", "-n",   "-r", "44100", "-c", "1", "-b",  "16",   kick,   "synth",
                         "0.5", "sine", "60", "fade",  "t",  "0", "0.5", "0.45", "gain", "-2"}) &&
           RunMediaTool({"sox",  "-n",    "-r",    "44100", "-c",         "1",    "-b",
                         "16",   hat,     "synth", "0.03",  "whitenoise", "fade", "0",
                         "0.03", "0.028", "gain",  "-10",   "pad",        "0.25", "0.22"}) &&
           RunMediaTool({"sox", "-m", kick, hat, beat}) &&
           RunMediaTool({"sox", beat, beats, "repeat", std::to_string(seconds * 2 - 1)}) &&
           RunMediaTool({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", floor, "synth",
                         std::to_string(seconds), "whitenoise", "gain", "-40"}) &&
           RunMediaTool({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", bed, "synth",
                         std::to_string(seconds), "sine", "220", "sine", "330", "gain", "-12"}) &&
           RunMediaTool({"sox", "-m", beats, bed, floor, "-c", "2", wav});
}
