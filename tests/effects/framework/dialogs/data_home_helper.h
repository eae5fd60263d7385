#pragma once

// A test's own data folder ($XDG_DATA_HOME, where the program keeps its
// curve files and the shared voice presets), put back when the test ends;
// and a file's first byte as `xxd -p -l 1` prints it.

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fwtest {

class ScopedDataHome
{
public:
    void Enter(const std::string& folder)
    {
        const char* old = getenv("XDG_DATA_HOME");
        had_ = old != nullptr;
        old_ = old ? old : "";
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
    }
    void Leave()
    {
        if (had_)
            setenv("XDG_DATA_HOME", old_.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }

private:
    bool had_ = false;
    std::string old_;
};

// "" when the file is missing or empty.
inline std::string FirstByteHex(const std::string& path)
{
    const std::string command = "xxd -p -l 1 '" + path + "' 2>/dev/null";
    FILE* p = popen(command.c_str(), "r");
    char line[64] = {};
    if (p) {
        if (!fgets(line, sizeof line, p))
            line[0] = 0;
        pclose(p);
    }
    std::string out = line;
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

} // namespace fwtest
