#include "editor/commands/lists/batch_state.h"

#include "app/mainwindow/documents/main_dialog_cmdline_facet.h"

#include <gtest/gtest.h>

// The main window's "-batch" record fills the converter's state field by
// field, files as given (twice stays twice) and whole.
TEST(BatchStateFill, CommandLineRecordFillsTheState)
{
    const std::string deep = "/" + std::string(300, 'd') + "/song.mp3";
    MainDialogCmdlineFacet::BatchState given;
    given.files = {deep, "later.wav", "later.wav"};
    given.script = "/jobs/list.krb";
    given.inputFolder = "/in";
    given.outputFolder = "/out";
    given.outputFormat = ".mp3";
    given.quit = true;
    given.filesGiven = true;
    KRBatchStateData state;
    state.commands.resize(2); // the command list is not the command line's
    TakeBatchCommandLine(given, &state);
    EXPECT_EQ(state.files, (std::vector<std::string>{deep, "later.wav", "later.wav"}));
    EXPECT_EQ(state.loadedScript.path, "/jobs/list.krb");
    EXPECT_EQ(state.inputFolder, "/in");
    EXPECT_EQ(state.outputFolder, "/out");
    EXPECT_EQ(state.outputFormat, ".mp3");
    EXPECT_TRUE(state.runImmediately);
    EXPECT_TRUE(state.quitWhenDone);
    EXPECT_TRUE(state.autoAdvance);
    EXPECT_EQ(state.commands.size(), 2u);

    MainDialogCmdlineFacet::BatchState plain;
    KRBatchStateData empty;
    TakeBatchCommandLine(plain, &empty);
    EXPECT_TRUE(empty.files.empty());
    EXPECT_TRUE(empty.loadedScript.path.empty());
    EXPECT_FALSE(empty.runImmediately || empty.quitWhenDone || empty.autoAdvance || empty.previewOnly);
}
