/*
 * Runs the sox command through a shell and moves samples between memory and headerless float
 * files, so that tests can let sox make, convert or measure a signal and compare it with their
 * own.
 */
#include "sox_reference_helper.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

bool RunSox(const std::string& args)
{
    const std::string line = "sox " + args + " 2>/dev/null";
    return std::system(line.c_str()) == 0;
}

void WriteRawFloats(const std::string& path, const std::vector<float>& samples)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size() * sizeof(float)));
}

std::vector<float> ReadRawFloats(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Whole floats only: 10 bytes give 2 values. A file that cannot be opened gives an empty
    // vector.
    std::vector<float> out(bytes.size() / sizeof(float));
    std::copy(bytes.data(), bytes.data() + out.size() * sizeof(float), reinterpret_cast<char*>(out.data()));
    return out;
}

double SoxStat(const std::string& path, const std::string& row)
{
    // sox prints the statistics to stderr, so 2>&1 is needed to bring them into the pipe.
    const std::string line = "sox \"" + path + "\" -n stats 2>&1";
    FILE* p = popen(line.c_str(), "r");
    if (!p)
        return NAN;
    std::string text;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p))
        text += buf;
    if (pclose(p) != 0)
        return NAN;
    std::istringstream lines(text);
    std::string l;
    while (std::getline(lines, l)) {
        if (l.compare(0, row.size(), row) == 0) {
            std::istringstream rest(l.substr(row.size()));
            double v;
            if (rest >> v)
                return v;
        }
    }
    return NAN;
}
