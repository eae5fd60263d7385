#pragma once

// Pins fontconfig to the DejaVu fonts so pixel and metric checks do not depend
// on what else is installed. Must run before the first font use in the process.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace testfonts {

inline void PinDejaVu()
{
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("klangor-fonts-" + std::to_string(getpid()));
    fs::create_directories(dir / "cache");
    fs::path conf = dir / "fonts.conf";
    std::ofstream out(conf);
    out << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
        << "  <dir>/usr/share/fonts/truetype/dejavu</dir>\n"
        << "  <cachedir>" << (dir / "cache").string() << "</cachedir>\n"
        << "  <alias><family>Sans</family><prefer><family>DejaVu Sans</family></prefer></alias>\n"
        << "  <alias><family>sans-serif</family><prefer><family>DejaVu Sans</family></prefer></alias>\n"
        << "  <alias><family>Serif</family><prefer><family>DejaVu Serif</family></prefer></alias>\n"
        << "  <alias><family>Monospace</family><prefer><family>DejaVu Sans Mono</family></prefer></alias>\n"
        << "</fontconfig>\n";
    out.close();
    setenv("FONTCONFIG_FILE", conf.c_str(), 1);
    static std::string folder = dir.string();
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    });
}

// What a test keeps for a person to look at (screenshots, exported movies)
// goes into the run's keep folder: KLANGOR_TEST_KEEP, which ./test.sh makes
// outside the checkout and prints with its summary. Without it (ctest by
// hand) into this process's sandbox, removed when the process ends. Never
// read back: a test checks its own temporary files and keeps copies.
inline std::string KeepFolder()
{
    const char* keep = std::getenv("KLANGOR_TEST_KEEP");
    const char* sandbox = std::getenv("KLANGOR_TEST_SANDBOX");
    std::filesystem::path folder = keep && *keep         ? std::filesystem::path(keep)
                                   : sandbox && *sandbox ? std::filesystem::path(sandbox) / "kept"
                                                         : std::filesystem::temp_directory_path() /
                                                               ("klangor-kept-" + std::to_string(getpid()));
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder.string();
}

inline std::string SnapshotPath(const std::string& name)
{
    return (std::filesystem::path(KeepFolder()) / name).string();
}

// Copies a file the test has checked into the keep folder under name.
inline void KeepCopy(const std::string& path, const std::string& name)
{
    std::error_code ignored;
    std::filesystem::copy_file(path, SnapshotPath(name), std::filesystem::copy_options::overwrite_existing,
                               ignored);
}

} // namespace testfonts
