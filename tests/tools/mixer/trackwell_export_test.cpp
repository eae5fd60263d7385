// The hand-over file for the sibling mixer: which document files go as they
// are, the export's name in the caches folder, and the export itself checked
// with soxi.

#include "tools/mixer/trackwell_export.h"

#include "core/files/app_folders.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "audio/storage/cache_streams.h"
#include "tests/editor/filewindow/document_fixture.h"

#include "file_mode_cases.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// Checks which files may be handed over unchanged, which path an export gets and what the written
// WAV holds. The inputs are made under the fixture's root_ folder, as empty files or as sound
// generated by sox, and results are examined through the file system and the soxi tool. The last
// test therefore needs both tools on the PATH. A failed soxi call yields an empty string, which no
// expected value matches.
class TrackwellExport : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
    }

    void Touch(const std::string& path)
    {
        // Opening with "wb" creates the file, or empties an existing one. A failed ASSERT here
        // ends only this helper, not the test that called it.
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fclose(f);
    }

    std::string Soxi(const char* option, const std::string& path)
    {
        // The single quotes allow spaces in the path, as in "My Song.wav"; the path itself must
        // not contain a single quote.
        const std::string command = std::string("soxi ") + option + " '" + path + "' 2>/dev/null";
        FILE* p = popen(command.c_str(), "r");
        char line[128] = {};
        if (p && fgets(line, sizeof line, p)) {
            std::string s = line;
            // The trailing newline is stripped so that the result compares equal to plain text
            // such as "16".
            while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
                s.pop_back();
            pclose(p);
            return s;
        }
        if (p)
            pclose(p);
        return "";
    }
};

TEST_F(TrackwellExport, OnlyAnExistingWavInAnyCaseGoesAsItIs)
{
    // These files are all empty, so the decision must rest on the name and on the file being
    // there, not on its content.
    for (const char* name : {"My Song.WAV", "take.wav", "mixed.Wav", "notes.wave", "song.mp3", ".wav"})
        Touch(root_ + "/" + name);
    // Besides wrong extensions, the refused paths are a file that was never created, a name that
    // is nothing but the extension, an empty path and a folder.
    struct Case
    {
        std::string path;
        bool handOver;
    } cases[] = {
        {root_ + "/My Song.WAV", true},  {root_ + "/take.wav", true},   {root_ + "/mixed.Wav", true},
        {root_ + "/notes.wave", false},  {root_ + "/song.mp3", false},  {root_ + "/gone.wav", false},
        {root_ + "/.wav", false},        {"", false},                  {root_, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsHandOverWave(c.path.c_str()), c.handOver) << c.path;
}

TEST_F(TrackwellExport, ExportNameIsTheCleanTitleInTheCachesFolder)
{
    std::string caches;
    GetCachesFolder(caches);
    ASSERT_FALSE(caches.empty());
    // Only the last extension is dropped, so archive.tar.gz keeps "archive.tar", while a name
    // without one stays whole.
    struct Case
    {
        const char* document;
        const char* title; // the expected name without ".wav"
    } cases[] = {
        {"/music/Live Take.mp3", "Live Take"},
        {"Untitled_0", "Untitled_0"},
        {"/music/archive.tar.gz", "archive.tar"},
    };
    for (const Case& c : cases) {
        const std::string path = TrackwellExportPath(c.document);
        EXPECT_EQ(path, caches + "/" + c.title + ".wav") << c.document;
    }
    // A title with characters a name cannot hold stays inside the folder.
    const std::string odd = TrackwellExportPath("/x/a\\b:c*d?.flac");
    EXPECT_EQ(odd.rfind(caches + "/", 0), 0u) << odd;
    // The search starts just past the folder's separator, so any further slash would mean a
    // subfolder. Which replacement characters are used is left open.
    EXPECT_EQ(odd.find('/', caches.size() + 1), std::string::npos) << odd;
    EXPECT_EQ(odd.substr(odd.size() - 4), ".wav");
}

TEST_F(TrackwellExport, ExportWritesSixteenBitWavAndFailsWithoutLeavingAFile)
{
    const std::string wav = root_ + "/source.wav";
    // The source is 32-bit float stereo, so a 16-bit result shows a real conversion. Half a second
    // at 22050 Hz gives the 11025 frames expected below.
    ASSERT_EQ(system(("sox -V1 -n -r 22050 -c 2 -b 32 -e floating-point '" + wav +
                      "' synth 0.5 sine 300 sine 500 2>/dev/null")
                         .c_str()),
              0);
    LSoundSource source;
    OpenWaveFile(source, wav.c_str());
    LCutListAudio sound;
    ASSERT_EQ(RenderStreamToNewCache(nullptr, source.Get(), &sound), 0);

    const std::string out = root_ + "/My Song.wav";
    EXPECT_EQ(ExportForTrackwell(nullptr, nullptr, sound, out.c_str()), 0);
    EXPECT_EQ(Soxi("-b", out), "16");
    EXPECT_EQ(Soxi("-c", out), "2");
    EXPECT_EQ(Soxi("-r", out), "22050");
    EXPECT_EQ(Soxi("-s", out), "11025");
    EXPECT_NE(access((out + ".part").c_str(), F_OK), 0) << "the temporary name is gone";

    const std::string nowhere = root_ + "/missing/folder/x.wav";
    // With the target folder absent the export returns 2 and leaves nothing at the target path.
    EXPECT_EQ(ExportForTrackwell(nullptr, nullptr, sound, nowhere.c_str()), 2);
    EXPECT_NE(access(nowhere.c_str(), F_OK), 0);
    LCutListAudio empty;
    // A sound with a format but no audio is refused with the same code.
    empty.SetFormat(44100, 1);
    EXPECT_EQ(ExportForTrackwell(nullptr, nullptr, empty, (root_ + "/e.wav").c_str()), 2);

    // The shared check gets a path for each number and a way to write to it, with success reduced
    // to a bool.
    ExpectFileModeRule([&](int n) { return root_ + "/mode" + std::to_string(n) + ".wav"; },
                       [&](const std::string& path) {
                           return ExportForTrackwell(nullptr, nullptr, sound, path.c_str()) == 0;
                       });
    EXPECT_EQ(Soxi("-s", LinkedFileOf(root_ + "/mode3.wav")), "11025");
}

} // namespace
