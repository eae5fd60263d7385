#pragma once

// A test folder with its own caches folder ($XDG_CACHE_HOME pointed into
// it), for readers and writers that keep files there while they work; the
// count shows what they left behind.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

class PrivateCachesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/klangor-caches-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        const char* old = std::getenv("XDG_CACHE_HOME");
        hadCache_ = old != nullptr;
        oldCache_ = old ? old : "";
        setenv("XDG_CACHE_HOME", (dir_ + "/cache").c_str(), 1);
    }
    void TearDown() override
    {
        if (hadCache_)
            setenv("XDG_CACHE_HOME", oldCache_.c_str(), 1);
        else
            unsetenv("XDG_CACHE_HOME");
        std::filesystem::remove_all(dir_);
    }
    // Everything below the program's caches folder.
    size_t CacheEntries() const
    {
        size_t n = 0;
        const std::filesystem::path caches = dir_ + "/cache/klangor";
        if (std::filesystem::exists(caches))
            for (auto it = std::filesystem::recursive_directory_iterator(caches);
                 it != std::filesystem::recursive_directory_iterator(); ++it)
                ++n;
        return n;
    }

    std::string dir_;

private:
    std::string oldCache_;
    bool hadCache_ = false;
};
