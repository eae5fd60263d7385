// A save keeps what the user had. The real program under X, a new user's
// settings for every row, saves sources that Debian's tools made
// (`klangor IN -saveas OUT -exit`, and `-batch` keeping the format or
// converting); only Debian's tools read the results back. Every expected
// value comes from how the source was made, never from our own reader.

#include "tests/app/klangor_binary_helper.h"
#include "tests/app/media_tools_helper.h"
#include "tests/app/startup/save_format_table_helper.h"

#include "core/settings/settings_store.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// POSIX leaves this declaration to the program. Spawn passes it to posix_spawn, and that is how
// the folders chosen for a row reach the started program.
extern char** environ;

namespace {

// The tool's exit status is dropped and whatever it printed is returned, so a tool that fails
// shows only through the text that a check compares.
std::string Output(std::vector<std::string> argv)
{
    std::string out;
    RunMediaTool(argv, &out);
    return out;
}

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string.
std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The stream is a temporary, closed when the statement ends, so the bytes are in the file before a
// tool that runs next opens it. Earlier contents are replaced.
void Spit(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The four bytes of v, lowest first: 48000 is 0xBB80 and gives 80 BB 00 00. The braces build the
// string from characters, so zero bytes are kept, where a C string would end at the first one.
std::string Le32(uint32_t v)
{
    return std::string{char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF), char(v >> 24)};
}

// A check reads the output with one of Debian's tools; "" when it holds.
using Check = std::function<std::string(const std::string& output)>;

// A RIFF INFO list as a tagging program writes it, appended to sox's WAV,
// with the RIFF size made whole again.
void AddInfoList(const std::string& path, const std::vector<std::pair<std::string, std::string>>& items)
{
    // The four letters are part of the list's contents and count in its size.
    std::string list = "INFO";
    for (const auto& [id, text] : items) {
        // An item's size counts the closing zero but not the pad byte. "1999" gives a body of 5
        // bytes, size 5 and one pad byte; "Wav Title" gives 10 bytes and needs no pad.
        std::string body = text + '\0';
        list += id + Le32(uint32_t(body.size())) + body;
        if (body.size() % 2)
            list += '\0';
    }
    std::string file = Slurp(path);
    // A RIFF chunk begins at an even offset, so a file of odd length is padded before the new
    // chunk is appended.
    if (file.size() % 2)
        file += '\0';
    file += "LIST" + Le32(uint32_t(list.size())) + list;
    // The RIFF size at offset 4 counts what follows the first eight bytes. With the old value a
    // reader could stop before the appended list.
    file.replace(4, 4, Le32(uint32_t(file.size() - 8)));
    Spit(path, file);
}

// UTF-16 with the low byte first: the mark FF FE, two bytes per character and a two-byte zero at
// the end. "Intro" takes 2 + 10 + 2 = 14 bytes. The high byte is set to zero, so the text must be
// ASCII.
std::string Utf16Marked(const std::string& ascii)
{
    std::string out = "\xFF\xFE";
    for (char c : ascii)
        out += std::string{c, '\0'};
    return out + std::string(2, '\0');
}

// One bookmark as the program writes it into a WAV: a cue point (the first
// four bytes of its name, frames) and an "OCUE" entry of an ID3v2.3 tag in
// an "id3 " chunk (the whole name, milliseconds).
void AddBookmark(const std::string& path, const std::string& name, uint32_t frames, uint32_t ms)
{
    // A count of one, then a point of 24 bytes: its identifier, a position, the chunk name "data",
    // two zero offsets and the sample offset that CuePoints reads back. That makes 28 bytes in
    // all. "Intro" is cut to "Intr", and a name under four bytes is filled up with zeros.
    std::string cue = Le32(1) + (name + std::string(4, '\0')).substr(0, 4) + Le32(frames) + "data" + Le32(0) +
                      Le32(0) + Le32(frames);
    // The leading byte 1 says that the text is UTF-16 with a byte order mark. For "Intro" at 1000
    // ms the body is 1 + 14 + 12 = 27 bytes.
    const std::string body = "\1" + Utf16Marked(name) + Utf16Marked(std::to_string(ms));
    // An ID3v2.3 frame has its size as a plain big-endian number, without the ten header bytes,
    // followed by two flag bytes. The example's frame is 10 + 27 = 37 bytes long.
    std::string frame = "OCUE" + std::string{char(body.size() >> 24), char(body.size() >> 16 & 0xFF),
                                             char(body.size() >> 8 & 0xFF), char(body.size() & 0xFF)} +
                        std::string(2, '\0') + body;
    const uint32_t n = uint32_t(frame.size());
    // The tag's own size uses seven bits per byte and leaves out the ten-byte tag header: 37 is
    // stored as 0, 0, 0, 37, and 300 would be 0, 0, 2, 44. The length 6 is given because the text
    // holds zero bytes that would otherwise end it.
    std::string tag = std::string("ID3\3\0\0", 6) +
                      std::string{char(n >> 21 & 0x7F), char(n >> 14 & 0x7F), char(n >> 7 & 0x7F), char(n & 0x7F)} +
                      frame;
    // The example's tag is 47 bytes and gets one pad byte here, so the chunk's size below is 48
    // while the size inside the tag stays 37.
    if (tag.size() % 2)
        tag += '\0';
    std::string file = Slurp(path);
    if (file.size() % 2)
        file += '\0';
    // The cue contents are 28 bytes, an even number, so the "id3 " chunk can follow without a pad.
    file += "cue " + Le32(uint32_t(cue.size())) + cue + "id3 " + Le32(uint32_t(tag.size())) + tag;
    file.replace(4, 4, Le32(uint32_t(file.size() - 8)));
    Spit(path, file);
}

// The sample offsets of the cue points of a WAV, by a walk of its chunks.
std::vector<uint32_t> CuePoints(const std::string& path)
{
    const std::string f = Slurp(path);
    // Each byte goes through uint8_t first. As a plain char, which may be signed, a byte of 0x80
    // or more would spread its sign into the higher bits.
    auto le32 = [&](size_t at) {
        return uint32_t(uint8_t(f[at])) | uint32_t(uint8_t(f[at + 1])) << 8 | uint32_t(uint8_t(f[at + 2])) << 16 |
               uint32_t(uint8_t(f[at + 3])) << 24;
    };
    std::vector<uint32_t> points;
    // The walk starts after "RIFF", the size and "WAVE", twelve bytes, and goes on while a full
    // eight-byte chunk header is left.
    for (size_t at = 12; at + 8 <= f.size();) {
        const uint32_t size = le32(at + 4);
        // The count stands at the start of the contents and the points follow, 24 bytes each, with
        // the sample offset in their last four bytes. A count larger than the file can hold ends
        // at the last whole point.
        if (f.compare(at, 4, "cue ") == 0)
            for (uint32_t i = 0; i < le32(at + 8) && at + 12 + 24 * (i + 1) <= f.size(); ++i)
                points.push_back(le32(at + 12 + 24 * i + 20));
        // A chunk of odd size is followed by a pad byte that its size does not count. Without
        // adding it the walk would land one byte early and miss the chunks after it.
        at += 8 + size + (size & 1);
    }
    return points;
}

// The positions of the markers of an AIFF's "MARK" chunk, by a walk of
// its chunks.
std::vector<uint32_t> AiffMarks(const std::string& path)
{
    const std::string f = Slurp(path);
    // Reads n bytes with the highest first, as AIFF stores its numbers, and stops at the end of
    // the file instead of reading past it.
    auto be = [&](size_t at, int n) {
        uint32_t v = 0;
        for (int i = 0; i < n && at + size_t(i) < f.size(); ++i)
            v = v << 8 | uint8_t(f[at + size_t(i)]);
        return v;
    };
    std::vector<uint32_t> marks;
    for (size_t at = 12; at + 8 <= f.size();) {
        const uint32_t size = be(at + 4, 4);
        if (f.compare(at, 4, "MARK") == 0) {
            // The marker count takes two bytes after the chunk header, so the first marker starts
            // ten bytes in. A marker is a two-byte identifier, a four-byte position and a name.
            size_t m = at + 10;
            for (uint32_t i = 0; i < be(at + 8, 2) && m + 7 <= f.size(); ++i) {
                marks.push_back(be(m + 2, 4));
                const size_t name = uint8_t(f[m + 6]);
                // The length byte and the name together are rounded up to an even number: a name
                // of 5 takes 6 bytes and a name of 6 takes 8. A marker named "Intro" is therefore
                // 12 bytes long.
                m += 6 + ((name + 1 + 1) & ~size_t(1)); // a padded Pascal string
            }
        }
        at += 8 + size + (size & 1);
    }
    return marks;
}

// The list must match in number and order, so a marker written twice fails as well as a missing
// one. The wanted values are captured by copy because the check runs long after this call has
// returned, once the programs have ended.
Check Marks(std::vector<uint32_t> want)
{
    return [=](const std::string& out) {
        const std::vector<uint32_t> got = AiffMarks(out);
        // Both returns of the lambda must have the same type for it to be deduced, hence
        // std::string() and not "".
        if (got == want)
            return std::string();
        std::string text = "markers";
        for (uint32_t p : got)
            text += " " + std::to_string(p);
        return text;
    };
}

// The WAV counterpart of Marks, over the cue points. The failure text lists what was found; the
// wanted positions stand in the row.
Check Cues(std::vector<uint32_t> want)
{
    return [=](const std::string& out) {
        const std::vector<uint32_t> got = CuePoints(out);
        if (got == want)
            return std::string();
        std::string text = "cue points";
        for (uint32_t p : got)
            text += " " + std::to_string(p);
        return text;
    };
}

// Channel k (from 1) is a sine at 250 x k Hz.
bool MakeTones(const std::string& path, int channels, MediaTestFolder& scratch)
{
    // sox -M lays its inputs side by side as channels in the order they are named, so the file for
    // tone k becomes channel k. With six channels the tones run from 250 to 1500 Hz.
    std::vector<std::string> merge = {"sox", "-M"};
    for (int k = 1; k <= channels; ++k) {
        const std::string one = scratch.File("tone" + std::to_string(k) + ".wav");
        // The intermediate names depend on k alone, so a second call with the same folder writes
        // its tones over those of the first.
        if (!RunMediaTool({"sox", "-n", "-r", "48000", "-b", "16", "-c", "1", one, "synth", "1", "sine",
                           std::to_string(250 * k), "gain", "-12"}))
            return false;
        merge.push_back(one);
    }
    merge.push_back(path);
    return RunMediaTool(merge);
}

// For each channel of a decode (interleaved floats at 48 kHz), the k whose
// 250 x k Hz tone is strongest in it.
std::vector<int> StrongestTones(const std::vector<float>& pcm, int channels)
{
    // Samples are interleaved, so channel c of frame i is at i x channels + c. A last frame that
    // is not complete is left out by the division.
    const size_t frames = pcm.size() / size_t(channels);
    std::vector<int> out;
    for (int c = 0; c < channels; ++c) {
        int best = 0;
        // Starting below zero lets the first tone win even in a silent channel. A later tone must
        // be strictly stronger, so a tie keeps the lower k.
        double bestPower = -1;
        for (int k = 1; k <= channels; ++k) {
            double re = 0, im = 0;
            // Frames 4800 to 14399 are 0.2 s, in which a 250 Hz tone makes exactly 50 turns and
            // its multiples whole numbers of turns too, so the tones do not leak into each other.
            // The first 0.1 s is left out, away from the start of the sound.
            for (size_t i = 4800; i < 14400 && i < frames; ++i) {
                const double v = pcm[i * size_t(channels) + size_t(c)];
                // The sum of the squares of both parts does not depend on the phase, so a delay
                // added by a codec does not change which tone wins.
                re += v * std::cos(2 * M_PI * 250 * k * double(i) / 48000);
                im += v * std::sin(2 * M_PI * 250 * k * double(i) / 48000);
            }
            if (re * re + im * im > bestPower) {
                bestPower = re * re + im * im;
                best = k;
            }
        }
        out.push_back(best);
    }
    return out;
}

// A headerless file as floats, by ffmpeg told its layout.
std::vector<float> DecodeHeaderless(const std::string& path, const std::string& format, int rate, int channels)
{
    std::string raw;
    // The options before -i describe the input, which has no header to say it. The later -ar is
    // for the output, which must be at the 48 kHz that StrongestTones reckons with.
    if (!RunMediaTool({"ffmpeg", "-nostdin", "-v", "error", "-f", format, "-ar", std::to_string(rate), "-ac",
                       std::to_string(channels), "-i", path, "-ar", "48000", "-f", "f32le", "-"},
                      &raw))
        return {};
    // A trailing piece shorter than a float is dropped. The bytes are copied, as the string's
    // buffer may not be read as floats in place.
    std::vector<float> v(raw.size() / sizeof(float));
    std::memcpy(v.data(), raw.data(), v.size() * sizeof(float));
    return v;
}

// Takes off line ends at the back only; spaces and line breaks inside the text stay, so a value is
// compared as it was printed.
std::string Trim(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return s;
}

// The option is captured as a pointer, so it must be a literal or otherwise outlive the check; the
// wanted text is copied. The comparison is of text: "24" for -b, "Floating Point PCM" for -e.
Check Soxi(const char* option, const std::string& want)
{
    return [=](const std::string& out) {
        const std::string got = Trim(Output({"soxi", option, out}));
        return got == want ? "" : std::string("soxi ") + option + ": " + got + ", want " + want;
    };
}

// The entry may name several fields; their values come back joined by commas and are compared as
// one text, such as "alac,24" for the codec and the depth.
Check Stream(const char* entry, const std::string& want)
{
    return [=](const std::string& out) {
        const std::string got = ProbeAudioStream(out, entry);
        return got == want ? "" : std::string("ffprobe ") + entry + ": " + got + ", want " + want;
    };
}

using Decode = std::function<std::vector<float>(const std::string& path)>;

// Every tone in its own channel of the decode (ffmpeg's unless given);
// `skip` names a channel whose format codes it band-limited (Vorbis's
// low-frequency channel), with the reason in the row.
Check Tones(int channels, int skip = 0, Decode decode = nullptr)
{
    return [=](const std::string& out) {
        // The decoder must deliver 48 kHz, since StrongestTones has that rate built in; the
        // default asks DecodeToFloats for it, whatever the rate of the file.
        const std::vector<float> pcm = decode ? decode(out) : DecodeToFloats(out, 48000);
        // StrongestTones looks at frames up to 14400, so a decode shorter than that in every
        // channel is reported as such and not judged by a partial window.
        if (pcm.size() < size_t(14400 * channels))
            return std::string("decoded ") + std::to_string(pcm.size()) + " samples";
        std::vector<int> got = StrongestTones(pcm, channels);
        std::string text;
        // Channels count from 0 here and tones from 1, so channel c must hold tone c + 1. Two
        // swapped channels give two entries in the text. A skip of 0 matches no channel, so
        // nothing is left out by default.
        for (int c = 0; c < channels; ++c)
            if (c + 1 != skip && got[size_t(c)] != c + 1)
                text += " channel " + std::to_string(c + 1) + " holds tone " + std::to_string(got[size_t(c)]);
        return text;
    };
}

// A line of a tool's listing present (or absent).
Check Listed(std::vector<std::string> tool, const std::string& line, bool present = true)
{
    return [=](const std::string& out) {
        std::vector<std::string> argv = tool;
        argv.push_back(out);
        // The line breaks around the listing let the first and last lines match like the others,
        // and the search below takes whole lines: "TITLE=Wav" is not found in "TITLE=Wav Title".
        const std::string listing = "\n" + Output(argv) + "\n";
        const bool found = listing.find("\n" + line + "\n") != std::string::npos;
        // One comparison serves both uses: a line that is wanted and missing fails, and so does
        // one that is unwanted and present.
        return found == present ? "" : (present ? "missing \"" : "unwanted \"") + line + "\" in" + listing;
    };
}

// No line of the listing starts with prefix.
Check NoLine(std::vector<std::string> tool, const std::string& prefix)
{
    return [=](const std::string& out) {
        std::vector<std::string> argv = tool;
        argv.push_back(out);
        // The line break in front makes the prefix count at the start of a line only, so "LENGTH="
        // inside a longer key does not fail the check.
        const std::string listing = "\n" + Output(argv);
        return listing.find("\n" + prefix) == std::string::npos ? "" : "unwanted \"" + prefix + "\" in" + listing;
    };
}

std::string Base64Decode(const std::string& text)
{
    // The characters stand in the order of their values, so the place of a character in this
    // string is its six-bit value.
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    uint32_t bits = 0;
    int have = 0;
    for (char c : text) {
        const size_t v = alphabet.find(c);
        // Characters outside the alphabet, such as the closing "=" or a line break, add no bits.
        if (v == std::string::npos)
            continue;
        bits = bits << 6 | uint32_t(v);
        have += 6;
        // A byte is taken as soon as eight bits are there, and up to six wait for the next
        // character. "TWFu" gives "M" after its second character with 4 bits left, "a" after the
        // third with 2 left and "n" after the fourth with none. Older bits fall off the top of the
        // 32-bit value.
        if (have >= 8) {
            have -= 8;
            out += char(bits >> have & 0xFF);
        }
    }
    return out;
}

// The picture of the first METADATA_BLOCK_PICTURE comment (a FLAC PICTURE
// body in base64) is byte for byte the file's.
Check PictureComment(std::vector<std::string> tool, std::string picture)
{
    return [=](const std::string& out) {
        std::vector<std::string> argv = tool;
        argv.push_back(out);
        const std::string listing = Output(argv);
        const std::string key = "METADATA_BLOCK_PICTURE=";
        const size_t at = listing.find(key);
        if (at == std::string::npos)
            return std::string("no picture comment");
        // The value ends at the line break, so it must have been listed on one line.
        const std::string b = Base64Decode(listing.substr(at + key.size(), listing.find('\n', at) - at - key.size()));
        // The numbers of a PICTURE body have the highest byte first. A read past the end gives 0.
        auto be32 = [&](size_t i) {
            return i + 4 <= b.size() ? uint32_t(uint8_t(b[i])) << 24 | uint32_t(uint8_t(b[i + 1])) << 16 |
                                           uint32_t(uint8_t(b[i + 2])) << 8 | uint32_t(uint8_t(b[i + 3]))
                                     : 0u;
        };
        // The four bytes of the picture type are stepped over first. With "image/jpeg" and "Front"
        // the next two steps go from 4 to 18 and from 18 to 43; there stands the data's length,
        // and the data begins at 47.
        size_t i = 4;
        i += 4 + be32(i);      // MIME type
        i += 4 + be32(i) + 16; // description, then width, height, depth, colours
        const uint32_t n = be32(i);
        // The length is compared as well as the bytes, so a picture that is only the beginning of
        // the given one does not pass.
        return b.compare(i + 4, n, picture) == 0 && n == picture.size() ? std::string() : "picture differs";
    };
}

// Nothing of the user's own: no bytes of the run's home folder, none of our
// bookkeeping keys.
Check NothingPrivate(std::string home)
{
    // The search goes over the raw bytes of the output, so it finds text in whatever tag or chunk
    // holds it, provided that it is stored as plain single bytes. The home given is the folder
    // above all the rows' user folders, so the path of another row is found too.
    return [=](const std::string& out) {
        const std::string bytes = Slurp(out);
        std::string text;
        if (bytes.find(home) != std::string::npos)
            text += " holds the home folder";
        for (const char* key : {"image_count", "image_data", "image_desc", "image_type", "marker_", "IMAGE=",
                                "M4A/", "ID3/", "WinExp/", "comment_count"})
            if (bytes.find(key) != std::string::npos)
                text += std::string(" holds ") + key;
        return text;
    };
}

const std::vector<std::string> kOggTags = {"vorbiscomment", "-l"};
// opusinfo and ogginfo print each comment after a tab, so the lines looked for in their listings
// start with "\t"; those of vorbiscomment do not.
const std::vector<std::string> kOpusInfo = {"opusinfo"};
const std::vector<std::string> kOggInfo = {"ogginfo"};

// A tool's report holds no warning or error.
Check Clean(std::string tool)
{
    return [=](const std::string& out) {
        std::string report;
        // The output's path is handed to the shell as $0 and not pasted into the command, so
        // spaces or quotes in it need no care. Standard error is joined in because a tool may
        // print its warnings there.
        RunMediaTool({"sh", "-c", tool + " \"$0\" 2>&1", out}, &report);
        // The message is cut to 2000 characters, since a report on a file with long comments can
        // be very long.
        return report.find("WARNING") == std::string::npos && report.find("ERROR") == std::string::npos
                   ? ""
                   : tool + ":\n" + report.substr(0, 2000);
    };
}

// The picture Debian's tool takes out of the output (metaflac for FLAC,
// ffmpeg's stream copy for the rest) is byte for byte the one given.
Check PictureOut(std::string picture, std::string scratch)
{
    return [=](const std::string& out) {
        // The name is made from the output's path, so that outputs sharing the scratch folder do
        // not take each other's picture for their own. The ending stays .jpg for other kinds of
        // picture too; the bytes are compared, not the name.
        const std::string file = scratch + "/picture-" + std::to_string(std::hash<std::string>()(out)) + ".jpg";
        // The length is tested first, as the subtraction would wrap round for a shorter path.
        const bool flac = out.size() > 5 && out.compare(out.size() - 5, 5, ".flac") == 0;
        const bool taken =
            flac ? RunMediaTool({"metaflac", "--export-picture-to=" + file, out})
                 : RunMediaTool({"ffmpeg", "-v", "error", "-i", out, "-map", "0:v", "-c", "copy", "-f", "image2", "-y", file});
        if (!taken)
            return std::string("no picture in the output");
        return Slurp(file) == picture ? std::string() : "picture differs";
    };
}

// The "-" sends the tags to standard output, one KEY=value to a line.
const std::vector<std::string> kFlacTags = {"metaflac", "--export-tags-to=-"};

// The lines of a tool's listing that start with prefix are these, in order.
Check InOrder(std::vector<std::string> tool, std::string prefix, std::vector<std::string> want)
{
    return [=](const std::string& out) {
        std::vector<std::string> argv = tool;
        argv.push_back(out);
        std::istringstream listing(Output(argv));
        std::vector<std::string> got;
        for (std::string line; std::getline(listing, line);)
            if (line.compare(0, prefix.size(), prefix) == 0)
                got.push_back(line.substr(prefix.size()));
        if (got == want)
            return std::string();
        std::string text = prefix + " lines:";
        for (const std::string& g : got)
            text += " \"" + g + "\"";
        return text;
    };
}

// What mutagen (Debian's python3-mutagen) prints for the file by the script.
std::string Mutagen(const std::string& script, const std::string& path)
{
    // With -c, Python puts the path into sys.argv[1], where the scripts look for it. sys, base64
    // and mutagen are imported for them here; the last line break of what they print is taken off.
    return Trim(Output({"/usr/bin/python3", "-c", "import sys, base64, mutagen\n" + script, path}));
}

// Width, height, depth and colours of the file's first picture: a FLAC
// PICTURE block or a METADATA_BLOCK_PICTURE comment.
std::string PictureFigures(const std::string& path)
{
    // The four numbers are printed with spaces between them, so the figures of two files can be
    // compared as one text, such as "32 32 24 0".
    return Mutagen("from mutagen.flac import FLAC, Picture\n"
                   "p = sys.argv[1]\n"
                   "pic = FLAC(p).pictures[0] if p.endswith('.flac') else "
                   "Picture(base64.b64decode(mutagen.File(p).tags['metadata_block_picture'][0]))\n"
                   "print(pic.width, pic.height, pic.depth, pic.colors)",
                   path);
}

// The text of the file's USLT frame (an MP3's tag or an AIFF's "ID3 " chunk).
std::string LyricsText(const std::string& path)
{
    return Mutagen("t = mutagen.File(sys.argv[1]).tags\n"
                   "print(t.getall('USLT')[0].text if t and t.getall('USLT') else '<none>')",
                   path);
}
// mid3v2 prints a frame as NAME=value, and a comment as COMM=description=language=text. An empty
// description therefore gives "COMM==eng=" in the rows.
const std::vector<std::string> kMp3Frames = {"mid3v2", "-l"};
// nw=1 leaves out the section lines around the values, so a tag is listed as "TAG:title=...".
const std::vector<std::string> kFormatTags = {"ffprobe", "-v", "error", "-show_entries", "format_tags",
                                              "-of", "default=nw=1"};

// ffprobe shows the items of an INFO list under general names, INAM as title and ICRD as date, so
// a row names the general one.
Check WavInfo(const std::string& line)
{
    return Listed(kFormatTags, line);
}

// Decides the command line that Start builds and the place where the output is then looked for.
enum class How
{
    kSaveAs,       // klangor IN -saveas OUT -exit
    kBatchKeep,    // klangor -batch -inpdir IN -destdir OUT -quit
    kBatchConvert, // ... -output EXT
};

// One run of the program and what must hold of its result. For kBatchKeep the target must be the
// source's own extension: Start does not pass it to the program and uses it only to work out the
// name of the output.
struct Row
{
    const char* source;
    const char* target; // extension
    How how;
    std::vector<Check> checks;
    const char* note = ""; // what the format cannot hold, and why
    // Called in the test's own process after the row's folders are chosen and before the program
    // starts, so what it stores is there when the program reads its settings.
    std::function<void()> settings = nullptr; // stored before the run, as the user chose
};

// The sources are made afresh for each test. A test hands a table of rows to Judge, which lets
// RunAll start the programs and collect their exit statuses, then reads the outputs with the rows'
// checks.
class SavesKeepDataGui : public testing::Test
{
protected:
    void SetUp() override
    {
        // An empty DISPLAY counts as none. Skipping in SetUp also keeps the test's body from
        // running.
        if (!getenv("DISPLAY") || !getenv("DISPLAY")[0])
            GTEST_SKIP() << "no X display";
        ASSERT_EQ(access(KlangorBinary().c_str(), X_OK), 0) << KlangorBinary();
        // Must stay the last step: a failed ASSERT inside leaves MakeSources only and not SetUp.
        // The test's body is then not run, because gtest sees the fatal failure.
        MakeSources();
    }

