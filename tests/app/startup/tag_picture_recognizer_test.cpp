/*
 * Builds small ID3v2 tags in memory around real ffmpeg-made pictures and checks which of them the
 * tag reader keeps and what file extension each one gets. The helpers assemble a tag from the
 * inside out: a frame body, its size, then the tag header around all frames. Each tag is written
 * ahead of filler bytes, parsed into a TagSet and read back picture by picture. The recognizer is
 * process-wide state, so it is installed before the first parse and cleared at the end.
 */
#include "app/startup/startup_seams.h"
#include "audio/meta/tags/id3v2_tag.h"
#include "audio/meta/tags/picture_recognizer.h"
#include "audio/meta/tags/picture_tags.h"
#include "audio/meta/tags/tag_set.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Writes the low n bytes of v, highest first: Be(300, 3) gives 00 01 2C. Frame sizes take four
// bytes in 2.3 and three in 2.2.
std::string Be(uint32_t v, int n)
{
    std::string out;
    for (int i = n - 1; i >= 0; --i)
        out += char(v >> (8 * i) & 0xFF);
    return out;
}

// Seven bits per byte with the top bit clear, so 1000 becomes 00 00 07 68. Four bytes hold 28
// bits.
std::string Syncsafe(uint32_t v)
{
    return std::string{char(v >> 21 & 0x7F), char(v >> 14 & 0x7F), char(v >> 7 & 0x7F), char(v & 0x7F)};
}

// The two zero bytes are the revision and the flags. The size counts the frames without this
// ten-byte header.
std::string Tag(int major, const std::string& frames)
{
    return std::string("ID3") + char(major) + std::string(2, '\0') + Syncsafe(uint32_t(frames.size())) + frames;
}

// Picture frames whose format the reader must recognise: the 2.2 frame's
// format field is never trusted, and 2.3 MIME types here name no known subtype.
TEST(TagPictureRecognizer, TheInstalledRecognizerNamesPicturesByTheirBytes)
{
    char tmpl[] = "/tmp/klangor-tagpics-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string root = tmpl;
    setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
    setenv("HOME", root.c_str(), 1);
    const std::string make = "ffmpeg -v error -f lavfi -i testsrc=s=20x12 -frames:v 1 -y ";
    ASSERT_EQ(system((make + "'" + root + "/p.jpg' && " + make + "-pix_fmt rgb24 '" + root + "/p.png' && " + make +
                      "-pix_fmt bgr24 '" + root + "/p.bmp'")
                         .c_str()),
              0);
    const std::string jpg = ReadAll(root + "/p.jpg"), png = ReadAll(root + "/p.png"), bmp = ReadAll(root + "/p.bmp");

    SetPictureRecognizer(nullptr);
    InstallPictureRecognizer();

    auto apic = [](const std::string& mime, uint8_t type, const std::string& data) {
        const std::string body = std::string(1, '\0') + mime + '\0' + char(type) + '\0' + data;
        return "APIC" + Be(uint32_t(body.size()), 4) + std::string(2, '\0') + body;
    };
    // A 2.2 frame has no flag bytes, and its format is three characters without a terminator, so
    // the type byte follows directly.
    auto pic = [](const char* format, uint8_t type, const std::string& data) {
        const std::string body = std::string(1, '\0') + format + char(type) + "d" + '\0' + data;
        return "PIC" + Be(uint32_t(body.size()), 3) + body;
    };
    struct Case
    {
        const char* what;
        std::string tag;
        std::string extensions; // of the pictures kept, in order
        std::string pictures[3];
    } cases[] = {
        {"2.3 by bytes",
         Tag(3, apic("image/x-thing", 3, png) + apic("", 4, bmp) + apic("application/octet-stream", 5, "junk") +
                    apic("image/jpg", 6, jpg)),
         ".png.bmp.jpg",
         {png, bmp, jpg}},
        {"2.2 format field ignored", Tag(2, pic("PNG", 3, jpg) + pic("JPG", 4, "not a picture") + pic("BMP", 3, png)),
         ".jpg.png",
         {jpg, png}},
    };
    for (const Case& c : cases) {
        const std::string path = root + "/tag.mp3";
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            // 0xAA lacks the set high bits of an MPEG frame sync, so the filler cannot pass for
            // audio.
            out << c.tag << std::string(1000, '\xAA');
        }
        TagSet tags;
        const int fd = open(path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        EXPECT_TRUE(ReadID3v2Tag(&tags, fd, 0));
        close(fd);
        std::string extensions;
        // The index counts kept pictures, so a dropped one leaves no gap: in the first case "junk"
        // is skipped and index 2 is the JPEG.
        for (uint32_t i = 0; i < 3; ++i) {
            std::string file, description;
            uint8_t type = 0;
            if (!GetPicture(tags, i, &file, &description, &type))
                break;
            extensions += file.substr(file.size() - 4);
            EXPECT_EQ(ReadAll(file), c.pictures[i]) << c.what << " " << i;
        }
        EXPECT_EQ(extensions, c.extensions) << c.what;
    }
    SetPictureRecognizer(nullptr);
    (void)system(("rm -rf '" + root + "'").c_str());
}

} // namespace
