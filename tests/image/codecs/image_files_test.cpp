/*
 * Saves pictures under names of different kinds, loads them or outside files back, and checks the
 * results mostly with command-line tools such as file, identify, convert and dwebp, so a writer
 * and reader sharing one mistake do not pass. The fixture gives each test a 64 x 48 picture and a
 * folder of its own, and many tests end by counting what was left behind in the caches. In these
 * tests a save answers 0 for success and 2 for refusal, while a load answers a bit count or 0. The
 * converter finder and the resources folder are process-wide settings, so they are reset after
 * use.
 */
#include "image/codecs/image_files.h"

#include "core/text/paths.h"
#include "image/codecs/image_decoder.h"
#include "image/codecs/image_encoder.h"
#include "image/codecs/webp_converter.h"
#include "tests/audio/io/private_caches_fixture.h"
#include "tests/image/codecs/codec_fixtures_helper.h"
#include "file_mode_cases.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// A missing file and an empty one both give an empty string, so comparing with "keep" also proves
// that the file still exists.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces what the file held. The unnamed stream is destroyed at the end of the statement, which
// flushes and closes the file before a tool or a load opens it.
void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The converter programs as Debian installs them, or a stand-in folder.
void UseConverterFolder(const std::string& folder)
{
    // The folder is captured by value because the finder is called long after this function has
    // returned. It names cwebp even for loads: the loading test puts only a dwebp script in the
    // folder and relies on it being found beside that name.
    SetWebpConverterFinder([folder](LTaskContext*, std::string& out) {
        out = folder + "/cwebp";
        return true;
    });
}

class ImageFilesTest : public PrivateCachesTest
{
protected:
    void SetUp() override
    {
        PrivateCachesTest::SetUp();
        UseConverterFolder("/usr/bin");
        MakeRampImage(&image, 64, 48);
    }
    void TearDown() override
    {
        // Drops the finder so that a script folder chosen by one test does not reach the next.
        SetWebpConverterFinder(nullptr);
        PrivateCachesTest::TearDown();
    }
    // Builds the path without creating anything, so a test can also use it to check that a file is
    // absent.
    std::string Out(const std::string& name) const { return dir_ + "/" + name; }
    // Hidden names in the test folder: siblings a save left behind.
    size_t HiddenEntries() const
    {
        // The iterator leaves out "." and ".." and does not go into subfolders, so each dot name
        // counted is a real entry directly in the test folder.
        size_t n = 0;
        for (const auto& e : std::filesystem::directory_iterator(dir_))
            n += e.path().filename().string()[0] == '.';
        return n;
    }

    LImageBuffer image;
};