    void MakeSources()
    {
        const std::vector<std::pair<std::string, std::string>> info = {
            {"INAM", "Wav Title"}, {"IART", "Wav Artist"}, {"ICMT", "wav comment"}, {"ICRD", "1999"}};
        struct Wav
        {
            const char* name;
            std::vector<std::string> format;
        } wavs[] = {
            {"pcm24.wav", {"-t", "wavpcm", "-b", "24"}},
            {"ext24.wav", {"-b", "24"}}, // sox's WAVE_FORMAT_EXTENSIBLE
            {"float32.wav", {"-e", "floating-point", "-b", "32"}},
        };
        for (const Wav& w : wavs) {
            std::vector<std::string> argv = {"sox", "-n", "-r", "48000", "-c", "2"};
            // sox applies format options to the file named after them, so they must stand between
            // "-n" and the output's name.
            argv.insert(argv.end(), w.format.begin(), w.format.end());
            argv.insert(argv.end(), {sources_.File(w.name), "synth", "1.5", "sine", "440", "gain", "-6"});
            ASSERT_TRUE(RunMediaTool(argv)) << w.name;
            AddInfoList(sources_.File(w.name), info);
            // Frame 48000 and 1000 ms are the same moment at 48 kHz, inside the 1.5 s of sound.
            // Both this and the INFO list are appended at the end and bring the RIFF size up to
            // date.
            AddBookmark(sources_.File(w.name), "Intro", 48000, 1000);
        }
        // "Intro" at 1 s of a 48 kHz sound: 1000 / 1000 x 48000 + 0 frames.
        const std::string marked = sources_.File("marked.wav");
        ASSERT_TRUE(RunMediaTool({"sox", "-n", "-r", "48000", "-c", "2", "-b", "16", marked, "synth", "2", "sine",
                                  "440", "gain", "-6"}));
        // This file has a bookmark but no INFO list, so a tag that turns up in its outputs was not
        // in the source.
        AddBookmark(marked, "Intro", 48000, 1000);
        ASSERT_TRUE(MakeTones(sources_.File("three.wav"), 3, scratch_));
        ASSERT_TRUE(MakeTones(sources_.File("six.wav"), 6, scratch_));

        // An MP3 as lame tags it (ID3v2.3): a year alone, a comment.
        const std::string plain = scratch_.File("plain.wav");
        // One plain sound without pictures or a title of its own, which the encoders and taggers
        // below turn into most of the compressed sources.
        ASSERT_TRUE(RunMediaTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", plain, "synth", "1.5",
                                  "sine", "440", "gain", "-6"}));
        const std::string cover = sources_.File("cover.jpg");
        ASSERT_TRUE(RunMediaTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=s=32x32", "-frames:v", "1",
                                  "-y", cover}));
        ASSERT_TRUE(RunMediaTool({"lame", "--quiet", "--add-id3v2", "--tt", "Mp3 Title", "--ta", "Mp3 Artist",
                                  "--ty", "1999", "--tc", "comm text", plain, sources_.File("year.mp3")}));
        // The parts are path, description, type and MIME type, divided by colons: the description
        // is empty and type 3 is the front cover.
        ASSERT_TRUE(RunMediaTool({"mid3v2", "--picture=" + cover + "::3:image/jpeg", sources_.File("year.mp3")}));
        ASSERT_TRUE(RunMediaTool({"ffmpeg", "-v", "error", "-i", plain, "-c:a", "aac", "-metadata",
                                  "title=M4a Title", "-metadata", "date=1999-05-06", "-metadata", "track=3/12",
                                  "-y", sources_.File("dated.m4a")}));
        // An M4A with a cover, and an MP3 with 80 KB of lyrics.
        ASSERT_TRUE(RunMediaTool({"ffmpeg", "-v", "error", "-i", plain, "-i", cover, "-map", "0", "-map", "1",
                                  "-c:a", "aac", "-c:v", "copy", "-disposition:v", "attached_pic", "-metadata",
                                  "title=Cover Title", "-metadata", "track=3/12", "-y", sources_.File("cover.m4a")}));
        const std::string lyrics = sources_.File("lyrics.mp3");
        ASSERT_TRUE(RunMediaTool({"lame", "--quiet", plain, lyrics}));
        // 81,920 characters are more than an Ogg page can hold, 255 segments of 255 bytes or
        // 65,025, so the comment packet has to run over several pages if the lyrics are kept.
        ASSERT_TRUE(RunMediaTool({"mid3v2", "-t", "Lyrics Title", "--USLT", std::string(81920, 'l'), lyrics}));
        // Float samples past full scale: one channel a sine of peak 1.49, the other -0.25.
        ASSERT_TRUE(RunMediaTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                  "aevalsrc=exprs=1.49*sin(2*PI*750*t)|-0.25:s=48000:n=64", "-af",
                                  "atrim=end_sample=64", "-c:a", "pcm_f32le", "-y", sources_.File("over.wav")}));
        // 3.7 s without a length tag; lyrics of nine characters; a palette PNG cover.
        ASSERT_TRUE(RunMediaTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", sources_.File("long.flac"),
                                  "synth", "3.7", "sine", "440", "gain", "-6"}));
        ASSERT_TRUE(RunMediaTool({"lame", "--quiet", plain, sources_.File("nine.mp3")}));
        ASSERT_TRUE(RunMediaTool({"mid3v2", "-t", "Nine Title", "--USLT", "Nine char", sources_.File("nine.mp3")}));
        // A palette picture stores one index per pixel although its colours have 8 bits in each of
        // three parts, so the depth to state is not simply the bits per pixel in the file.
        const std::string palette = sources_.File("palette.png");
        ASSERT_TRUE(RunMediaTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=s=40x30", "-frames:v", "1",
                                  "-pix_fmt", "pal8", "-y", palette}));
        ASSERT_TRUE(RunMediaTool({"lame", "--quiet", "--tt", "Palette Title", plain, sources_.File("palette.mp3")}));
        ASSERT_TRUE(RunMediaTool({"mid3v2", "--picture=" + palette + "::3:image/png", sources_.File("palette.mp3")}));
        // The figures metaflac takes from each picture.
        for (const std::string& picture : {cover, palette}) {
            // PicturesStateTheirOwnDepthAndColours finds the reference by adding ".flac" to the
            // picture's path, so the two names must stay in step.
            const std::string reference = picture + ".flac";
            ASSERT_TRUE(RunMediaTool({"flac", "-s", "-f", "-o", reference, plain}));
            // No type, size or depth is given with the picture, so metaflac works the figures out
            // from the picture itself.
            ASSERT_TRUE(RunMediaTool({"metaflac", "--import-picture-from=" + picture, reference}));
        }
        // Repeated keys: sox's own comment and a second one, two artists, two genres.
        const std::string multi = sources_.File("multi.flac");
        ASSERT_TRUE(RunMediaTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", multi, "synth", "1.5", "sine",
                                  "440", "gain", "-6"}));
        // --set-tag adds a comment and leaves those already there, so the values stand in the
        // order given, after the comment that sox wrote.
        ASSERT_TRUE(RunMediaTool({"metaflac", "--set-tag=ARTIST=First Artist", "--set-tag=ARTIST=Second Artist",
                                  "--set-tag=GENRE=Jazz", "--set-tag=GENRE=Blues", "--set-tag=COMMENT=Second comment",
                                  multi}));
        // Covers of Ogg Vorbis (a FLAC PICTURE body of the JPEG, in base64,
        // added by vorbiscomment) and of Opus (opusenc's own).
        const auto be32 = [](uint32_t v) {
            // The numbers in a PICTURE body have the highest byte first, unlike the RIFF sizes
            // made by Le32.
            return std::string{char(v >> 24), char(v >> 16 & 0xFF), char(v >> 8 & 0xFF), char(v & 0xFF)};
        };
        const std::string jpeg = Slurp(cover);
        // Type, MIME type, description, width, height, depth, colours and data, with a length
        // before each variable part. The lengths are written by hand: 10 for "image/jpeg" and 5
        // for "Front" must change with their texts, and 32 by 32 with the size of the cover.
        Spit(scratch_.File("picture.body"), be32(3) + be32(10) + "image/jpeg" + be32(5) + "Front" + be32(32) +
                                                be32(32) + be32(24) + be32(0) + be32(uint32_t(jpeg.size())) + jpeg);
        std::string body;
        // -w0 keeps the base64 text on one line, which PictureComment relies on when it reads up
        // to the first line break.
        ASSERT_TRUE(RunMediaTool({"base64", "-w0", scratch_.File("picture.body")}, &body));
        ASSERT_FALSE(body.empty());
        const std::string coverOgg = sources_.File("cover.ogg");
        ASSERT_TRUE(RunMediaTool({"oggenc", "-Q", "-t", "Ogg Cover", "-o", coverOgg, plain}));
        ASSERT_TRUE(RunMediaTool({"vorbiscomment", "-a", "-t", "METADATA_BLOCK_PICTURE=" + body, coverOgg}));
        // The parts between the bars are type, MIME type, description, size and file; the MIME
        // type and the size are left empty for opusenc to find out.
        ASSERT_TRUE(RunMediaTool({"opusenc", "--quiet", "--title", "Opus Cover", "--picture", "3||Front||" + cover,
                                  plain, sources_.File("cover.opus")}));
        // Track and disc counts as each format keeps them.
        const std::string counted = sources_.File("counted.flac");
        ASSERT_TRUE(RunMediaTool({"flac", "-s", "-f", "-o", counted, plain}));
        // FLAC has a key of its own for each number and each total, while the MP3 below has "3/12"
        // and "1/2" in single frames. The M4A outputs must show the same from both.
        ASSERT_TRUE(RunMediaTool({"metaflac", "--set-tag=TITLE=Counted", "--set-tag=TRACKNUMBER=3",
                                  "--set-tag=TRACKTOTAL=12", "--set-tag=DISCNUMBER=1", "--set-tag=DISCTOTAL=2",
                                  counted}));
        ASSERT_TRUE(RunMediaTool({"lame", "--quiet", plain, sources_.File("counted.mp3")}));
        ASSERT_TRUE(RunMediaTool({"mid3v2", "-t", "Counted", "-T", "3/12", "--TPOS", "1/2",
                                  sources_.File("counted.mp3")}));
        // No disc number is given here, so the test of the counts asks this source for its track
        // only.
        ASSERT_TRUE(RunMediaTool({"oggenc", "-Q", "-t", "Counted", "-N", "3", "-c", "tracktotal=12", "-o",
                                  sources_.File("counted.ogg"), plain}));
        // 24-bit sound in containers whose headers only the decoder reads.
        const std::string plain24 = scratch_.File("plain24.wav");
        ASSERT_TRUE(RunMediaTool({"sox", "-n", "-r", "48000", "-c", "2", "-b", "24", plain24, "synth", "1.5", "sine",
                                  "440", "gain", "-6"}));
        ASSERT_TRUE(RunMediaTool(
            {"ffmpeg", "-v", "error", "-i", plain24, "-c:a", "alac", "-y", sources_.File("alac24.m4a")}));
        ASSERT_TRUE(RunMediaTool(
            {"ffmpeg", "-v", "error", "-i", plain24, "-c:a", "flac", "-y", sources_.File("flac24.mkv")}));
        ASSERT_TRUE(RunMediaTool({"sox", "-n", "-r", "48000", "-c", "2", "-b", "24", sources_.File("deep24.w64"),
                                  "synth", "1.5", "sine", "440", "gain", "-6"}));
        const std::string flac = sources_.File("hires.flac");
        ASSERT_TRUE(RunMediaTool(
            {"sox", "-n", "-r", "96000", "-c", "2", "-b", "24", flac, "synth", "1.5", "sine", "440", "gain", "-6"}));
        // The picture's description and size are left empty between the bars. The comment is added
        // after the one sox wrote, so the file has two.
        ASSERT_TRUE(RunMediaTool({"metaflac", "--set-tag=TITLE=Flac Title", "--set-tag=COMMENT=flac comment",
                                  "--import-picture-from=3|image/jpeg|||" + cover, flac}));
    }

    // A started row: the program's process and the file it is to write.
    struct Started
    {
        // Stays -1 when the program could not be started; RunAll puts only positive values on its
        // list of running programs.
        pid_t pid = -1;
        std::string out;
        std::chrono::steady_clock::time_point since;
    };

    // Starts the program with settings, data and caches under root, as for
    // a new user (the child takes the environment as it is when started).
    Started Spawn(const std::string& root, std::vector<std::string> args, std::string out)
    {
        savetable::UseNewUserFolders(root);
        // A copy is needed because argv takes pointers to characters that may be changed.
        std::string binary = KlangorBinary();
        std::vector<char*> argv{binary.data()};
        // The pointers lead into args, which belongs to this call and lives until posix_spawn has
        // returned; the new process has its own copy by then.
        for (std::string& a : args)
            argv.push_back(a.data());
        // The list must end with a null pointer, as posix_spawn is given no count.
        argv.push_back(nullptr);
        Started s;
        s.out = std::move(out);
        s.since = std::chrono::steady_clock::now();
        // posix_spawn returns an error number, and the process number is not to be relied on after
        // a failure, so it is set back to -1.
        if (posix_spawn(&s.pid, binary.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
            s.pid = -1;
        return s;
    }

    // Starts one row in its own new user's folders.
    Started Start(const Row& row, int n)
    {
        // The row's number is in the folder's name, so no two rows of a table share settings, data
        // or caches.
        const std::string root = rows_.File("user" + std::to_string(n));
        mkdir(root.c_str(), 0700);
        // Must come before the row's settings, or they would be stored in the folder of the row
        // started before. Rows are started one after another from a single thread, so the choice
        // of folders does not change in between.
        savetable::UseNewUserFolders(root);
        if (row.settings)
            row.settings();
        // The name up to the last dot, "pcm24" for "pcm24.wav"; it becomes part of the output's
        // name.
        const std::string title = std::string(row.source).substr(0, std::string(row.source).rfind('.'));
        if (row.how == How::kSaveAs) {
            // The number in front keeps rows apart that save the same source to the same
            // extension, as they share one output folder.
            const std::string out = out_.File(std::to_string(n) + "-" + title + row.target);
            return Spawn(root, {sources_.File(row.source), "-saveas", out, "-exit"}, out);
        }
        const std::string in = root + "/in", dest = root + "/out";
        mkdir(in.c_str(), 0700);
        mkdir(dest.c_str(), 0700);
        // The batch is given a folder that holds one copy of one source, so it has just one file
        // to work on and the shared sources stay out of its reach.
        Spit(in + "/" + row.source, Slurp(sources_.File(row.source)));
        std::vector<std::string> args = {"-batch", "-inpdir", in, "-destdir", dest};
        // Without -output the batch keeps the format of its input; that is the one difference
        // between the two kinds of batch.
        if (row.how == How::kBatchConvert)
            args.insert(args.end(), {"-output", row.target});
        args.push_back("-quit");
        // In a batch the program names the output itself, so the path given here is what it is
        // expected to choose: the source's name with the target's extension.
        return Spawn(root, args, dest + "/" + title + row.target);
    }

    // Runs every row, a few programs at a time (each row's run is its own
    // process with its own folders); the exit status of each, -1 when it had
    // to be stopped (a window left waiting) or could not start.
    std::vector<int> RunAll(const std::vector<Row>& rows, std::vector<std::string>* outs)
    {
        // hardware_concurrency may return 0 when the number is not known. The limits turn 0 or 1
        // into 2, keep 3 and turn 16 into 4.
        const size_t parallel = std::max(2u, std::min(4u, std::thread::hardware_concurrency()));
        // Rows begin as failed, so one whose program did not start keeps -1.
        std::vector<int> status(rows.size(), -1);
        std::vector<std::pair<size_t, Started>> running;
        size_t next = 0;
        outs->assign(rows.size(), "");
        while (next < rows.size() || !running.empty()) {
            while (next < rows.size() && running.size() < parallel) {
                Started s = Start(rows[next], int(next));
                (*outs)[next] = s.out;
                // A row that could not start is not waited for, but its output path is already
                // noted, so Judge can still report on it.
                if (s.pid > 0)
                    running.push_back({next, s});
                ++next;
            }
            // The index moves on only when nothing is erased: erasing shifts the next entry into
            // place i, and a step would pass over it.
            for (size_t i = 0; i < running.size();) {
                int st = 0;
                // These names refer to the entry in the vector, so they may be used only until the
                // erase below.
                const auto& [row, s] = running[i];
                // A guard against a program stuck on a question, not a measure of speed.
                const bool stuck = std::chrono::steady_clock::now() - s.since > std::chrono::seconds(150);
                if (stuck)
                    kill(s.pid, SIGKILL);
                // For a running program WNOHANG makes waitpid return 0 at once and the entry is
                // kept. After the kill the wait may block, as the end is certain, and the process
                // is reaped in the same pass.
                if (waitpid(s.pid, &st, stuck ? 0 : WNOHANG) == s.pid) {
                    // A program over its time counts as -1 even if it ended just before the kill,
                    // and so does one ended by a signal, since WEXITSTATUS has a meaning only
                    // after a normal exit.
                    status[row] = !stuck && WIFEXITED(st) ? WEXITSTATUS(st) : -1;
                    running.erase(running.begin() + long(i));
                } else {
                    ++i;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50)); // fixed wait: poll step of the wait for the exits
        }
        return status;
    }

    // Runs the rows and reads every output back with each row's checks.
    void Judge(const std::vector<Row>& rows)
    {
        std::vector<std::string> outs;
        // The programs have all ended before the first check runs, so the checks read finished
        // files.
        const std::vector<int> status = RunAll(rows, &outs);
        for (size_t n = 0; n < rows.size(); ++n) {
            const Row& row = rows[n];
            const char* how =
                row.how == How::kSaveAs ? "-saveas" : row.how == How::kBatchKeep ? "-batch keep" : "-batch to";
            SCOPED_TRACE(std::to_string(n) + ": " + row.source + " " + how + " " + row.target +
                         (row.note[0] ? std::string(" (") + row.note + ")" : ""));
            // A wrong exit status does not end the row: the output is still read, and its failures
            // help to tell what went wrong.
            EXPECT_EQ(status[n], 0);
            // Without an output the checks would all fail for the same reason, so the row gets one
            // failure and the next row follows.
            if (access(outs[n].c_str(), R_OK) != 0) {
                ADD_FAILURE() << "no " << outs[n];
                continue;
            }
            for (const Check& check : row.checks)
                EXPECT_EQ(check(outs[n]), "");
            // Asked of each output that exists, whatever the row lists. A row names NothingPrivate
            // itself where another file must be searched or to make the point plain.
            EXPECT_EQ(NothingPrivate(rows_.File(""))(outs[n]), "");
        }
    }

    // Every sample of the output's decode is the source's (ffmpeg's float
    // decode of both, which keeps values past full scale).
    Check SamplesOf(const std::string& source)
    {
        // The path is worked out now and copied into the check, so the check does not depend on
        // the fixture.
        const std::string path = sources_.File(source);
        return [path](const std::string& out) {
            const std::vector<float> want = DecodeToFloats(path), got = DecodeToFloats(out);
            // An empty decode of the source fails here, as otherwise two failed decodes would
            // compare as equal.
            if (want.empty() || got.size() != want.size())
                return "decoded " + std::to_string(got.size()) + " samples, want " + std::to_string(want.size());
            for (size_t i = 0; i < want.size(); ++i)
                if (got[i] != want[i])
                    return "sample " + std::to_string(i) + " is " + std::to_string(got[i]) + ", want " +
                           std::to_string(want[i]);
            return std::string();
        };
    }

    // sources_ has the inputs and the reference pictures, scratch_ the intermediate files and the
    // pictures taken out of outputs, rows_ the users' folders and the batches' outputs, and out_
    // the files written by -saveas. File("") names the folder itself.
    MediaTestFolder sources_, scratch_, rows_, out_;
};

// Writes into the settings folders chosen last, so it belongs in a row's settings function, which
// Start calls once the row's own folders are in use.
void Store(const char* section, const char* name, const char* value)
{
    WriteSettingString(kSettingsCurrentUser, section, name, value);
}

} // namespace

