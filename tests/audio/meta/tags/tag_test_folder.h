/*
 * Provides a gtest fixture whose root is a fresh temporary directory, with HOME and the XDG
 * variables pointing into it so that lookups of the user's folders land there. SetUp must succeed
 * first, because WriteFile builds its paths on root_, and TearDown removes the whole tree. Files
 * are written and read in binary mode, so tests can compare their bytes exactly.
 */
#pragma once

// A private home and caches folder per test, and small file helpers.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

class TagTestFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/klangor-tags-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        setenv("HOME", root_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root_ + "/cache").c_str(), 1);
    }
    void TearDown() override
    {
        // If SetUp failed early, root_ is empty and the command removes nothing.
        std::string command = "rm -rf '" + root_ + "'";
        (void)system(command.c_str());
    }
    std::string WriteFile(const std::string& name, const std::string& bytes)
    {
        std::string path = root_ + "/" + name;
        // The stream's destructor closes the file on return, so the bytes are written out before
        // the caller opens the path.
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        return path;
    }
    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    static bool Exists(const std::string& path)
    {
        struct stat st;
        return lstat(path.c_str(), &st) == 0;
    }
    std::string root_;
};
