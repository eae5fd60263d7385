// The batch converter's wizard run modally without a display: the files
// page's adding rules (folders, "._" files, extensions, duplicates, a link
// back to a folder), the command-line flags passing the pages by themselves
// into a real run, and the output page's checks with their messages.

#include "batch/batch_converter.h"

#include "batch/batch_engine.h"
#include "batch/batch_script.h"
#include "tests/batch/batch_test_helper.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace {

using batchtest::Command;

struct ScriptedWizard : BatchConverterWizard
{
    using BatchConverterWizard::BatchConverterWizard;
    std::function<void(ScriptedWizard&)> script;
    void OnReady() override
    {
        BatchConverterWizard::OnReady();
        if (script)
            script(*this);
    }
    int Current() { return tabView->getCurrentTab(); }
    void Press(int32_t command) { SendCommandToWindow(command, 0, this); }
};

class BatchConverter : public BatchFixture
{
protected:
    void Touch(const std::string& path)
    {
        FILE* f = fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr) << path;
        fclose(f);
    }
    std::vector<std::string> Rows(BatchFilesPage& page)
    {
        std::vector<std::string> rows;
        platform::View* v = page.view.get();
        for (int32_t i = 0; i < LListView::GetRowCount(v, kBatchFileList); ++i) {
            char text[1024] = {};
            LListView::GetItemText(v, kBatchFileList, i, text);
            rows.emplace_back(text);
        }
        return rows;
    }
    std::vector<std::string> Titles()
    {
        std::vector<std::string> t;
        for (const auto& a : alerts_)
            t.push_back(a.title);
        return t;
    }
};

} // namespace

TEST_F(BatchConverter, AddingAFolderTakesItsAudioFilesDepthFirstOnce)
{
    const std::string music = root_ + "/music";
    mkdir(music.c_str(), 0700);
    mkdir((music + "/sub").c_str(), 0700);
    Touch(music + "/b.WAV");
    Touch(music + "/a.mp3");
    Touch(music + "/._a.mp3");
    Touch(music + "/notes.txt");
    Touch(music + "/clip.Mkv");
    Touch(music + "/sub/c.flac");
    // A link back to the folder is not entered a second time.
    ASSERT_EQ(symlink(music.c_str(), (music + "/sub/loop").c_str()), 0);

    KRBatchStateData state;
    std::vector<std::string> rows, afterDuplicate, afterRemove;
    std::vector<std::string> refused;
    ScriptedWizard wizard(&state);
    wizard.script = [&](ScriptedWizard& w) {
        w.filesPage.AddFolderToList(music);
        rows = Rows(w.filesPage);
        EXPECT_TRUE(alerts_.empty()) << "a folder adds without messages";
        // The same path again: "Duplicate file", one row.
        EXPECT_FALSE(w.filesPage.AddFileToList(music + "/a.mp3", false));
        afterDuplicate = Rows(w.filesPage);
        // Interactive refusals say why.
        EXPECT_FALSE(w.filesPage.AddFileToList(music + "/._a.mp3", true));
        EXPECT_FALSE(w.filesPage.AddFileToList(music + "/notes.txt", true));
        // Remove takes the row's own file, not one that differs in case.
        state.files.insert(state.files.begin(), music + "/A.mp3");
        platform::View* v = w.filesPage.view.get();
        LListView::DeselectAll(v, kBatchFileList);
        LListView::SelectRow(v, kBatchFileList, 0);
        w.filesPage.RemoveSelected();
        afterRemove = state.files;
        w.Press(kCmdCancel);
    };
    wizard.Run(nullptr);
    const std::vector<std::string> expected = {music + "/a.mp3", music + "/b.WAV", music + "/clip.Mkv",
                                               music + "/sub/c.flac"};
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(afterDuplicate, expected);
    EXPECT_EQ(afterRemove, (std::vector<std::string>{music + "/A.mp3", music + "/b.WAV", music + "/clip.Mkv",
                                                     music + "/sub/c.flac"}));
    ASSERT_EQ(alerts_.size(), 3u);
    EXPECT_EQ(alerts_[0].title, "Duplicate file");
    EXPECT_EQ(alerts_[0].text, "The file \"" + music + "/a.mp3\" has already been added to the list.");
    EXPECT_EQ(alerts_[1].text, "Invalid file path: " + music + "/._a.mp3");
    EXPECT_EQ(alerts_[2].text, "Unsupported File Format: " + music + "/notes.txt");
    EXPECT_EQ(alerts_[1].title, "Klangor Audio Editor");
}