TEST_F(SavesKeepDataGui, EverySourceKeepsWhatTheTargetCanHold)
{
    // Checks keep copies of what they compare and know nothing of the file until they are called,
    // so one can stand in many rows.
    const Check bits24 = Soxi("-b", "24"), isFloat = Soxi("-e", "Floating Point PCM");
    const Check integer = Soxi("-e", "Signed Integer PCM");
    // The table is built after SetUp, and building it already reads cover.jpg into the picture
    // checks, so the sources must exist by then.
    const std::vector<Row> rows = {
        // Depth and float, from each kind of WAV header.
        {"pcm24.wav", ".wav", How::kSaveAs, {bits24, integer}},
        {"ext24.wav", ".wav", How::kSaveAs, {bits24, integer}},
        {"float32.wav", ".wav", How::kSaveAs, {Soxi("-b", "32"), isFloat}},
        {"pcm24.wav", ".wav", How::kBatchKeep, {bits24}},
        {"ext24.wav", ".wav", How::kBatchKeep, {bits24}},
        {"float32.wav", ".wav", How::kBatchKeep, {isFloat}},
        {"ext24.wav", ".aiff", How::kSaveAs, {bits24}},
        {"ext24.wav", ".aifc", How::kSaveAs, {bits24}},
        {"ext24.wav", ".au", How::kSaveAs, {bits24}},
        {"ext24.wav", ".flac", How::kSaveAs, {bits24}},
        {"ext24.wav", ".caf", How::kSaveAs, {Stream("codec_name,bits_per_raw_sample", "alac,24")}},
        {"pcm24.wav", ".flac", How::kBatchConvert, {bits24}},
        {"hires.flac", ".flac", How::kSaveAs, {bits24, Soxi("-r", "96000")}},
        {"hires.flac", ".flac", How::kBatchKeep, {bits24}},
        {"float32.wav", ".aifc", How::kSaveAs, {isFloat}},
        {"float32.wav", ".au", How::kSaveAs, {isFloat}},
        {"float32.wav", ".aiff", How::kSaveAs, {bits24, integer}, "AIFF has no float samples: 24 bits"},
        {"float32.wav", ".flac", How::kSaveAs, {bits24}, "FLAC has no float samples: 24 bits"},
        {"float32.wav", ".caf", How::kSaveAs, {Stream("codec_name,bits_per_raw_sample", "alac,24")},
         "ALAC has no float samples: 24 bits"},
        // Channels, each tone where a decoder puts it back.
        {"three.wav", ".wav", How::kSaveAs, {Soxi("-c", "3"), Tones(3)}},
        {"three.wav", ".aiff", How::kSaveAs, {Soxi("-c", "3"), Tones(3)}},
        {"three.wav", ".au", How::kSaveAs, {Soxi("-c", "3"), Tones(3)}},
        {"three.wav", ".flac", How::kSaveAs, {Soxi("-c", "3"), Tones(3)}},
        {"six.wav", ".wav", How::kSaveAs, {Soxi("-c", "6"), Tones(6)}},
        {"six.wav", ".aiff", How::kSaveAs, {Soxi("-c", "6"), Tones(6)}},
        {"six.wav", ".au", How::kSaveAs, {Soxi("-c", "6"), Tones(6)}},
        {"six.wav", ".flac", How::kSaveAs, {Soxi("-c", "6"), Tones(6)}},
        {"six.wav", ".ogg", How::kSaveAs, {Stream("channels", "6"), Tones(6, 4)},
         "Vorbis codes the low-frequency channel band-limited: its 1 kHz tone is not compared"},
        {"six.wav", ".flac", How::kBatchConvert, {Soxi("-c", "6"), Tones(6)}},
        // The WMA options' record, as the user stored it.
        {"pcm24.wav",
         ".wma",
         How::kSaveAs,
         {Stream("codec_name,sample_rate,channels", "wmav2,22050,1"),
          [](const std::string& out) {
              // Within 5 percent means from 30,400 to 33,600 bits per second. Text that is no
              // number becomes 0 and fails.
              const double rate = std::atof(ProbeAudioStream(out, "bit_rate").c_str());
              return std::fabs(rate - 32000) <= 0.05 * 32000 ? "" : "bit_rate " + std::to_string(rate);
          }},
         "",
         [] {
             // The source is 48 kHz stereo, so 22,050 Hz and one channel in the output can come
             // only from this record. BitRate is in thousands: 32 here is the 32000 of the check
             // above.
             Store("WMAEncoder", "SampleRate", "22050");
             Store("WMAEncoder", "Channels", "1");
             Store("WMAEncoder", "BitRate", "32");
             Store("WMAEncoder", "MatchSourceSampleRate", "0");
             Store("WMAEncoder", "MatchSourceChannels", "0");
         }},
        // Comments and dates: nothing lost, nothing invented.
        {"pcm24.wav", ".wav", How::kSaveAs,
         {WavInfo("TAG:title=Wav Title"), WavInfo("TAG:comment=wav comment"), WavInfo("TAG:date=1999")}},
        {"pcm24.wav", ".mp3", How::kSaveAs,
         {Listed(kMp3Frames, "TIT2=Wav Title"), Listed(kMp3Frames, "COMM==eng=wav comment"),
          Listed(kMp3Frames, "TYER=1999"), NoLine(kMp3Frames, "TDAT=")}},
        {"year.mp3", ".mp3", How::kSaveAs,
         {Listed(kMp3Frames, "TIT2=Mp3 Title"), Listed(kMp3Frames, "TYER=1999"), NoLine(kMp3Frames, "TDAT="),
          Listed(kMp3Frames, "COMM==eng=comm text")}},
        {"year.mp3", ".flac", How::kSaveAs,
         {Listed(kFlacTags, "TITLE=Mp3 Title"), Listed(kFlacTags, "DATE=1999"),
          Listed(kFlacTags, "COMMENT=comm text")}},
        {"year.mp3", ".wav", How::kSaveAs, {WavInfo("TAG:comment=comm text"), WavInfo("TAG:date=1999")}},
        {"dated.m4a", ".flac", How::kSaveAs, {Listed(kFlacTags, "DATE=1999-05-06")}},
        {"pcm24.wav", ".flac", How::kSaveAs,
         {Listed(kFlacTags, "TITLE=Wav Title"), Listed(kFlacTags, "COMMENT=wav comment"),
          Listed(kFlacTags, "DATE=1999")}},
        {"hires.flac", ".flac", How::kSaveAs,
         {Listed(kFlacTags, "TITLE=Flac Title"), Listed(kFlacTags, "COMMENT=flac comment")}},
        // Ogg and Opus comments by the one key rule; a packet larger than a page.
        {"cover.m4a", ".ogg", How::kSaveAs,
         {Listed(kOggTags, "TITLE=Cover Title"), Listed(kOggTags, "TRACKNUMBER=3"), Listed(kOggTags, "TRACKTOTAL=12"),
          PictureComment(kOggTags, Slurp(sources_.File("cover.jpg"))), NothingPrivate(rows_.File(""))}},
        {"cover.m4a", ".flac", How::kSaveAs, {Listed(kFlacTags, "TRACKTOTAL=12"), NothingPrivate(rows_.File(""))}},
        {"lyrics.mp3", ".ogg", How::kSaveAs, {Listed(kOggTags, "TITLE=Lyrics Title"), Clean("ogginfo")}},
        {"pcm24.wav", ".opus", How::kSaveAs,
         {Listed(kOpusInfo, "\tTITLE=Wav Title"), Listed(kOpusInfo, "\tCOMMENT=wav comment"),
          Listed(kOpusInfo, "\tDATE=1999"), NothingPrivate(rows_.File(""))}},
        {"pcm24.wav", ".flac", How::kBatchConvert, {Listed(kFlacTags, "TITLE=Wav Title"), NothingPrivate(rows_.File(""))}},
        // Tags under the target's own names.
        {"pcm24.wav", ".m4a", How::kSaveAs,
         {Listed(kFormatTags, "TAG:title=Wav Title"), Listed(kFormatTags, "TAG:artist=Wav Artist"),
          Listed(kFormatTags, "TAG:comment=wav comment"), Listed(kFormatTags, "TAG:date=1999"),
          NothingPrivate(rows_.File(""))}},
        {"pcm24.wav", ".aiff", How::kSaveAs,
         {Listed(kFormatTags, "TAG:title=Wav Title"), Listed(kFormatTags, "TAG:artist=Wav Artist"),
          Listed(kFormatTags, "TAG:comment=wav comment"), Listed(kFormatTags, "TAG:date=1999"), bits24}},
        {"pcm24.wav", ".au", How::kSaveAs, {bits24}, "AU has no place for tags: only the samples are compared"},
        // Pictures byte for byte where the format holds one.
        {"cover.m4a", ".flac", How::kSaveAs,
         {PictureOut(Slurp(sources_.File("cover.jpg")), scratch_.File("")),
          Listed(kFlacTags, "TITLE=Cover Title")}},
        {"cover.m4a", ".mp3", How::kSaveAs,
         {PictureOut(Slurp(sources_.File("cover.jpg")), scratch_.File("")),
          Listed(kMp3Frames, "TIT2=Cover Title"), NoLine(kMp3Frames, "TYER="), NothingPrivate(rows_.File(""))}},
        {"cover.m4a", ".m4a", How::kSaveAs,
         {PictureOut(Slurp(sources_.File("cover.jpg")), scratch_.File("")),
          Listed(kFormatTags, "TAG:title=Cover Title")}},
        // Saves that ask or show their options take the default answer.
        {"six.wav", ".gsm", How::kSaveAs, {Stream("codec_name,sample_rate,channels", "gsm,8000,1")},
         "GSM holds one channel at 8 kHz: the downmix question's default, Downmix to Save"},
        {"six.wav", ".amr", How::kSaveAs, {Stream("codec_name,sample_rate,channels", "amr_nb,8000,1")},
         "AMR narrowband holds one channel at 8 kHz: the downmix question's default, Downmix to Save"},
        {"pcm24.wav", ".mpc", How::kSaveAs, {Stream("codec_name,sample_rate,channels", "musepack8,48000,2")},
         "Musepack shows its options: their Save; it has no 24-bit samples"},
        {"three.wav", ".ogg", How::kSaveAs, {Stream("channels", "3"), Tones(3)}},
        {"three.wav", ".ogg", How::kBatchConvert, {Stream("channels", "3"), Tones(3)}},
        {"six.wav", ".gsm", How::kBatchConvert, {Stream("codec_name,sample_rate,channels", "gsm,8000,1")},
         "GSM holds one channel at 8 kHz"},
        // The rest of the writable sound formats.
        {"ext24.wav", ".aif", How::kSaveAs, {bits24, integer}},
        {"float32.wav", ".aif", How::kSaveAs, {bits24, integer}, "AIFF has no float samples: 24 bits"},
        {"three.wav", ".raw", How::kSaveAs,
         {Tones(3, 0, [](const std::string& out) { return DecodeHeaderless(out, "s16le", 48000, 3); }),
          [](const std::string& out) {
              // Zeroed first, so if stat fails the size is 0 and the check fails.
              struct stat st{};
              stat(out.c_str(), &st);
              // One second of three channels at 48 kHz with two bytes a sample: 48000 x 3 x 2 =
              // 288,000 bytes, with nothing added for a header.
              return st.st_size == 48000 * 3 * 2 ? "" : "size " + std::to_string(st.st_size);
          }},
         "Raw has no header: it holds the layout of the raw settings, 16-bit little-endian by default"},
        {"six.wav", ".m4a", How::kSaveAs, {Stream("channels", "6"), Tones(6, 4)},
         "AAC codes the low-frequency channel band-limited: its 1 kHz tone is not compared"},
        {"six.wav", ".aac", How::kSaveAs, {Stream("codec_name,channels", "aac,6"), Tones(6, 4)},
         "ADTS has no place for tags; AAC codes the low-frequency channel band-limited"},
        {"pcm24.wav", ".m4r", How::kSaveAs,
         {Listed(kFormatTags, "TAG:title=Wav Title"), Listed(kFormatTags, "TAG:artist=Wav Artist"),
          Listed(kFormatTags, "TAG:comment=wav comment"), Listed(kFormatTags, "TAG:date=1999")}},
        {"pcm24.wav", ".ogg", How::kSaveAs,
         {Listed(kOggTags, "TITLE=Wav Title"), Listed(kOggTags, "ARTIST=Wav Artist"),
          Listed(kOggTags, "COMMENT=wav comment"), Listed(kOggTags, "DATE=1999")}},
        {"pcm24.wav", ".flac", How::kBatchConvert,
         {Listed(kFlacTags, "ARTIST=Wav Artist"), Listed(kFlacTags, "COMMENT=wav comment")}},
        {"pcm24.wav", ".mp3", How::kBatchConvert,
         {Listed(kMp3Frames, "TIT2=Wav Title"), Listed(kMp3Frames, "TPE1=Wav Artist"),
          Listed(kMp3Frames, "COMM==eng=wav comment"), Listed(kMp3Frames, "TYER=1999"), NoLine(kMp3Frames, "TDAT=")}},
        {"pcm24.wav", ".spx", How::kSaveAs,
         {Listed(kOggInfo, "\tTITLE=Wav Title"), Listed(kOggInfo, "\tARTIST=Wav Artist"),
          Listed(kOggInfo, "\tCOMMENT=wav comment"), Listed(kOggInfo, "\tDATE=1999"), Clean("ogginfo")}},
        {"three.wav", ".vox", How::kSaveAs,
         {[](const std::string& out) {
              // One channel of 4-bit samples, two to a byte, at the sound's rate.
              struct stat st{};
              stat(out.c_str(), &st);
              // 48,000 samples in one channel, two to a byte, make 24,000 bytes.
              return st.st_size == 48000 / 2 ? "" : "size " + std::to_string(st.st_size);
          }},
         "VOX holds one channel of ADPCM and no header: the reader's VOX settings give the rate"},
        {"pcm24.wav", ".mov", How::kSaveAs, {Stream("codec_name,sample_rate,channels", "aac,44100,2")},
         "a movie's AAC sound track at the movie options' own 44,100 Hz; no tags are written into movies"},
        {"pcm24.wav", ".rss", How::kSaveAs,
         {[home = rows_.File("")](const std::string& out) {
              // The last four characters are ".rss", so the sound is looked for beside the feed
              // under the same name.
              const std::string mp3 = out.substr(0, out.size() - 4) + ".mp3";
              const std::string probe = ProbeAudioStream(mp3, "codec_name,sample_rate,channels");
              if (probe != "mp3,48000,2")
                  return "feed's MP3: " + probe;
              struct stat st{};
              stat(mp3.c_str(), &st);
              // The length in the enclosure must be the size of the MP3 as it lies on disk, so a
              // feed written before the MP3 was complete would fail here.
              const std::string length = "length=\"" + std::to_string(st.st_size) + "\"";
              const std::string feed = Slurp(out);
              if (feed.find(length) == std::string::npos || feed.find(".mp3\"") == std::string::npos)
                  return "feed without its MP3's enclosure:\n" + feed;
              std::string text;
              // Judge reads only the feed, so the tags and the search for private text have to be
              // asked of the MP3 here. The texts are joined and are empty only if each of these
              // checks holds.
              for (const Check& check : {Listed(kMp3Frames, "TIT2=Wav Title"), Listed(kMp3Frames, "TPE1=Wav Artist"),
                                         Listed(kMp3Frames, "COMM==eng=wav comment"), Listed(kMp3Frames, "TYER=1999"),
                                         NothingPrivate(home)})
                  text += check(mp3);
              return text;
          }},
         "a podcast feed: an MP3 beside it, named in its enclosure, holds the tags"},
        {"pcm24.wav", ".dct", How::kSaveAs, {[](const std::string& out) {
              struct stat st{};
              stat(out.c_str(), &st);
              // A lower limit and no exact size: an empty file or a few bytes do not pass.
              return st.st_size > 1000 ? "" : "size " + std::to_string(st.st_size);
          }},
         "no Debian tool reads DCT dictation files: only that the file was written"},
        // Every source's tags and picture under each tag format's names.
        {"year.mp3", ".ogg", How::kSaveAs,
         {Listed(kOggTags, "TITLE=Mp3 Title"), Listed(kOggTags, "ARTIST=Mp3 Artist"), Listed(kOggTags, "DATE=1999"),
          Listed(kOggTags, "COMMENT=comm text"), PictureComment(kOggTags, Slurp(sources_.File("cover.jpg")))}},
        {"year.mp3", ".flac", How::kBatchConvert,
         {Listed(kFlacTags, "ARTIST=Mp3 Artist"), PictureOut(Slurp(sources_.File("cover.jpg")), scratch_.File(""))}},
        {"year.mp3", ".m4a", How::kSaveAs,
         {Listed(kFormatTags, "TAG:title=Mp3 Title"), Listed(kFormatTags, "TAG:artist=Mp3 Artist"),
          Listed(kFormatTags, "TAG:date=1999"), Listed(kFormatTags, "TAG:comment=comm text"),
          PictureOut(Slurp(sources_.File("cover.jpg")), scratch_.File(""))}},
        {"year.mp3", ".mp3", How::kBatchKeep,
         {Listed(kMp3Frames, "TPE1=Mp3 Artist"), Listed(kMp3Frames, "COMM==eng=comm text"),
          NoLine(kMp3Frames, "TDAT="), PictureOut(Slurp(sources_.File("cover.jpg")), scratch_.File(""))}},
        {"year.mp3", ".opus", How::kSaveAs,
         {Listed(kOpusInfo, "\tTITLE=Mp3 Title"), Listed(kOpusInfo, "\tDATE=1999"),
          Listed(kOpusInfo, "\tCOMMENT=comm text"), PictureOut(Slurp(sources_.File("cover.jpg")), scratch_.File(""))}},
        {"year.mp3", ".aiff", How::kSaveAs,
         {Listed(kFormatTags, "TAG:title=Mp3 Title"), Listed(kFormatTags, "TAG:comment=comm text"),
          PictureOut(Slurp(sources_.File("cover.jpg")), scratch_.File(""))}},
        {"year.mp3", ".wav", How::kBatchConvert,
         {WavInfo("TAG:artist=Mp3 Artist"), PictureOut(Slurp(sources_.File("cover.jpg")), scratch_.File(""))}},
        // sox's own comment comes first, the one metaflac added after it.
        {"hires.flac", ".mp3", How::kSaveAs,
         {Listed(kMp3Frames, "TIT2=Flac Title"), Listed(kMp3Frames, "COMM==eng=Processed by SoX/flac comment"),
          PictureOut(Slurp(sources_.File("cover.jpg")), scratch_.File(""))}},
        {"hires.flac", ".ogg", How::kSaveAs,
         {Listed(kOggTags, "TITLE=Flac Title"), Listed(kOggTags, "COMMENT=flac comment"),
          PictureComment(kOggTags, Slurp(sources_.File("cover.jpg")))}},
        {"hires.flac", ".flac", How::kBatchKeep,
         {Listed(kFlacTags, "TITLE=Flac Title"), PictureOut(Slurp(sources_.File("cover.jpg")), scratch_.File(""))}},
        {"hires.flac", ".wav", How::kSaveAs,
         {bits24, WavInfo("TAG:title=Flac Title"), WavInfo("TAG:comment=Processed by SoX/flac comment")}},
        {"dated.m4a", ".ogg", How::kSaveAs, {Listed(kOggTags, "DATE=1999-05-06"), Listed(kOggTags, "TRACKTOTAL=12")}},
        {"dated.m4a", ".m4a", How::kSaveAs,
         {Listed(kFormatTags, "TAG:date=1999-05-06"), Listed(kFormatTags, "TAG:track=3/12")}},
        {"dated.m4a", ".mp3", How::kSaveAs,
         {Listed(kMp3Frames, "TYER=1999"), Listed(kMp3Frames, "TDAT=0605"), Listed(kMp3Frames, "TRCK=3/12")}},
        // One cue point per bookmark, at its own position.
        {"marked.wav", ".wav", How::kBatchKeep, {Cues({48000})}},
        {"marked.wav", ".wav", How::kSaveAs, {Cues({48000})}},
        {"pcm24.wav", ".wav", How::kBatchKeep, {Cues({48000}), WavInfo("TAG:title=Wav Title")}},
        {"ext24.wav", ".wav", How::kSaveAs, {Cues({48000}), WavInfo("TAG:artist=Wav Artist")}},
        {"float32.wav", ".wav", How::kSaveAs, {Cues({48000}), WavInfo("TAG:comment=wav comment")}},
        {"float32.wav", ".wav", How::kBatchKeep, {Cues({48000}), WavInfo("TAG:date=1999")}},
        {"marked.wav", ".aiff", How::kSaveAs, {Marks({48000})}},
        {"marked.wav", ".aifc", How::kSaveAs, {Marks({48000})}},
        {"pcm24.wav", ".aif", How::kBatchConvert, {Marks({48000}), bits24}},
        // Channel layouts of the other multichannel formats.
        {"three.wav", ".m4a", How::kSaveAs, {Stream("channels", "3"), Tones(3)}},
        {"three.wav", ".aac", How::kSaveAs, {Stream("channels", "3"), Tones(3)}},
        {"three.wav", ".caf", How::kSaveAs, {Stream("channels", "3"), Tones(3)}},
        {"six.wav", ".caf", How::kSaveAs, {Stream("channels", "6"), Tones(6)}},
        {"three.wav", ".dct", How::kSaveAs, {}, "no Debian tool reads DCT dictation files: only that the file was written"},
        // A bookmark is no tag elsewhere: no marker_* key (every row's check of
        // nothing private) in the other formats' tags.
        {"marked.wav", ".ogg", How::kSaveAs, {Clean("ogginfo")}},
        {"marked.wav", ".flac", How::kSaveAs, {Soxi("-c", "2")}},
        {"marked.wav", ".opus", How::kSaveAs, {Clean("opusinfo")}},
        {"marked.wav", ".m4a", How::kSaveAs, {Stream("sample_rate,channels", "48000,2")}},
        {"marked.wav", ".spx", How::kBatchConvert, {Clean("ogginfo")}},
        {"lyrics.mp3", ".opus", How::kSaveAs, {Listed(kOpusInfo, "\tTITLE=Lyrics Title"), Clean("opusinfo")}},
        {"lyrics.mp3", ".spx", How::kSaveAs, {Listed(kOggInfo, "\tTITLE=Lyrics Title"), Clean("ogginfo")}},
        {"year.mp3", ".spx", How::kSaveAs,
         {Listed(kOggInfo, "\tTITLE=Mp3 Title"), Listed(kOggInfo, "\tCOMMENT=comm text"), Clean("ogginfo")}},
        {"dated.m4a", ".opus", How::kSaveAs, {Listed(kOpusInfo, "\tDATE=1999-05-06")}},
        {"dated.m4a", ".aiff", How::kSaveAs, {Listed(kFormatTags, "TAG:title=M4a Title")}},
        {"hires.flac", ".caf", How::kSaveAs,
         {Stream("codec_name,sample_rate,bits_per_raw_sample", "alac,96000,24")}},
        // Converting batches, one for each kind of target.
        {"pcm24.wav",
         ".wma",
         How::kBatchConvert,
         {Stream("codec_name,sample_rate,channels", "wmav2,22050,1"),
          [](const std::string& out) {
              const double rate = std::atof(ProbeAudioStream(out, "bit_rate").c_str());
              return std::fabs(rate - 32000) <= 0.05 * 32000 ? "" : "bit_rate " + std::to_string(rate);
          }},
         "",
         [] {
             // Stored again because nothing carries over from the -saveas row with the same
             // settings: each row is a new user.
             Store("WMAEncoder", "SampleRate", "22050");
             Store("WMAEncoder", "Channels", "1");
             Store("WMAEncoder", "BitRate", "32");
             Store("WMAEncoder", "MatchSourceSampleRate", "0");
             Store("WMAEncoder", "MatchSourceChannels", "0");
         }},
        {"ext24.wav", ".au", How::kBatchConvert, {bits24, integer}},
        {"float32.wav", ".flac", How::kBatchConvert, {bits24}, "FLAC has no float samples: 24 bits"},
        {"hires.flac", ".aiff", How::kBatchConvert, {bits24, Soxi("-r", "96000")}},
        {"hires.flac", ".caf", How::kBatchConvert, {Stream("codec_name,bits_per_raw_sample", "alac,24")}},
        {"six.wav", ".ogg", How::kBatchConvert, {Stream("channels", "6"), Tones(6, 4)},
         "Vorbis codes the low-frequency channel band-limited: its 1 kHz tone is not compared"},
        {"three.wav", ".caf", How::kBatchConvert, {Stream("channels", "3"), Tones(3)}},
        {"float32.wav", ".au", How::kBatchConvert, {isFloat}},
        {"float32.wav", ".aifc", How::kBatchConvert, {isFloat}},
        {"ext24.wav", ".aiff", How::kBatchConvert, {bits24, Listed(kFormatTags, "TAG:title=Wav Title")}},
        {"ext24.wav", ".caf", How::kBatchConvert, {Stream("codec_name,bits_per_raw_sample", "alac,24")}},
        {"hires.flac", ".wav", How::kBatchConvert, {bits24, Soxi("-r", "96000"), WavInfo("TAG:title=Flac Title")}},
        {"pcm24.wav", ".ogg", How::kBatchConvert,
         {Listed(kOggTags, "TITLE=Wav Title"), Listed(kOggTags, "COMMENT=wav comment"), Listed(kOggTags, "DATE=1999")}},
        {"pcm24.wav", ".opus", How::kBatchConvert,
         {Listed(kOpusInfo, "\tTITLE=Wav Title"), Listed(kOpusInfo, "\tARTIST=Wav Artist")}},
        {"pcm24.wav", ".m4a", How::kBatchConvert,
         {Listed(kFormatTags, "TAG:title=Wav Title"), Listed(kFormatTags, "TAG:comment=wav comment")}},
        {"pcm24.wav", ".spx", How::kBatchConvert, {Listed(kOggInfo, "\tTITLE=Wav Title")}},
        {"six.wav", ".aac", How::kBatchConvert, {Stream("channels", "6"), Tones(6, 4)},
         "AAC codes the low-frequency channel band-limited: its 1 kHz tone is not compared"},
        {"six.wav", ".au", How::kBatchConvert, {Soxi("-c", "6"), Tones(6)}},
        {"cover.m4a", ".ogg", How::kBatchConvert,
         {Listed(kOggTags, "TRACKTOTAL=12"), PictureComment(kOggTags, Slurp(sources_.File("cover.jpg")))}},
        {"cover.m4a", ".m4a", How::kBatchKeep,
         {Listed(kFormatTags, "TAG:track=3/12"), PictureOut(Slurp(sources_.File("cover.jpg")), scratch_.File(""))}},
        {"lyrics.mp3", ".mp3", How::kBatchKeep, {Listed(kMp3Frames, "TIT2=Lyrics Title")}},
        {"lyrics.mp3", ".flac", How::kBatchConvert, {Listed(kFlacTags, "TITLE=Lyrics Title")}},
        {"dated.m4a", ".wav", How::kSaveAs, {WavInfo("TAG:date=1999-05-06"), WavInfo("TAG:title=M4a Title")}},
        {"hires.flac", ".opus", How::kSaveAs,
         {Listed(kOpusInfo, "\tTITLE=Flac Title"), Listed(kOpusInfo, "\tCOMMENT=flac comment"),
          PictureOut(Slurp(sources_.File("cover.jpg")), scratch_.File(""))}},
        {"hires.flac", ".m4a", How::kSaveAs,
         {Listed(kFormatTags, "TAG:title=Flac Title"),
          [](const std::string& out) {
              // One data atom per comment: ffprobe shows the first only, mutagen both.
              const std::string got = Mutagen("print(mutagen.File(sys.argv[1]).tags['\\xa9cmt'])", out);
              // Both comments must be there, in the order of the source, each as a value of its
              // own and not joined as in the MP3 and WAV rows.
              return got == "['Processed by SoX', 'flac comment']" ? "" : "mutagen \u00a9cmt " + got;
          },
          PictureOut(Slurp(sources_.File("cover.jpg")), scratch_.File(""))}},
        {"hires.flac", ".aiff", How::kSaveAs,
         {bits24, Listed(kFormatTags, "TAG:title=Flac Title"),
          PictureOut(Slurp(sources_.File("cover.jpg")), scratch_.File(""))}},
    };
    Judge(rows);
}

