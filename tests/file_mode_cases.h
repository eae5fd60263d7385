#pragma once

// The one rule for the mode of a file a writer saves, as a table every
// writer's test runs: a new file gets 0666 less the umask, a replaced file
// keeps its own mode.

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
};

inline const FileModeCase kFileModeCases[] = {
    {"new file, umask 077", 077, -1, 0600},
    {"new file, umask 022", 022, -1, 0644},
    {"existing 0600 file, umask 022", 022, 0600, 0600},
};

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

inline mode_t FileModeOf(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : mode_t(-1);
}

// For each case: pathOf(n) names a fresh file (made first when the case has
// one), write(path) saves over it, and the file at savedOf(path) has the mode.
template <class PathOf, class Write, class SavedOf>
void ExpectFileModeRule(PathOf pathOf, Write write, SavedOf savedOf)
{
    int n = 0;
    for (const FileModeCase& c : kFileModeCases) {
        const std::string path = pathOf(n++);
        const std::string saved = savedOf(path);
        if (c.existing >= 0) {
            int fd = open(saved.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ASSERT_GE(fd, 0) << c.what;
            close(fd);
            ASSERT_EQ(chmod(saved.c_str(), mode_t(c.existing)), 0) << c.what;
        }
        UmaskScope mask(c.mask);
        EXPECT_TRUE(write(path)) << c.what;
        EXPECT_EQ(FileModeOf(saved), c.expected) << c.what << ": " << saved;
    }
}

template <class PathOf, class Write> void ExpectFileModeRule(PathOf pathOf, Write write)
{
    ExpectFileModeRule(pathOf, write, [](const std::string& path) { return path; });
}