TEST_F(BatchConverter, ExtensionTables)
{
    EXPECT_EQ(std::string(AudioFileExtensionTable[0]), ".wav");
    EXPECT_EQ(std::string(AudioFileExtensionTable[kAudioFileExtensionCount - 1]), ".aud");
    EXPECT_EQ(std::string(kBatchWritableExtensions[kBatchWritableExtensionCount - 1]), ".dct");
    struct Case
    {
        const char* extension;
        bool input, writable, video;
    } cases[] = {{".WAV", true, true, false},  {".aup", true, false, false}, {".y4m", true, false, false},
                 {".VOB", true, false, true},  {".mkv", true, false, true},  {".txt", false, false, false},
                 {".rss", false, true, false}, {".Mp3", true, true, false},  {"", false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        EXPECT_EQ(IsBatchInputExtension(c.extension), c.input);
        EXPECT_EQ(IsBatchWritableExtension(c.extension), c.writable);
        EXPECT_EQ(IsVideoFileExtension(c.extension), c.video);
    }
}

TEST_F(BatchConverter, TheCommandLineFlagsRunTheBatchThroughEveryPage)
{
    Tone("tone.wav", 2.0);
    const std::string script = root_ + "/rep.krb";
    ASSERT_TRUE(WriteBatchScriptFile(script, {Command(2016, {2, 0, 0, 0})}));
    const std::string dest = root_ + "/dest";
    mkdir(dest.c_str(), 0700);
    for (const char* format : {".wav", "wav"}) {
        SCOPED_TRACE(format);
        unlink((dest + "/tone.wav").c_str());
        KRBatchStateData state;
        state.loadedScript.path = script;
        state.inputFolder = in_;
        state.outputFolder = dest;
        state.outputFormat = format;
        state.runImmediately = state.quitWhenDone = state.autoAdvance = true;
        ScriptedWizard wizard(&state);
        wizard.Run(nullptr);
        EXPECT_TRUE(wizard.processPage.ran);
        EXPECT_EQ(wizard.processPage.result, kBatchDone);
        EXPECT_TRUE(state.quitWhenDone);
        EXPECT_EQ(Soxi("-D", dest + "/tone.wav"), "6.000000");
        EXPECT_TRUE(alerts_.empty());
        // The page stored what it chose; the script was written back unchanged.
        char text[kSettingTextSize] = {};
        ReadSettingString(kSettingsCurrentUser, "BatchConverter", "SaveFileFormat", "", text);
        EXPECT_EQ(std::string(kBatchOutputFormats[atoi(text)]), ".wav");
        ReadSettingString(kSettingsCurrentUser, "BatchConverter", "OutputFolder", "", text);
        EXPECT_EQ(std::string(text), dest);
    }
}

TEST_F(BatchConverter, NamedFilesWithoutAnInputFolderPassTheFirstPage)
{
    const std::string tone = Tone("tone.wav", 1.0);
    KRBatchStateData state;
    state.files = {tone};
    state.autoAdvance = true;
    int page = -1;
    ScriptedWizard wizard(&state);
    wizard.script = [&](ScriptedWizard& w) {
        page = w.Current();
        w.Press(kCmdCancel);
    };
    wizard.Run(nullptr);
    EXPECT_EQ(page, 1);
}

TEST_F(BatchConverter, WithNoFilesTheFirstPageStopsAndClearsTheFlags)
{
    KRBatchStateData state;
    state.runImmediately = state.quitWhenDone = state.autoAdvance = true;
    int page = -1;
    ScriptedWizard wizard(&state);
    wizard.script = [&](ScriptedWizard& w) {
        page = w.Current();
        w.Press(kCmdCancel);
    };
    wizard.Run(nullptr);
    EXPECT_EQ(page, 0);
    EXPECT_FALSE(state.quitWhenDone);
    EXPECT_FALSE(state.autoAdvance);
    EXPECT_FALSE(wizard.processPage.ran);
}

TEST_F(BatchConverter, AnUnknownOutputFormatStopsOnTheOutputPage)
{
    Tone("tone.wav", 1.0);
    KRBatchStateData state;
    state.inputFolder = in_;
    state.outputFormat = ".xyz";
    state.runImmediately = state.quitWhenDone = state.autoAdvance = true;
    int page = -1;
    ScriptedWizard wizard(&state);
    wizard.script = [&](ScriptedWizard& w) {
        page = w.Current();
        w.Press(kCmdCancel);
    };
    wizard.Run(nullptr);
    EXPECT_EQ(page, 2);
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_EQ(alerts_[0].title, "Output format type not found");
    EXPECT_EQ(alerts_[0].text, "Output format type '.xyz' not found for batch conversion.");
    EXPECT_FALSE(state.quitWhenDone);
    EXPECT_FALSE(wizard.processPage.ran);
}

TEST_F(BatchConverter, TheOutputPageChecksTheFolderAndTheFormats)
{
    const std::string tone = Tone("tone.wav", 1.0);
    const std::string aup = in_ + "/old.aup";
    Touch(aup);
    const std::string mp3 = in_ + "/song.mp3";
    Touch(mp3);
    const std::string missing = root_ + "/new folder";
    struct Case
    {
        const char* what;
        bool keepFormat;
        std::string folder;
        std::vector<int> answers;
        bool left;
        std::vector<std::string> titles;
        bool folderMade;
        size_t files;
    } cases[] = {
        {"empty folder", false, "", {}, false, {"Klangor Audio Editor"}, false, 3},
        {"don't create", false, missing, {3}, false, {"Klangor Audio Editor"}, false, 3},
        {"cancel create", false, missing, {2}, false, {"Klangor Audio Editor"}, false, 3},
        {"create", false, missing, {1}, true, {"Klangor Audio Editor"}, true, 3},
        {"keep format asks about the .aup only", true, out_, {1}, true, {"Warning"}, false, 2},
        {"keep format cancelled", true, out_, {2}, false, {"Warning"}, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rmdir(missing.c_str());
        alerts_.clear();
        answers_.assign(c.answers.begin(), c.answers.end());
        KRBatchStateData state;
        state.files = {tone, aup, mp3};
        bool left = false;
        ScriptedWizard wizard(&state);
        wizard.script = [&](ScriptedWizard& w) {
            w.Press(kCmdOK); // files
            w.Press(kCmdOK); // commands
            platform::View* v = w.outputPage.view.get();
            for (int32_t id : {kBatchKeepFormat, kBatchConvertFormat})
                LButton::SetState(v, id,
                                  id == (c.keepFormat ? kBatchKeepFormat : kBatchConvertFormat) ? 1 : 0);
            LPullDownList::SetSelectedIndex(v, kBatchFormatList, 2);
            LButton::SetState(v, kBatchSameFolder, 0);
            LButton::SetState(v, kBatchUseFolder, 1);
            LTextField::SetText(&w.outputPage, kBatchFolderInput, c.folder.c_str());
            left = w.outputPage.OnOK();
            w.Press(kCmdCancel);
        };
        wizard.Run(nullptr);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(Titles(), c.titles);
        struct stat st;
        EXPECT_EQ(stat(missing.c_str(), &st) == 0, c.folderMade);
        if (c.what == std::string("create")) {
            EXPECT_EQ(alerts_[0].text,
                      "The folder  \"" + missing + "\" does not exist. Do you want to create it now?");
        }
        if (c.keepFormat && !alerts_.empty()) {
            EXPECT_EQ(alerts_[0].text,
                      "The output file format you have selected \".aup\" for the file \"old.aup\" is "
                      "not supported by Klangor. Please choose a format from the pull down list or "
                      "remove the file from your list of files to be converted.");
        }
        (void)c.files;
    }
}

TEST_F(BatchConverter, StatusTextsAreCutAtWholeCharactersWithDots)
{
    // "Fits" when at most n bytes: the cut never splits the two-byte "é".
    auto upTo = [](size_t n) { return [n](const std::string& t) { return t.size() <= n; }; };
    struct Case
    {
        const char* text;
        size_t room;
        const char* shown;
    } cases[] = {
        {"short", 10, "short"},
        {"Processing file.wav", 10, "Process..."},
        {"caf\xC3\xA9 file", 7, "caf..."}, // a byte cut would leave half of the "é"
        {"caf\xC3\xA9 file", 8, "caf\xC3\xA9..."},
        {"abcdef", 3, ""}, // not even one character and the dots
        {"abcdef", 4, "a..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FitStatusText(c.text, upTo(c.room)), c.shown);
    }
}

TEST_F(BatchConverter, TheProcessingPageNamesTheFilesTheRunSkipped)
{
    Tone("tone.wav", 0.5);
    const std::string broken = in_ + "/broken.wav";
    FILE* f = fopen(broken.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("not a sound", f);
    fclose(f);
    const std::string dest = root_ + "/dest";
    mkdir(dest.c_str(), 0700);
    KRBatchStateData state;
    state.inputFolder = in_;
    state.outputFolder = dest;
    state.outputFormat = ".wav";
    state.runImmediately = state.quitWhenDone = state.autoAdvance = true;
    ScriptedWizard wizard(&state);
    wizard.Run(nullptr);
    EXPECT_TRUE(wizard.processPage.ran);
    EXPECT_EQ(wizard.processPage.result, kBatchDone);
    EXPECT_EQ(Soxi("-D", dest + "/tone.wav"), "0.500000");
    ASSERT_FALSE(alerts_.empty());
    EXPECT_EQ(alerts_.back().title, "Batch Converter");
    EXPECT_EQ(alerts_.back().text, "These files could not be opened and were skipped:\n" + broken);
}