TEST_F(SavesKeepDataGui, AFloatTargetKeepsSamplesPastFullScale)
{
    const Check isFloat = Soxi("-e", "Floating Point PCM");
    // sox reads floats through its integer samples, clipped at full scale:
    // ffmpeg's float decode is the judge of the values.
    Judge({
        {"over.wav", ".wav", How::kSaveAs, {isFloat, Soxi("-b", "32"), SamplesOf("over.wav")}},
        {"over.wav", ".wav", How::kBatchKeep, {isFloat, SamplesOf("over.wav")}},
        {"over.wav", ".aifc", How::kSaveAs, {isFloat, SamplesOf("over.wav")}},
        {"over.wav", ".au", How::kSaveAs, {isFloat, SamplesOf("over.wav")}},
        {"over.wav", ".aiff", How::kSaveAs,
         {Soxi("-b", "24"),
          [](const std::string& out) {
              // The source's peak of 1.49 lies beyond what integer samples can hold, so this
              // target is asked for its peak and not for equal samples.
              const std::vector<float> got = DecodeToFloats(out);
              float peak = 0;
              for (float v : got)
                  peak = std::max(peak, std::fabs(v));
              // The absolute value makes a negative peak count too. An empty decode would leave
              // the peak at 0, so it is ruled out by itself.
              return !got.empty() && peak <= 1.0f ? "" : "peak " + std::to_string(peak);
          }},
         "an integer target is limited under full scale"},
    });
}

