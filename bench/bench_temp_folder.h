#pragma once

// The temporary folder of a bench run, removed with all it holds when the
// object that owns it goes, at the latest when the program's statics are
// destroyed. (A clean-up registered with std::atexit from inside a static's
// initialiser runs after that static is gone, and removed nothing.)

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

class BenchTempFolder
{
public:
    BenchTempFolder() = default;
    BenchTempFolder(const BenchTempFolder&) = delete;
    BenchTempFolder& operator=(const BenchTempFolder&) = delete;
    BenchTempFolder(BenchTempFolder&& other) noexcept : path_(std::exchange(other.path_, std::string())) {}
    BenchTempFolder& operator=(BenchTempFolder&& other) noexcept
    {
        std::swap(path_, other.path_);
        return *this;
    }
    ~BenchTempFolder()
    {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }

    // Makes /tmp/<prefix>-XXXXXX; its path, empty when that failed.
    const std::string& Make(const std::string& prefix)
    {
        std::string name = "/tmp/" + prefix + "-XXXXXX";
        path_ = mkdtemp(name.data()) ? name : std::string();
        return path_;
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};
