/*
 * Feeds RecognizePictureData real pictures, damaged ones and plain text, and checks the file
 * extension it returns or the null pointer it gives on refusal. ffmpeg writes the real pictures
 * into a temporary folder, which is removed at the end. A matching signature is not enough: the
 * junk and cut-short cases expect null, so the recogniser has to look beyond the first bytes.
 */
#include "image/codecs/picture_recognition.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Pictures from ffmpeg, an outside encoder.
std::string MakePicture(const std::string& folder, const char* name, const char* pixelFormat)
{
    const std::string path = folder + "/" + name;
    const std::string command = "ffmpeg -v error -f lavfi -i testsrc=s=24x16 -frames:v 1 " +
                                std::string(pixelFormat) + " -y '" + path + "'";
    // A non-fatal check, since gtest's fatal assertions need a function that returns void.
    EXPECT_EQ(system(command.c_str()), 0) << command;
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(PictureRecognition, DecodedFormatsAndEverythingElse)
{
    char tmpl[] = "/tmp/klangor-recognise-XXXXXX";
    // mkdtemp replaces the six X's in place, so the name has to sit in a writable array.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string folder = tmpl;
    const std::string jpg = MakePicture(folder, "a.jpg", "");
    const std::string png = MakePicture(folder, "a.png", "-pix_fmt rgb24");
    const std::string bmp = MakePicture(folder, "a.bmp", "-pix_fmt bgr24");
    ASSERT_EQ(jpg.substr(0, 2), "\xFF\xD8");
    ASSERT_EQ(png.substr(1, 3), "PNG");
    ASSERT_EQ(bmp.substr(0, 2), "BM");
    struct Case
    {
        const char* what;
        std::string bytes;
        const char* expected;
    } cases[] = {
        {"JPEG", jpg, ".jpg"},
        {"PNG", png, ".png"},
        {"BMP", bmp, ".bmp"},
        {"JPEG signature over junk", "\xFF\xD8\xFF" + std::string(200, 'j'), nullptr},
        {"PNG signature over junk", png.substr(0, 8) + std::string(200, 'j'), nullptr},
        {"BMP signature over junk", "BM" + std::string(200, 'j'), nullptr},
        {"PNG cut short", png.substr(0, 40), nullptr},
        {"text", "just some text, not a picture", nullptr},
    };
    for (const Case& c : cases) {
        const char* got = RecognizePictureData(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
        // The message in the else branch streams got only when the check has failed, and then got
        // is not null.
        if (c.expected)
            EXPECT_STREQ(got, c.expected) << c.what;
        else
            EXPECT_EQ(got, nullptr) << c.what << " gave " << got;
    }
    EXPECT_EQ(RecognizePictureData(nullptr, 10), nullptr);
    EXPECT_EQ(RecognizePictureData(reinterpret_cast<const uint8_t*>(png.data()), 0), nullptr);
    (void)system(("rm -rf '" + folder + "'").c_str());
}

} // namespace