TEST_F(SavesKeepDataGui, NoLengthTagIsInvented)
{
    // sox writes no length tag; the sound is 3.7 s.
    ASSERT_EQ(Output({"metaflac", "--export-tags-to=-", sources_.File("long.flac")}).find("LENGTH"), std::string::npos);
    // An MP3 may go without TLEN or state the true length in milliseconds; 3.7 s is 3700. Another
    // value fails with the frame shown.
    const Check noTlenOrItsOwn = [](const std::string& out) {
        const std::string listing = "\n" + Output({"mid3v2", "-l", out});
        const size_t at = listing.find("\nTLEN=");
        if (at == std::string::npos)
            return std::string();
        // The searched text is six characters long, so the value begins at at + 6. The end is
        // looked for from at + 1 because at is itself a line break. For "\nTLEN=3700\n" at the
        // start, the value runs from 6 up to 10.
        const std::string tlen = listing.substr(at + 6, listing.find('\n', at + 1) - at - 6);
        return tlen == "3700" ? "" : "TLEN=" + tlen;
    };
    Judge({
        {"long.flac", ".mp3", How::kSaveAs, {noTlenOrItsOwn}},
        {"long.flac", ".flac", How::kSaveAs, {NoLine(kFlacTags, "LENGTH=")}},
        {"long.flac", ".ogg", How::kSaveAs, {NoLine(kOggTags, "LENGTH=")}},
        {"long.flac", ".opus", How::kSaveAs, {NoLine(kOggTags, "LENGTH=")}},
        {"long.flac", ".flac", How::kBatchKeep, {NoLine(kFlacTags, "LENGTH=")}},
    });
}