// The extension alone selects the format here, as the same picture is saved under each name. The
// expected texts are looked for inside file's answer, which usually carries more detail than the
// part that matters.
TEST_F(ImageFilesTest, SixFormatsGiveFilesTheOutsideToolsRecognise)
{
    struct Case
    {
        const char* name;
        const char* fileSays;
    };
    const Case cases[] = {
        {"out.png", "PNG image data, 64 x 48"},
        {"out.jpg", "JPEG image data"},
        {"out.tif", "TIFF image data"},
        {"out.heic", "ISO Media"},
        {"out.webp", "RIFF (little-endian) data, Web/P image"},
        {"out.svg", "SVG Scalable Vector Graphics image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(SaveImageFile(&image, Out(c.name).c_str()), 0);
        EXPECT_NE(FileType(Out(c.name)).find(c.fileSays), std::string::npos) << FileType(Out(c.name));
    }
    // "ISO Media" fits many containers, video among them, so the HEIC file must also be called
    // HEIF.
    EXPECT_NE(FileType(Out("out.heic")).find("HEIF"), std::string::npos);
    // Recognising a WebP takes just its header; dwebp has to decode the whole picture to exit with
    // 0.
    EXPECT_EQ(RunToolCapture({"dwebp", Out("out.webp"), "-o", "/dev/null"}).status, 0);

    // The SVG embeds exactly the PNG form of the picture.
    const std::string svg = ReadAll(Out("out.svg"));
    const std::string lead = "data:image/png;base64,";
    const size_t from = svg.find(lead);
    ASSERT_NE(from, std::string::npos);
    const size_t to = svg.find('"', from);
    // The payload begins after the 22 characters of the lead and stops before the closing quote.
    // With the lead at 100 and the quote at 200, 78 characters are taken from position 122.
    WriteAll(Out("embedded.b64"), svg.substr(from + lead.size(), to - from - lead.size()));
    const ToolResult decoded = RunToolCapture({"base64", "-d", Out("embedded.b64")});
    ASSERT_EQ(decoded.status, 0);
    // Comparing whole files needs the PNG encoder to give the same bytes for the same picture on
    // both saves; a timestamp or other varying data in the PNG would break this.
    EXPECT_EQ(decoded.out, ReadAll(Out("out.png")));
    // No temporary file or folder is left in the caches.
    EXPECT_EQ(CacheEntries(), 0u);
}

// Each target is filled beforehand, so a save that opens or truncates it before refusing is caught
// by the changed contents, not just by the return value.
TEST_F(ImageFilesTest, RefusedSavesLeaveTheTargetAndNoTemporaryFile)
{
    // No extension, a dot only in a folder, raw types the encoder refuses.
    const char* names[] = {"noext", "a.b/plain", "shot.dng", "shot.cr2"};
    // Looking for the last dot in the whole path would take "b/plain" as the extension of this
    // file, so the search has to stay within the file name.
    std::filesystem::create_directory(Out("a.b"));
    for (const char* name : names) {
        SCOPED_TRACE(name);
        WriteAll(Out(name), "keep");
        EXPECT_EQ(SaveImageFile(&image, Out(name).c_str()), 2);
        EXPECT_EQ(ReadAll(Out(name)), "keep");
        EXPECT_EQ(CacheEntries(), 0u);
    }
    // An own-format writer that refuses the picture: TGA holds no width past 65535.
    LImageBuffer tooWide;
    // At three bytes a pixel this is one row of 210,000 bytes, a picture that can be created
    // without trouble; the refusal has to come from the writer, after the name was accepted.
    ASSERT_TRUE(tooWide.Create(LImageFormat::Make(kPixelFormatBGR24, 70000, 1)));
    WriteAll(Out("wide.tga"), "keep");
    EXPECT_EQ(SaveImageFile(&tooWide, Out("wide.tga").c_str()), 2);
    EXPECT_EQ(ReadAll(Out("wide.tga")), "keep");
    EXPECT_EQ(CacheEntries(), 0u);
    // Here no file exists beforehand, so the refused save must not leave an empty one either.
    EXPECT_EQ(SaveImageFile(&image, Out("none").c_str()), 2);
    EXPECT_FALSE(std::filesystem::exists(Out("none")));
    // A buffer on which Create was never called has no pixels to write, so the save is refused
    // although the extension is a good one.
    LImageBuffer empty;
    EXPECT_EQ(SaveImageFile(&empty, Out("empty.png").c_str()), 2);
    EXPECT_FALSE(std::filesystem::exists(Out("empty.png")));
    EXPECT_EQ(CacheEntries(), 0u);
    EXPECT_EQ(HiddenEntries(), 0u);
}

TEST_F(ImageFilesTest, SavesFollowTheFileModeRule)
{
    // The helper runs its own numbered cases through these two callbacks: the first turns a case
    // number into a path, the second saves there and reports success as a bool.
    ExpectFileModeRule([&](int n) { return Out("mode" + std::to_string(n) + ".png"); },
                       [&](const std::string& path) { return SaveImageFile(&image, path.c_str()) == 0; });
    EXPECT_NE(FileType(LinkedFileOf(Out("mode3.png"))).find("PNG image data, 64 x 48"), std::string::npos);
    EXPECT_EQ(HiddenEntries(), 0u);
}

// The upper-case extension must select PNG just as the lower-case one does, and none of the old
// text may be left for file to report.
TEST_F(ImageFilesTest, SavingReplacesAnExistingFileAndIgnoresCase)
{
    WriteAll(Out("OLD.PNG"), "old contents");
    ASSERT_EQ(SaveImageFile(&image, Out("OLD.PNG").c_str()), 0);
    EXPECT_NE(FileType(Out("OLD.PNG")).find("PNG image data, 64 x 48"), std::string::npos);
}

// On another volume than the caches folder the picture is written to a
// hidden sibling in the target's own folder and renamed over it, as the
// change notices of both folders show: no copy across volumes, nothing made
// in the caches.
TEST_F(ImageFilesTest, AnotherVolumeIsWrittenThroughASiblingThere)
{
    // mkdtemp overwrites the six X's in place, so this has to be a writable array; afterwards it
    // holds the path of the new folder.
    char pattern[] = "/dev/shm/klangor-images-XXXXXX";
    struct stat shm, caches;
    if (!mkdtemp(pattern))
        GTEST_SKIP() << "no /dev/shm";
    const std::string folder = pattern;
    const std::string target = folder + "/other.png";
    // Equal device numbers mean one volume, where the route tested here would not be needed, so
    // the test is skipped after removing its folder.
    if (stat(pattern, &shm) != 0 || stat(dir_.c_str(), &caches) != 0 || shm.st_dev == caches.st_dev) {
        std::filesystem::remove_all(pattern);
        GTEST_SKIP() << "/dev/shm is on the caches' volume";
    }
    // The target must exist before the watch starts: its inode is compared after the save, and its
    // own creation must not show up among the notices.
    WriteAll(target, "old contents");
    struct stat before;
    ASSERT_EQ(stat(target.c_str(), &before), 0);
    // The caches folder is watched too: a temporary made there and copied
    // over would leave the same notices in the target's folder.
    const std::filesystem::path cacheFolder = dir_ + "/cache/klangor";
    // A watch can be placed only on an existing folder, so the caches folder is made ahead of the
    // save. Replacing the permissions leaves owner access alone, whatever the umask allowed.
    std::filesystem::create_directories(cacheFolder);
    for (const auto& made : {cacheFolder.parent_path(), cacheFolder})
        std::filesystem::permissions(made, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
    // Without the non-blocking flag the read loop below would hang once the queue is empty; with
    // it, read answers -1 and the loop ends.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, pattern, IN_CREATE | IN_MOVED_FROM | IN_MOVED_TO | IN_OPEN), 0);
    const int cacheWatch = inotify_add_watch(watch, cacheFolder.c_str(), IN_CREATE | IN_MOVED_TO);
    ASSERT_GE(cacheWatch, 0);
    EXPECT_EQ(SaveImageFile(&image, target.c_str()), 0);
    // The notices of the save, in order: "+name" made, "<name" moved away, ">name" moved in.
    std::vector<std::string> notices;
    std::vector<std::string> inCaches;
    // The bytes are read as inotify_event records, so the buffer needs the alignment of that type.
    alignas(inotify_event) char buffer[8192];
    for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;) {
        // Records vary in length: each is a fixed header followed by e->len bytes of padded name,
        // and the next one starts right behind. Stepping by the header size alone would land
        // inside a name.
        for (char* at = buffer; at < buffer + n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(at);
            // An event about the watched folder itself, such as its being opened, carries no name
            // and has a length of 0.
            const std::string name = e->len ? e->name : "";
            // Both folders share one queue, and the watch number tells them apart. The position
            // has to advance before continue, or the same record would be read forever.
            if (e->wd == cacheWatch) {
                inCaches.push_back(name);
                at += sizeof(inotify_event) + e->len;
                continue;
            }
            if (e->mask & IN_CREATE)
                notices.push_back("+" + name);
            if (e->mask & IN_MOVED_FROM)
                notices.push_back("<" + name);
            if (e->mask & IN_MOVED_TO)
                notices.push_back(">" + name);
            // Opening the hidden sibling is expected and not recorded. Opening the target itself
            // would mean its contents were written in place, and the extra notice would break the
            // count of three.
            if ((e->mask & IN_OPEN) && name == "other.png")
                notices.push_back("opened other.png");
            at += sizeof(inotify_event) + e->len;
        }
    }
    close(watch);
    EXPECT_TRUE(inCaches.empty()) << ::testing::PrintToString(inCaches);
    // This must stop the test on failure, since the lines below index the first three notices.
    ASSERT_EQ(notices.size(), 3u) << ::testing::PrintToString(notices);
    EXPECT_EQ(notices[0][0], '+');
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // the rest of the sibling's name is left open.
    EXPECT_EQ(notices[0].rfind("+.other.", 0), 0u) << notices[0];
    // The name moved away must be the very name that was made, which ties the rename to the new
    // sibling.
    EXPECT_EQ(notices[1], "<" + notices[0].substr(1));
    EXPECT_EQ(notices[2], ">other.png");
    struct stat after;
    ASSERT_EQ(stat(target.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino); // renamed over, not written into
    EXPECT_NE(FileType(target).find("PNG image data, 64 x 48"), std::string::npos);
    EXPECT_EQ(CacheEntries(), 0u);
    // Counts all entries, hidden ones included: the target must be the only one left.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()),
              1);
    std::filesystem::remove_all(pattern);
}

// Covers three ways a converter can go wrong: no output with a failing status, output with a
// failing status, and a good status with an empty file. Checking just the status or just the
// file's existence would let one of them through. The shell loop leaves the last argument in
// $last, which is the output path.
TEST_F(ImageFilesTest, AFailingConverterFailsTheWebpSaveAndLeavesNoFolder)
{
    // One exits 1 at once; one writes its output and still exits 1; one writes an empty file.
    const char* scripts[] = {
        "#!/bin/sh\nexit 1\n",
        "#!/bin/sh\nfor a; do last=$a; done\nprintf 'RIFF' > \"$last\"\nexit 1\n",
        "#!/bin/sh\nfor a; do last=$a; done\n: > \"$last\"\nexit 0\n",
    };
    const std::string folder = Out("converter");
    std::filesystem::create_directory(folder);
    UseConverterFolder(folder);
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        WriteAll(folder + "/cwebp", script);
        // A file written through a stream gets no execute permission, so without this the script
        // could not be started.
        chmod((folder + "/cwebp").c_str(), 0755);
        EXPECT_EQ(SaveImageFile(&image, Out("x.webp").c_str()), 2);
        EXPECT_FALSE(std::filesystem::exists(Out("x.webp")));
        EXPECT_EQ(CacheEntries(), 0u);
    }
    // Once the finder is taken away, the WebP save must fail with the same 2 and leave nothing in
    // the caches.
    SetWebpConverterFinder(nullptr);
    EXPECT_EQ(SaveImageFile(&image, Out("x.webp").c_str()), 2);
    EXPECT_EQ(CacheEntries(), 0u);
}

