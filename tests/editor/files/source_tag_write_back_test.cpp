// The check before a tag goes into an opened file: files made by the
// formats' own tools are read whole, and tags that mutagen writes into them
// leave their sound bytes equal; a cut end, stray bytes between pages or
// frames, or a changed sound byte are caught.

#include "editor/files/source_tag_write_back.h"

#include "tests/installed_package.h"
#include "tests/run_tool.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <sstream>

#include <string>
#include <vector>

namespace {

// Debian's interpreter, the one python3-mutagen is installed for.
const char* const kPython = "/usr/bin/python3";

// A folder of the test's own under TMPDIR, removed with it.
class ScratchFolder
{
public:
    // path_ is set only when mkdtemp succeeds, so the destructor runs rm -rf on a folder made here
    // and does nothing after a failure.
    ScratchFolder()
    {
        const char* tmp = getenv("TMPDIR");
        // An unset and an empty TMPDIR both fall back to /tmp. The name must end in the six X,
        // which mkdtemp overwrites in the string's own buffer.
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/payload-XXXXXX";
        if (mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~ScratchFolder()
    {
        if (!path_.empty())
            RunTool({"rm", "-rf", path_});
    }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Reads in binary, so zero bytes and line ends come through unchanged. A file that can't be opened
// gives an empty string, not an error.
std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Payload(const std::string& bytes, const std::string& extension, LSoundPayload* out)
{
    return ReadSoundPayload(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), extension, out);
}

struct Format
{
    const char* extension;
    // The word OUT marks where the output path goes. A command without it takes the output as its
    // last argument.
    std::vector<std::string> encode; // wav, then the output's name are added
    const char* mutagen;             // the class that tags it
};

const Format kFormats[] = {
    {".wav", {"sox"}, "mutagen.wave.WAVE"},
    {".aiff", {"sox"}, "mutagen.aiff.AIFF"},
    {".flac", {"flac", "-s", "-f", "-o", "OUT"}, "mutagen.flac.FLAC"},
    {".ogg", {"oggenc", "-Q", "-o", "OUT"}, "mutagen.oggvorbis.OggVorbis"},
    {".opus", {"opusenc", "--quiet"}, "mutagen.oggopus.OggOpus"},
    {".mp3", {"lame", "--quiet"}, "mutagen.mp3.MP3"},
};

class SoundPayload : public ::testing::TestWithParam<Format>
{
protected:
    void SetUp() override
    {
        const struct
        {
            const char* tool;
            const char* package;
        } needs[] = {{"sox", "sox"},
                     {"flac", "flac"},
                     {"oggenc", "vorbis-tools"},
                     {"opusenc", "opus-tools"},
                     {"lame", "lame"}};
        // The shell's own lookup finds each tool without running it, so a missing encoder is
        // reported by its package name and not as a failed encode.
        for (const auto& need : needs)
            KLANGOR_NEED_PACKAGE(
                RunTool({"sh", "-c", std::string("command -v ") + need.tool + " >/dev/null"}), need.package);
        KLANGOR_NEED_PACKAGE(RunTool({kPython, "-c", "import mutagen"}), "python3-mutagen");
        wav_ = folder_.File("source.wav");
        // Three seconds of 16-bit stereo, swept from 300 to 3000 Hz so that the sound differs
        // along the file.
        ASSERT_TRUE(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav_, "synth", "3", "sine",
                             "300-3000", "gain", "-6"}));
        const Format& f = GetParam();
        path_ = folder_.File(std::string("tone") + f.extension);
        std::vector<std::string> argv;
        bool named = false;
        for (const std::string& word : f.encode) {
            argv.push_back(word == "OUT" ? path_ : word);
            named = named || word == "OUT";
        }
        // With OUT in the command, the source goes before the last two words: flac -s -f -o OUT
        // becomes flac -s -f source.wav -o tone.flac. This needs OUT to come last with its option
        // just before it. Without OUT both names are appended: sox source.wav tone.wav.
        argv.insert(named ? argv.end() - 2 : argv.end(), wav_);
        if (!named)
            argv.push_back(path_);
        ASSERT_TRUE(RunTool(argv));
    }
    std::string Read() const { return ReadWhole(path_); }

