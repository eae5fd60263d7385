// The free space an edit of a document may use is asked of the volume of
// the document's folder, or of the working folder for an untitled one,
// through the one free-space query (its probe stands in for the volume).

#include "editor/commands/edits/document_disk_space.h"

#include "audio/analysis/cache_retention.h"
#include "audio/storage/cache_ids.h"
#include "editor/filewindow/edit_document.h"
#include "tests/toolkit/window/toolkit_window_helper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> asked;

uint64_t RecordingProbe(const char* path)
{
    asked.push_back(path);
    return 123456789;
}

using DocumentDiskSpace = ToolkitUiWithSettings;

TEST_F(DocumentDiskSpace, TheDocumentsFolderOrTheWorkingFolderIsAsked)
{
    SetFreeDiskSpaceProbe(RecordingProbe);
    std::string working = GetWorkingFolder();
    LCutListAudio sound;
    sound.SetFormat(44100, 1);
    struct Case
    {
        std::string path;
        std::string folder;
    } cases[] = {
        {folder_ + "/take.wav", folder_},
        {"Untitled.wav", working},
        {folder_ + "/gone/take.wav", working},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        asked.clear();
        KREditDocumentPtr document = KREditDocumentPtr::Adopt(new KREditDocument(c.path.c_str(), sound));
        EXPECT_EQ(GetFreeDiskBytesForDocument(document.Get()), 123456789u);
        EXPECT_EQ(asked, std::vector<std::string>{c.folder});
    }
    asked.clear();
    EXPECT_EQ(GetFreeDiskBytesForDocument(nullptr), 123456789u);
    EXPECT_EQ(asked, std::vector<std::string>{working});
    SetFreeDiskSpaceProbe(nullptr);
}

} // namespace