TEST_F(SavesKeepDataGui, LyricsCarryTheirByteOrderMark)
{
    // ffprobe complains of lyrics it cannot read at the warning level, so that level is asked for
    // and its messages, printed on standard error, are joined in. Either word in the report fails
    // the check.
    const Check noBomError = [](const std::string& out) {
        std::string report;
        RunMediaTool({"sh", "-c", "ffprobe -v warning -i \"$0\" 2>&1", out}, &report);
        return report.find("BOM") == std::string::npos && report.find("lyrics") == std::string::npos
                   ? ""
                   : "ffprobe: " + report.substr(0, 500);
    };
    // Takes a source and returns a check with the path copied into it. The source's lyrics are
    // read anew at each call, so the wanted text is mutagen's reading of the input.
    const auto sameText = [](const std::string& source) {
        return [source](const std::string& out) {
            const std::string want = LyricsText(source), got = LyricsText(out);
            // The texts are cut to 40 characters for the message, as one of them has 81,920.
            return got == want ? "" : "lyrics " + got.substr(0, 40) + ", want " + want.substr(0, 40);
        };
    };
    const std::string nine = sources_.File("nine.mp3"), long80k = sources_.File("lyrics.mp3");
    ASSERT_EQ(LyricsText(nine), "Nine char");
    Judge({
        {"nine.mp3", ".mp3", How::kSaveAs, {noBomError, sameText(nine)}},
        {"nine.mp3", ".aiff", How::kSaveAs, {noBomError, sameText(nine)}},
        {"lyrics.mp3", ".mp3", How::kSaveAs, {noBomError, sameText(long80k)}},
        {"lyrics.mp3", ".aiff", How::kSaveAs, {noBomError, sameText(long80k)}},
    });
}

