/*
 * Checks how a path becomes the file manager's argument, how the call is handed to an outside
 * program and which file stands for a folder. The D-Bus caller is replaced by a script that
 * records its arguments, so no file manager is needed.
 */
#include "core/files/show_in_folder.h"

#include "tests/core/files/temp_folder_helper.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

namespace {

TEST(ShowInFolder, TheFileManagerGetsOneQuotedUrlWhateverTheName)
{
    struct Case
    {
        const char* path;
        const char* argument;
    } cases[] = {
        {"/music/take.wav", "['file:///music/take.wav']"},
        {"/music/it's here.wav", "['file:///music/it%27s%20here.wav']"},
        {"/a/b\\c'],[\"x", "['file:///a/b%5Cc%27%5D%2C%5B%22x']"},
        {"/m/\xC3\xA9t\xC3\xA9.wav", "['file:///m/%C3%A9t%C3%A9.wav']"},
    };
    // Quotes, brackets, commas and backslashes are percent-encoded, so no name can close the
    // quoted string or add a second item. Letters outside ASCII are encoded byte by byte.
    for (const Case& c : cases)
        EXPECT_EQ(FileManagerItemsArgument(c.path), c.argument) << c.path;
}

TEST(ShowInFolder, TheCallGoesOutAsAnArgumentVector)
{
    TempFolder folder;
    // A stand-in for the D-Bus caller: writes its arguments, one a line.
    const std::string caller = folder.File("caller");
    folder.Write("caller", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                               folder.File("args") + "\"\n");
    ASSERT_EQ(chmod(caller.c_str(), 0700), 0);
    SetFileManagerCaller(caller.c_str());
    EXPECT_TRUE(ShowFileInFolder("/music/it's; here.wav"));
    // The caller is a process-wide setting, so it is put back before the checks.
    SetFileManagerCaller(nullptr);
    // The recording is read right away, which relies on ShowFileInFolder waiting for the caller to
    // end. The blank line at the end is one more argument, an empty one.
    EXPECT_EQ(folder.Read("args"),
              "call\n--session\n--dest\norg.freedesktop.FileManager1\n--object-path\n"
              "/org/freedesktop/FileManager1\n--method\norg.freedesktop.FileManager1.ShowItems\n"
              "['file:///music/it%27s%3B%20here.wav']\n\n");
    EXPECT_FALSE(ShowFileInFolder("relative.wav"));
}

TEST(ShowInFolder, AFolderIsShownByItsFirstFile)
{
    TempFolder folder;
    const std::string parts = folder.File("parts");
    ASSERT_EQ(mkdir(parts.c_str(), 0700), 0);
    const std::string empty = folder.File("empty");
    ASSERT_EQ(mkdir(empty.c_str(), 0700), 0);
    folder.Write("parts/t_2.wav", "2");
    folder.Write("parts/t_1.wav", "1");
    folder.Write("parts/.hidden", "h");
    struct Case
    {
        std::string path;
        std::string shown;
    } cases[] = {
        {parts, parts + "/t_1.wav"},
        {parts + "/", parts + "/t_1.wav"},
        {parts + "/t_2.wav", parts + "/t_2.wav"},
        {empty, empty},
        {folder.File("missing"), folder.File("missing")},
    };
    // t_1.wav was written second, so the choice goes by name, and .hidden is passed over although
    // it sorts first. A file, an empty folder and a missing path come back unchanged.
    for (const Case& c : cases)
        EXPECT_EQ(FirstFileOfFolder(c.path.c_str()), c.shown) << c.path;
}

} // namespace