TEST_F(ImageFilesTest, WebpTheLibraryRefusesGoesThroughTheConverter)
{
    // The PNG32 prefix makes convert write an alpha channel, hence the 32 bits expected below. A 5
    // x 7 size shows that the picture came from the script.
    ASSERT_EQ(RunToolCapture({"convert", "-size", "5x7", "gradient:red-blue", "PNG32:" + Out("stand-in.png")}).status,
              0);
    WriteAll(Out("damaged.webp"), std::string("RIFF\x20\0\0\0WEBPVP8 ") + std::string(24, 'x'));
    const std::string folder = Out("converter");
    std::filesystem::create_directory(folder);
    UseConverterFolder(folder);
    // The script is held as a string because it is put together with the test's own path; bits of
    // 0 means the load must fail. The second script delivers a good PNG but exits 1, and the third
    // exits 0 without writing a file, so status and output both have to be right.
    struct Case
    {
        std::string script;
        uint32_t bits;
    };
    const Case cases[] = {
        // The converter's answer is read as its PNG: arguments -mt, input, -o, output.
        {"#!/bin/sh\n[ \"$1\" = -mt ] && [ \"$3\" = -o ] && cp '" + Out("stand-in.png") + "' \"$4\"\n", 32},
        {"#!/bin/sh\ncp '" + Out("stand-in.png") + "' \"$4\"\nexit 1\n", 0},
        {"#!/bin/sh\nexit 0\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        WriteAll(folder + "/dwebp", c.script);
        chmod((folder + "/dwebp").c_str(), 0755);
        LImageBuffer picture;
        EXPECT_EQ(LoadImageFile(&picture, Out("damaged.webp").c_str()), c.bits);
        if (c.bits) {
            EXPECT_EQ(picture.format.width, 5);
            EXPECT_EQ(picture.format.height, 7);
        }
        EXPECT_EQ(CacheEntries(), 0u);
    }
}

// A PNG header that names a picture of 2^32 bytes or more is refused before
// any pixel block is taken.
TEST_F(ImageFilesTest, OversizedHeadersAreRefused)
{
    // Computes the CRC-32 that PNG chunks carry, bit by bit. The subtraction gives all ones when
    // the lowest bit is set and 0 otherwise, so the polynomial is applied without a branch. The
    // sums must be correct, or the picture could be refused for a bad checksum instead of its
    // size.
    auto crc = [](const std::string& bytes) {
        uint32_t c = 0xFFFFFFFFu;
        for (unsigned char b : bytes) {
            c ^= b;
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return c ^ 0xFFFFFFFFu;
    };
    // PNG stores numbers with the highest byte first: 100000 is 0x000186A0 and becomes 00 01 86
    // A0.
    auto be32 = [](uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    // The length counts the data alone, while the checksum covers the type and the data.
    auto chunk = [&](const std::string& type, const std::string& data) {
        return be32(uint32_t(data.size())) + type + data + be32(crc(type + data));
    };
    // 100,000 x 50,000 RGBA: 20 GB of pixels.
    const std::string ihdr = be32(100000) + be32(50000) + std::string{8, 6, 0, 0, 0};
    // 100,000 x 50,000 x 4 is 20,000,000,000 bytes, which cut to 32 bits would look like
    // 2,820,130,816. The explicit lengths keep the zero bytes that would otherwise end the
    // strings.
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) +
                            chunk("IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) + chunk("IEND", "");
    LImageBuffer picture;
    EXPECT_EQ(DecodeImageFromMemory(&picture, reinterpret_cast<const uint8_t*>(png.data()), png.size(), 4), 0u);
    EXPECT_FALSE(picture.IsValid());
}

TEST_F(ImageFilesTest, LoadingRefusesMissingAndUnknownFiles)
{
    LImageBuffer target;
    EXPECT_EQ(LoadImageFile(&target, Out("missing.png").c_str()), 0u);
    WriteAll(Out("notes.txt"), "text");
    EXPECT_EQ(LoadImageFile(&target, Out("notes.txt").c_str()), 0u);
    // The signature is right, so the file passes for a PNG at first sight and has to fail in the
    // decoding that follows.
    WriteAll(Out("broken.png"), "\x89PNG\r\n\x1a\n not really");
    EXPECT_EQ(LoadImageFile(&target, Out("broken.png").c_str()), 0u);
    // A file of no bytes offers nothing to recognise and must give 0 like the others.
    WriteAll(Out("empty.jpg"), "");
    EXPECT_EQ(LoadImageFile(&target, Out("empty.jpg").c_str()), 0u);
}

TEST_F(ImageFilesTest, AlphaSurvivesPngTiffAndWebpButNotJpeg)
{
    struct Case
    {
        const char* name;
        uint32_t bits;
        bool keepsAlpha;
        int tolerance;
    };
    // The tolerance follows what each format loses. For TIFF, 200 at alpha 128 is stored as 100
    // (200 x 128 / 255 = 100.4) and comes back as 199, one off. PNG must match exactly.
    const Case cases[] = {
        {"a.png", 32, true, 0},
        {"a.tif", 32, true, 1}, // read back through associated alpha
        {"a.webp", 32, true, 40},
        {"a.jpg", 24, false, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(SaveImageFile(&image, Out(c.name).c_str()), 0);
        LImageBuffer back;
        ASSERT_EQ(LoadImageFile(&back, Out(c.name).c_str()), c.bits);
        ASSERT_EQ(back.format.width, 64);
        ASSERT_EQ(back.format.height, 48);
        // A half-transparent pixel: its colour as it was (never blended with a background).
        const uint8_t* was = PixelAt(image, 50, 20);
        const uint8_t* got = PixelAt(back, 50, 20);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(got[k], was[k], c.tolerance) << k;
        // The 24 answered for a JPEG describes the file, not the buffer: the loaded pixels still
        // have a fourth byte, filled with 255.
        EXPECT_EQ(got[3], c.keepsAlpha ? 128 : 255);
        EXPECT_EQ(PixelAt(back, 10, 10)[3], 255);
    }
}

TEST_F(ImageFilesTest, ResolutionIsWrittenAsDotsPerInchAndReadBackAsPixelsPerMetre)
{
    image.format.resolutionX = image.format.resolutionY = 3780;
    struct Case
    {
        const char* name;
        double dpi; // as identify reports it
        uint32_t readBack;
    };
    // 3780 pixels per metre x 0.0254 is 96.012 per inch. PNG keeps the metric number, while the
    // JPEG holds 96, and 96 / 0.0254 = 3779.5 must round up to give 3780 again. For HEIC a dpi of
    // 0 skips identify, and no resolution is expected back.
    const Case cases[] = {
        {"r.png", 96.012, 3780},
        {"r.jpg", 96.0, 3780},
        {"r.tif", 96.012, 3780},
        {"r.heic", 0.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(SaveImageFile(&image, Out(c.name).c_str()), 0);
        if (c.dpi > 0) {
            const ToolResult said =
                RunToolCapture({"identify", "-units", "PixelsPerInch", "-format", "%x", Out(c.name)});
            ASSERT_EQ(said.status, 0);
            // The margin of 0.002 is narrow enough to tell 96.012 from 96. atof stops at the first
            // character that is not part of the number, so a unit behind it does no harm.
            EXPECT_NEAR(std::atof(said.out.c_str()), c.dpi, 0.002) << said.out;
        }
        LImageBuffer back;
        ASSERT_NE(LoadImageFile(&back, Out(c.name).c_str()), 0u);
        EXPECT_EQ(back.format.resolutionX, c.readBack);
        EXPECT_EQ(back.format.resolutionY, c.readBack);
    }
    // Without a resolution nothing is written, and nothing is read.
    image.format.resolutionX = image.format.resolutionY = 0;
    ASSERT_EQ(SaveImageFile(&image, Out("n.png").c_str()), 0);
    // pHYs is the PNG chunk that holds the resolution, and it must be absent rather than present
    // with zeros.
    EXPECT_EQ(RunToolCapture({"identify", "-verbose", Out("n.png")}).out.find("pHYs"), std::string::npos);
    LImageBuffer back;
    ASSERT_EQ(LoadImageFile(&back, Out("n.png").c_str()), 32u);
    EXPECT_EQ(back.format.resolutionX, 0u);
}

TEST_F(ImageFilesTest, JpegIsWrittenAtFullQualityByDefault)
{
    ASSERT_EQ(SaveImageFile(&image, Out("q.jpg").c_str()), 0);
    // identify estimates the quality from the file's quantisation tables, so this checks what was
    // really encoded.
    EXPECT_EQ(RunToolCapture({"identify", "-format", "%Q", Out("q.jpg")}).out, "100");
}

TEST_F(ImageFilesTest, TheBytesDecideTheReaderAndMemoryAgreesWithTheFile)
{
    ASSERT_EQ(RunToolCapture({"convert", "-size", "20x10", "gradient:red-blue", Out("g.jpg")}).status, 0);
    // A JPEG named as a PNG still decodes; named as a BMP it goes to the BMP route and fails.
    std::filesystem::copy_file(Out("g.jpg"), Out("g.png"));
    std::filesystem::copy_file(Out("g.jpg"), Out("g.bmp"));
    LImageBuffer fromFile, fromMemory, wrong;
    EXPECT_EQ(LoadImageFile(&fromFile, Out("g.png").c_str()), 24u);
    EXPECT_EQ(LoadImageFile(&wrong, Out("g.bmp").c_str()), 0u);
    const std::string bytes = ReadAll(Out("g.jpg"));
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    EXPECT_EQ(DecodeImageFromMemory(&fromMemory, data, bytes.size(), 4), 24u);
    ASSERT_EQ(fromMemory.format.width, 20);
    ASSERT_EQ(fromFile.format.height, 10);
    // Rows are compared one at a time, 20 pixels of 4 bytes each, so any padding at the row ends
    // does not matter.
    for (int y = 0; y < 10; ++y)
        EXPECT_EQ(std::memcmp(PixelAt(fromFile, 0, y), PixelAt(fromMemory, 0, y), 20 * 4), 0);
    // Refused before any decoding.
    LImageBuffer none;
    // The bytes are the good JPEG from above, so the last argument alone can cause this refusal;
    // the next two calls take away the data and then the size.
    EXPECT_EQ(DecodeImageFromMemory(&none, data, bytes.size(), 16), 0u);
    EXPECT_EQ(DecodeImageFromMemory(&none, nullptr, bytes.size(), 0), 0u);
    EXPECT_EQ(DecodeImageFromMemory(&none, data, 0, 0), 0u);
    EXPECT_FALSE(none.IsValid());
}

// Each served number exists in one folder only, so a right answer also shows which folder the kind
// was mapped to.
TEST_F(ImageFilesTest, ResourcePicturesComeFromTheResourcesFolderByKind)
{
    const std::string root = Out("resources");
    for (const char* folder : {"png", "jpg", "tiff", "gif", "webp", "pcx"})
        std::filesystem::create_directories(root + "/" + folder);
    ASSERT_EQ(RunToolCapture({"convert", "-size", "6x4", "gradient:red-blue", "PNG32:" + root + "/png/677.png"}).status,
              0);
    ASSERT_EQ(RunToolCapture({"convert", root + "/png/677.png", "-alpha", "off", root + "/jpg/5.jpg"}).status, 0);
    ASSERT_EQ(RunToolCapture({"convert", root + "/png/677.png", "-type", "TrueColorAlpha", "-depth", "8",
                              root + "/tiff/7.tiff"})
                  .status,
              0);
    ASSERT_EQ(RunToolCapture({"convert", root + "/png/677.png", root + "/gif/3.gif"}).status, 0);
    ASSERT_EQ(RunToolCapture({"cwebp", "-quiet", root + "/png/677.png", "-o", root + "/webp/9.webp"}).status, 0);
    // Number 9 is now a readable picture in both the webp and the pcx folder, so the zeros
    // expected for kinds 14 and 3 cannot be blamed on damaged files.
    std::filesystem::copy_file(root + "/png/677.png", root + "/pcx/9.pcx");
    SetResourcesPathOverride(root);
    struct Case
    {
        int32_t id;
        uint32_t kind;
        uint32_t bits;
    };
    const Case cases[] = {
        {677, 4, 32}, {5, 0, 24}, {7, 13, 32}, {3, 2, 32},
        {9, 14, 0}, // served by no folder even though the file is a good WebP
        {9, 3, 0},  {678, 4, 0},
    };
    for (const Case& c : cases) {
        // Number and kind are packed into one trace value: 677 with kind 4 shows as 67704.
        SCOPED_TRACE(c.id * 100 + int(c.kind));
        LImageBuffer picture;
        EXPECT_EQ(LoadResourceImage(&picture, c.id, c.kind), c.bits);
        if (c.bits) {
            EXPECT_EQ(picture.format.width, 6);
            EXPECT_EQ(picture.format.height, 4);
        }
    }
    // The override outlives the fixture, so it is cleared here for the tests that follow.
    SetResourcesPathOverride("");
}

} // namespace