TEST_F(SavesKeepDataGui, PicturesStateTheirOwnDepthAndColours)
{
    // The wanted figures are read once, when the row is built, from the reference FLAC that
    // metaflac made. The check then holds the output's first picture against them.
    const auto figuresOf = [](const std::string& picture) {
        const std::string want = PictureFigures(picture + ".flac");
        return [want](const std::string& out) {
            const std::string got = PictureFigures(out);
            return got == want ? "" : "picture figures " + got + ", metaflac's " + want;
        };
    };
    const std::string jpeg = sources_.File("cover.jpg"), png = sources_.File("palette.png");
    // The references: a JPEG of three 8-bit samples, a PNG of a palette.
    ASSERT_EQ(PictureFigures(jpeg + ".flac"), "32 32 24 0");
    // Only the nine characters of width, height and depth are fixed here. The number of colours is
    // left to metaflac's own reading of the palette, and the outputs are compared with that.
    ASSERT_EQ(PictureFigures(png + ".flac").substr(0, 9), "40 30 24 ");
    Judge({
        {"year.mp3", ".opus", How::kSaveAs, {Clean("opusinfo"), figuresOf(jpeg)}},
        {"year.mp3", ".flac", How::kSaveAs, {figuresOf(jpeg)}},
        {"year.mp3", ".ogg", How::kSaveAs, {figuresOf(jpeg)}},
        {"palette.mp3", ".opus", How::kSaveAs, {Clean("opusinfo"), figuresOf(png)}},
        {"palette.mp3", ".flac", How::kSaveAs, {figuresOf(png)}},
    });
}

