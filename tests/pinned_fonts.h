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

// Snapshots land in the build folder (the tests' working folder) for a person to look at.
inline std::string SnapshotPath(const std::string& name)
{
    std::filesystem::create_directories("snapshots");
    return (std::filesystem::current_path() / "snapshots" / name).string();
}

} // namespace testfonts
