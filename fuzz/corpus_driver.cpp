// Runs a fuzz target without a fuzzing engine: every file named (directories
// are read one level deep) goes through LLVMFuzzerTestOneInput, then, with
// --mutations N, N deterministic mutations of them (bit flips, absurd size
// fields, truncations, spliced chunks). Used where libFuzzer is not at hand,
// for instance in the GCC sanitizer build.
// With --keep FILE each input is written to FILE before it runs, so the one
// that stopped the run is at hand.
//   wave_file_fuzz [--mutations N] [--seed S] [--keep FILE] file-or-folder...

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

bool ReadFile(const std::string& path, std::vector<uint8_t>& out)
{
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return false;
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return true;
}

void Collect(const std::string& path, std::vector<std::vector<uint8_t>>& corpus)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return;
    if (S_ISDIR(st.st_mode)) {
        DIR* dir = opendir(path.c_str());
        if (!dir)
            return;
        std::vector<std::string> names;
        while (dirent* e = readdir(dir))
            if (e->d_name[0] != '.')
                names.push_back(path + "/" + e->d_name);
        closedir(dir);
        std::sort(names.begin(), names.end()); // the same order, the same mutations
        for (const std::string& n : names) {
            std::vector<uint8_t> bytes;
            if (stat(n.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ReadFile(n, bytes))
                corpus.push_back(std::move(bytes));
        }
        return;
    }
    std::vector<uint8_t> bytes;
    if (ReadFile(path, bytes))
        corpus.push_back(std::move(bytes));
}

const uint32_t kInteresting[] = {0,          1,          2,          3,          4,         8,
                                 15,         16,         17,         18,         40,        255,
                                 256,        8192,       8193,       196000,     200000,    0x7FFFFFFF,
                                 0x80000000, 0xFFFFFF01, 0xFFFFFFD9, 0xFFFFFFFE, 0xFFFFFFFF};

void Mutate(std::vector<uint8_t>& b, const std::vector<std::vector<uint8_t>>& corpus, std::mt19937& rng)
{
    auto pick = [&rng](size_t n) { return n ? size_t(rng() % n) : 0; };
    int steps = 1 + int(rng() % 4);
    for (int i = 0; i < steps; i++) {
        switch (rng() % 6) {
        case 0: // flip a bit
            if (!b.empty())
                b[pick(b.size())] ^= uint8_t(1u << (rng() % 8));
            break;
        case 1: // a random byte
            if (!b.empty())
                b[pick(b.size())] = uint8_t(rng());
            break;
        case 2: // a size or format field with a value readers trip over
            if (b.size() >= 4) {
                size_t at = pick(b.size() - 3) & ~size_t(1);
                uint32_t v = kInteresting[pick(std::size(kInteresting))];
                for (int k = 0; k < 4; k++)
                    b[at + size_t(k)] = uint8_t(v >> (8 * k));
            }
            break;
        case 3: // truncate
            b.resize(pick(b.size() + 1));
            break;
        case 4: { // splice a piece of another input in
            const std::vector<uint8_t>& other = corpus[pick(corpus.size())];
            if (other.empty())
                break;
            size_t from = pick(other.size());
            size_t len = 1 + pick(std::min<size_t>(64, other.size() - from));
            b.insert(b.begin() + ptrdiff_t(pick(b.size() + 1)), other.begin() + ptrdiff_t(from),
                     other.begin() + ptrdiff_t(from + len));
            break;
        }
        default: { // a chunk header with an absurd size
            static const char* ids[] = {"data", "fmt ", "LIST", "fact", "RIFF"};
            const char* id = ids[pick(5)];
            uint32_t v = kInteresting[pick(std::size(kInteresting))];
            uint8_t h[8] = {uint8_t(id[0]), uint8_t(id[1]),  uint8_t(id[2]),   uint8_t(id[3]),
                            uint8_t(v),     uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
            b.insert(b.begin() + ptrdiff_t(pick(b.size() + 1)), h, h + 8);
            break;
        }
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    long mutations = 0;
    unsigned seed = 1;
    const char* keep = nullptr;
    std::vector<std::vector<uint8_t>> corpus;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--mutations") == 0 && i + 1 < argc)
            mutations = strtol(argv[++i], nullptr, 10);
        else if (strcmp(argv[i], "--keep") == 0 && i + 1 < argc)
            keep = argv[++i];
        else if (strcmp(argv[i], "--seed") == 0 && i + 1 < argc)
            seed = unsigned(strtoul(argv[++i], nullptr, 10));
        else
            Collect(argv[i], corpus);
    }
    if (corpus.empty()) {
        fprintf(stderr, "no corpus files\n");
        return 2;
    }
    auto run = [keep](const std::vector<uint8_t>& input) {
        if (keep)
            std::ofstream(keep, std::ios::binary)
                .write(reinterpret_cast<const char*>(input.data()), std::streamsize(input.size()));
        LLVMFuzzerTestOneInput(input.data(), input.size());
    };
    for (const std::vector<uint8_t>& input : corpus)
        run(input);
    std::mt19937 rng(seed);
    for (long i = 0; i < mutations; i++) {
        std::vector<uint8_t> b = corpus[rng() % corpus.size()];
        Mutate(b, corpus, rng);
        run(b);
    }
    printf("ran %zu corpus files and %ld mutations\n", corpus.size(), mutations);
    return 0;
}