TEST_F(SavesKeepDataGui, RepeatedKeysKeepEveryValueInOrder)
{
    const std::vector<std::string> artists = {"First Artist", "Second Artist"}, genres = {"Jazz", "Blues"};
    // sox's comment first, then the one added after it.
    const std::vector<std::string> comments = {"Processed by SoX", "Second comment"};
    // The same three checks for each tool that lists KEY=value lines; the indent is a tab for
    // opusinfo and empty for the others. InOrder copies the lists, so capturing them by reference
    // here is enough.
    const auto vorbis = [&](const std::vector<std::string>& tool, const std::string& indent) {
        return std::vector<Check>{InOrder(tool, indent + "ARTIST=", artists), InOrder(tool, indent + "GENRE=", genres),
                                  InOrder(tool, indent + "COMMENT=", comments)};
    };
    // mutagen reads an ID3v2.3 text as it is stored; an M4A item's values one per data atom.
    const auto mutagenSays = [](const std::string& expression, const std::string& want) {
        return [=](const std::string& out) {
            // The expression is pasted into a print call with t as the file's tags, so it must be
            // Python; what comes back is Python's own way of writing the value, brackets and
            // quotes included.
            const std::string got = Mutagen("t = mutagen.File(sys.argv[1]).tags\nprint(" + expression + ")", out);
            return got == want ? "" : "mutagen " + expression + ": " + got + ", want " + want;
        };
    };
    Judge({
        {"multi.flac", ".flac", How::kSaveAs, vorbis(kFlacTags, "")},
        {"multi.flac", ".ogg", How::kSaveAs, vorbis(kOggTags, "")},
        {"multi.flac", ".opus", How::kSaveAs, vorbis(kOpusInfo, "\t")},
        {"multi.flac", ".flac", How::kBatchKeep, vorbis(kFlacTags, "")},
        {"multi.flac",
         ".mp3",
         How::kSaveAs,
         {mutagenSays("t.version", "(2, 3, 0)"), mutagenSays("t['TPE1'].text", "['First Artist/Second Artist']"),
          mutagenSays("t['TCON'].text", "['Jazz/Blues']"),
          mutagenSays("t.getall('COMM')[0].text", "['Processed by SoX/Second comment']")}},
        {"multi.flac",
         ".m4a",
         How::kSaveAs,
         {mutagenSays("t['\\xa9ART']", "['First Artist', 'Second Artist']"),
          mutagenSays("t['\\xa9gen']", "['Jazz', 'Blues']"),
          mutagenSays("t['\\xa9cmt']", "['Processed by SoX', 'Second comment']")}},
    });
}

TEST_F(SavesKeepDataGui, OggAndOpusCoversReachEveryTarget)
{
    const std::string jpeg = Slurp(sources_.File("cover.jpg"));
    // mutagen's bytes of the output's first picture, whatever holds it.
    const Check mutagenPicture = [jpeg](const std::string& out) {
        // The picture is written as raw bytes and taken through Output. The Mutagen helper would
        // not do, since its Trim could cut bytes off the end of the picture that happen to be line
        // breaks.
        const std::string bytes = Output(
            {"/usr/bin/python3", "-c",
             "import sys, mutagen\n"
             "f = mutagen.File(sys.argv[1])\n"
             "t = f.tags\n"
             "d = None\n"
             "if hasattr(f, 'pictures') and f.pictures: d = f.pictures[0].data\n"
             "elif t is not None and hasattr(t, 'getall') and t.getall('APIC'): d = t.getall('APIC')[0].data\n"
             "elif t is not None and 'covr' in t: d = bytes(t['covr'][0])\n"
             "sys.stdout.buffer.write(d or b'')",
             out});
        return bytes == jpeg ? "" : "mutagen's picture: " + std::to_string(bytes.size()) + " bytes, want the JPEG";
    };
    const std::string scratch = scratch_.File("");
    std::vector<Row> rows;
    for (const char* source : {"cover.ogg", "cover.opus"}) {
        for (const char* target : {".mp3", ".m4a", ".wav", ".aiff"})
            rows.push_back({source, target, How::kSaveAs, {mutagenPicture, PictureOut(jpeg, scratch)}});
        // In a FLAC the cover must become a picture block, so besides the picture itself the row
        // asks that the comment it came from is gone.
        rows.push_back({source,
                        ".flac",
                        How::kSaveAs,
                        {mutagenPicture, PictureOut(jpeg, scratch), NoLine(kFlacTags, "METADATA_BLOCK_PICTURE=")}});
    }
    // The cover once: as the picture it became, not also as a comment kept.
    const Check oneCover = [](const std::string& out) {
        // The line break in front lets a key on the first line be counted like the others.
        const std::string listing = "\n" + Output({"vorbiscomment", "-l", out});
        size_t n = 0;
        // Each search starts one character after the last hit, so a comment is counted once.
        // PictureComment looks at the first picture only and would not notice a second.
        for (size_t at = listing.find("\nMETADATA_BLOCK_PICTURE="); at != std::string::npos;
             at = listing.find("\nMETADATA_BLOCK_PICTURE=", at + 1))
            ++n;
        return n == 1 ? "" : std::to_string(n) + " picture comments";
    };
    rows.push_back({"cover.ogg", ".ogg", How::kSaveAs, {PictureComment(kOggTags, jpeg), oneCover}});
    rows.push_back({"cover.opus", ".ogg", How::kSaveAs, {PictureComment(kOggTags, jpeg), oneCover}});
    Judge(rows);
}

TEST_F(SavesKeepDataGui, TrackAndDiscCountsReachM4a)
{
    // The same two lines are asked for whether the source had number and total under separate keys
    // or as "3/12" in one frame.
    const Check track = Listed(kFormatTags, "TAG:track=3/12"), disc = Listed(kFormatTags, "TAG:disc=1/2");
    Judge({
        {"counted.flac", ".m4a", How::kSaveAs, {track, disc}},
        {"counted.mp3", ".m4a", How::kSaveAs, {track, disc}},
        {"counted.ogg", ".m4a", How::kSaveAs, {track}},
        {"counted.flac", ".m4a", How::kBatchConvert, {track, disc}},
    });
}

TEST_F(SavesKeepDataGui, DepthFromTheDecoderWhereNoHeaderProbeReadsIt)
{
    // What Debian's tools say the sources hold.
    ASSERT_EQ(ProbeAudioStream(sources_.File("alac24.m4a"), "codec_name,bits_per_raw_sample"), "alac,24");
    // The sources are checked first, so a tool that wrote another depth is reported here and is
    // not taken for a fault in the save.
    ASSERT_EQ(ProbeAudioStream(sources_.File("flac24.mkv"), "codec_name,bits_per_raw_sample"), "flac,24");
    ASSERT_EQ(Trim(Output({"soxi", "-b", sources_.File("deep24.w64")})), "24");
    std::vector<Row> rows;
    for (const char* source : {"alac24.m4a", "deep24.w64", "flac24.mkv"})
        for (const char* target : {".wav", ".flac"})
            rows.push_back({source, target, How::kSaveAs, {Soxi("-b", "24"), SamplesOf(source)}});
    rows.push_back({"alac24.m4a", ".aiff", How::kSaveAs, {Soxi("-b", "24"), SamplesOf("alac24.m4a")}});
    // One source goes through the converting batch too, so the depth is also asked of a save that
    // was not started with -saveas.
    rows.push_back({"flac24.mkv", ".wav", How::kBatchConvert, {Soxi("-b", "24"), SamplesOf("flac24.mkv")}});
    Judge(rows);
}