    ScratchFolder folder_;
    std::string wav_, path_;
};

TEST_P(SoundPayload, TagsWrittenByAnotherToolLeaveTheSoundBytesEqual)
{
    const Format& f = GetParam();
    LSoundPayload before, after;
    ASSERT_TRUE(Payload(Read(), f.extension, &before));
    // The last dot splits the class name: mutagen.wave.WAVE gives "import mutagen.wave as m" and
    // "m.WAVE(...)". Tags that accept an ID3 frame get TBPM; where that raises, the script sets a
    // BPM key instead.
    const std::string script =
        "import sys, " + std::string(f.mutagen).substr(0, std::string(f.mutagen).rfind('.')) +
        " as m\n"
        "f = " +
        std::string("m.") + std::string(f.mutagen).substr(std::string(f.mutagen).rfind('.') + 1) +
        "(sys.argv[1])\n"
        "if f.tags is None: f.add_tags()\n"
        "try:\n"
        "    from mutagen.id3 import TBPM\n"
        "    f.tags.add(TBPM(encoding=3, text=['120.00']))\n"
        "except Exception:\n"
        "    f.tags['BPM'] = ['120.00']\n"
        "f.save()\n";
    ASSERT_TRUE(RunTool({kPython, "-c", script, path_}));
    const std::string tagged = Read();
    // Without this the comparison below would also pass on an untouched file. Encoding 3 is UTF-8,
    // so the value can be found as plain text.
    ASSERT_NE(tagged.find("120.00"), std::string::npos) << "mutagen wrote no tag";
    ASSERT_TRUE(Payload(tagged, f.extension, &after));
    EXPECT_TRUE(after.pieces == before.pieces);
}

TEST_P(SoundPayload, ACutEndStrayBytesOrAChangedSoundByteAreCaught)
{
    const Format& f = GetParam();
    const std::string bytes = Read();
    LSoundPayload whole;
    ASSERT_TRUE(Payload(bytes, f.extension, &whole));
    LSoundPayload other;
    // The file must be longer than 1000 bytes: for 800 the subtraction would wrap and substr would
    // return the file uncut.
    EXPECT_FALSE(Payload(bytes.substr(0, bytes.size() - 1000), f.extension, &other)) << "cut";
    const size_t middle = bytes.size() / 2;
    EXPECT_FALSE(Payload(bytes.substr(0, middle) + std::string(2000, '\x5a') + bytes.substr(middle),
                         f.extension, &other))
        << "stray bytes";
    // A byte of sound changed: the file either no longer passes or no longer
    // has the same sound bytes.
    std::string changed = bytes;
    // Flipping the lowest bit changes the byte whatever its value was.
    changed[middle] = char(changed[middle] ^ 0x01);
    // The pieces are compared only if the changed file still passes, so what earlier refused calls
    // left in other is not looked at.
    EXPECT_FALSE(Payload(changed, f.extension, &other) && other.pieces == whole.pieces) << "changed";
}

INSTANTIATE_TEST_SUITE_P(Formats, SoundPayload, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<Format>& info) {
                             // Skips the dot, since a gtest parameter name can't contain one:
                             // ".wav" becomes "wav".
                             return std::string(info.param.extension + 1);
                         });

TEST(SoundPayloadUnknown, AFormatWithoutACheckIsNeverTakenAsWhole)
{
    // Zero bytes carry no header, so .wav is refused for its content although its extension is
    // among the formats above.
    const std::string bytes(4096, '\0');
    LSoundPayload payload;
    EXPECT_FALSE(Payload(bytes, ".m4a", &payload));
    EXPECT_FALSE(Payload(bytes, ".wav", &payload));
    EXPECT_FALSE(Payload("", ".flac", &payload));
}

} // namespace
