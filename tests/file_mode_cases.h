#pragma once

// The one rule for the mode of a file a writer saves, as a table every
// writer's test runs: a new file gets 0666 less the umask, a replaced file
// keeps its own mode, and a symbolic link stays a link while the file it
// names gets the new bytes and keeps its mode.
//
// The writers of a user's file that run it, in one place (keep it whole when
// a writer is added; scripts/check-calls.py fails on a rename outside
// core/files/ that scripts/calls-allowed.txt does not list as a move):
//   WriteFileReplacing, the sibling pair        tests/core/files/replace_file_test.cpp
//   CopyFileReplacing                           tests/core/files/file_io_test.cpp
//   SaveImageFile                               tests/image/codecs/image_files_test.cpp
//   the FFT graph export                        tests/editor/commands/dialogs/graph_export_test.cpp
//   the video export, MP4 and WMV roads         tests/video/export/video_export_test.cpp
//   the MP3 tag update                          tests/audio/meta/tags/mp3_tags_test.cpp
//   the effect chain file                       tests/effects/plugins/chain/effect_chain_file_test.cpp
//   the lossless MP3 save                       tests/audio/io/save/lossless_mp3_save_test.cpp
//   the podcast feed                            tests/audio/io/save/encoder_writers_test.cpp
//   the .dct writer                             tests/audio/io/dictation/dct_test.cpp
//   the Trackwell hand-over                     tests/tools/mixer/trackwell_export_test.cpp
//   the playlist writer                         tests/tools/playlist/playlist_writer_test.cpp
//   the .krb command list                       tests/batch/batch_script_test.cpp
//   the save of a sound (WAV, AIFF)             tests/audio/io/save/save_to_file_test.cpp
//   the project file                            tests/editor/projects/project_writer_test.cpp

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

struct FileModeCase
{
    const char* what;
    mode_t mask;
    int existing; // mode of the file already there, -1 none
    mode_t expected;
    bool link;    // the path is a link to that file
};

inline const FileModeCase kFileModeCases[] = {
    {"new file, umask 077", 077, -1, 0600, false},
    {"new file, umask 022", 022, -1, 0644, false},
    {"existing 0600 file, umask 022", 022, 0600, 0600, false},
    {"link to a 0640 file, umask 022", 022, 0640, 0640, true},
};

// Where the link case's file lies: beside the link, under another name.
inline std::string LinkedFileOf(const std::string& saved)
{
    return saved + "-linked";
}

// Sets the umask for one case and puts the old one back.
class UmaskScope
{
public:
    explicit UmaskScope(mode_t mask) : old_(umask(mask)) {}
    ~UmaskScope() { umask(old_); }
    UmaskScope(const UmaskScope&) = delete;
    UmaskScope& operator=(const UmaskScope&) = delete;

private:
    mode_t old_;
};

inline std::string FileBytesOf(const std::string& path)
{
    std::string out;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return out;
    char buffer[65536];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        out.append(buffer, size_t(n));
    close(fd);
    return out;
}

inline mode_t FileModeOf(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : mode_t(-1);
}

// For each case: pathOf(n) names a fresh file (made first when the case has
// one), write(path) saves over it, and the file at savedOf(path) has the mode.
// In the link case savedOf(path) is made a link to LinkedFileOf(saved), which
// must end up holding new bytes while the link stays.
// Before the write every existing file holds kOldBytes. With updatesOnly the cases without a file there are left out (writers that
// rewrite a file in place, like a tag update).
template <class PathOf, class Write, class SavedOf>
void ExpectFileModeRule(PathOf pathOf, Write write, SavedOf savedOf, bool updatesOnly = false)
{
    static const char kOldBytes[] = "the old bytes";
    int n = -1;
    for (const FileModeCase& c : kFileModeCases) {
        ++n; // case n is always pathOf(n), whichever cases run
        if (updatesOnly && c.existing < 0)
            continue;
        const std::string path = pathOf(n);
        const std::string saved = savedOf(path);
        const std::string file = c.link ? LinkedFileOf(saved) : saved;
        if (c.existing >= 0) {
            int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ASSERT_GE(fd, 0) << c.what;
            ASSERT_EQ(::write(fd, kOldBytes, sizeof kOldBytes - 1), ssize_t(sizeof kOldBytes - 1));
            close(fd);
            ASSERT_EQ(chmod(file.c_str(), mode_t(c.existing)), 0) << c.what;
        }
        if (c.link) {
            const size_t slash = file.find_last_of('/');
            ASSERT_EQ(symlink(file.substr(slash + 1).c_str(), saved.c_str()), 0) << c.what;
        }
        UmaskScope mask(c.mask);
        EXPECT_TRUE(write(path)) << c.what;
        EXPECT_EQ(FileModeOf(file), c.expected) << c.what << ": " << file;
        if (c.link) {
            struct stat st;
            ASSERT_EQ(lstat(saved.c_str(), &st), 0) << c.what;
            EXPECT_TRUE(S_ISLNK(st.st_mode)) << c.what << ": the link was replaced by a file";
            const std::string bytes = FileBytesOf(file);
            EXPECT_FALSE(bytes.empty()) << c.what;
            EXPECT_NE(bytes, kOldBytes) << c.what << ": the linked file kept its old bytes";
        }
    }
}

template <class PathOf, class Write> void ExpectFileModeRule(PathOf pathOf, Write write)
{
    ExpectFileModeRule(pathOf, write, [](const std::string& path) { return path; });
}
