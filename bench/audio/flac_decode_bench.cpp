// Decoding a 10-minute 44.1 kHz stereo 16-bit FLAC file (made by sox and
// `flac -5` when the run starts) through our reader into floats, beside the
// reference tool's own decode of it (`flac -d` to raw integers), in the same
// run. A 24-bit file shows the 64-bit prediction path, a `flac -8` one the
// higher orders and partition orders, a 20-bit one (WAVE_FORMAT_EXTENSIBLE
// input, valid bits 20) a depth left-justified into 24 bits, a 32-bit one
// the samples held in 64 bits.

#include "audio/io/flac/flac_file.h"
#include "bench/bench_temp_folder.h"
#include "tests/run_tool.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// 26,460,000 frames (one sample per channel each). The rate and the seconds must stay in step with
// the "44100" and "600" given to sox in BenchFiles(), as DecodeOurs refuses a file of any other
// length.
constexpr int64_t kFrames = 44100LL * 600;

// The paths stay empty and ok stays false when the folder cannot be made, so the benchmarks check
// ok before using a path.
struct Files
{
    BenchTempFolder removal; // last to go
    std::string folder;
    std::string flac16;
    std::string flac24;
    std::string flac16Level8;
    std::string flac20;
    std::string flac32;
    bool ok = false;
};

// Writes the low `bytes` bytes of v, least significant first, whatever the machine's byte order:
// 44100 (0xAC44) in 4 bytes goes out as 44 AC 00 00.
void PutLe(FILE* out, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        fputc(int(v >> (8 * i) & 0xFF), out);
}

// 24-bit raw stereo samples cut to 20 bits, as a WAVE_FORMAT_EXTENSIBLE file
// whose valid-bits field says 20 (the samples left-justified in 24 bits).
bool Write20BitWave(const std::string& raw24, const std::string& wav)
{
    FILE* in = fopen(raw24.c_str(), "rb");
    FILE* out = fopen(wav.c_str(), "wb");
    // One file may open while the other does not, so the closes below test each handle by itself.
    bool ok = in && out;
    if (ok) {
        fseek(in, 0, SEEK_END);
        // The length is needed before any sample is copied, because both size fields stand ahead
        // of the data.
        const uint64_t bytes = uint64_t(ftell(in));
        fseek(in, 0, SEEK_SET);
        fwrite("RIFF", 1, 4, out);
        // The RIFF size counts all that follows it: "WAVE" (4), the fmt chunk with its header (8 +
        // 40), the data header (8) and the samples. For 600 s of 6-byte frames that is 158,760,000
        // + 60.
        PutLe(out, 4 + 8 + 40 + 8 + bytes, 4);
        fwrite("WAVEfmt ", 1, 8, out);
        // 40 bytes of fmt: the 16 of the plain format, 2 for the extension's length and the 22 of
        // the extension itself.
        PutLe(out, 40, 4);
        PutLe(out, 0xFFFE, 2);
        PutLe(out, 2, 2);
        PutLe(out, 44100, 4);
        PutLe(out, 44100 * 6, 4);
        PutLe(out, 6, 2);
        // The container's width, 24 bits, which the frame size of 6 bytes and the byte rate
        // follow; the valid bits come after the extension's length.
        PutLe(out, 24, 2);
        PutLe(out, 22, 2);
        PutLe(out, 20, 2);
        PutLe(out, 3, 4);
        // The count is given outright because the bytes include zeros, where a string write would
        // stop.
        fwrite("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 1, 16, out);
        fwrite("data", 1, 4, out);
        PutLe(out, bytes, 4);
        // 196,608 bytes, a multiple of 3, so a full read ends on a sample boundary and buffer[i]
        // is the low byte of a little-endian sample in the next one too.
        std::vector<unsigned char> buffer(3 << 16);
        for (size_t got; (got = fread(buffer.data(), 1, buffer.size(), in)) > 0;) {
            for (size_t i = 0; i + 2 < got; i += 3)
                buffer[i] &= 0xF0; // the low 4 of 24 bits
            // The write stands before `&& ok`, so it still runs after an earlier failure, and that
            // failure is kept.
            ok = fwrite(buffer.data(), 1, got, out) == got && ok;
        }
    }
    if (in)
        fclose(in);
    // Closing flushes what stdio still buffers, so a failure here counts as a failed write.
    if (out)
        ok = fclose(out) == 0 && ok;
    return ok;
}

// Makes the files at the first call and hands the same set to every benchmark. A failure is kept
// as well: nothing is tried again, and each benchmark then skips with an error.
const Files& BenchFiles()
{
    static Files files = [] {
        Files f;
        f.folder = f.removal.Make("klangor-flac-bench");
        if (f.folder.empty())
            return f;
        const std::string w16 = f.folder + "/in16.wav", w24 = f.folder + "/in24.wav", w32 = f.folder + "/in32.wav";
        f.flac16 = f.folder + "/in16.flac";
        f.flac24 = f.folder + "/in24.flac";
        f.flac16Level8 = f.folder + "/in16-8.flac";
        f.flac20 = f.folder + "/in20.flac";
        f.flac32 = f.folder + "/in32.flac";
        const std::string raw24 = f.folder + "/in24.raw", w20 = f.folder + "/in20.wav";
        // Music-like material: tones over noise, so every predictor kind is used.
        f.ok = RunTool({"sox", "-R", "-V1", "-n", "-r", "44100", "-c", "2", "-b", "16", w16, "synth", "600", "sine",
                        "220-880", "pinknoise", "vol", "0.7"}) &&
               RunTool({"sox", "-R", "-V1", "-n", "-r", "44100", "-c", "2", "-b", "24", w24, "synth", "600", "sine",
                        "220-880", "pinknoise", "vol", "0.7"}) &&
               RunTool({"flac", "-s", "-5", "-o", f.flac16, w16}) && RunTool({"flac", "-s", "-5", "-o", f.flac24, w24}) &&
               RunTool({"flac", "-s", "-8", "-o", f.flac16Level8, w16}) &&
               RunTool({"sox", "-V1", w24, "-t", "s24", raw24}) && Write20BitWave(raw24, w20) &&
               RunTool({"flac", "-s", "-5", "-o", f.flac20, w20}) &&
               RunTool({"sox", "-R", "-V1", "-n", "-r", "44100", "-c", "2", "-b", "32", w32, "synth", "600", "sine",
                        "220-880", "pinknoise", "vol", "0.7"}) &&
               RunTool({"flac", "-s", "-5", "-o", f.flac32, w32});
        // The inputs go whether or not the chain above ran to its end; the decodes read only the
        // FLAC files.
        remove(w16.c_str());
        remove(w24.c_str());
        remove(raw24.c_str());
        remove(w20.c_str());
        remove(w32.c_str());
        return f;
    }();
    return files;
}

// Times opening, reading to the end and closing, as the tool's run also covers its whole job. The
// caller's BenchFiles() call has already made the files, so that cost stays outside the loop.
void DecodeOurs(benchmark::State& state, const std::string& path)
{
    if (!BenchFiles().ok) {
        state.SkipWithError("sox or flac could not make the test file");
        return;
    }
    // Two floats a frame for interleaved stereo, allocated once so that the loop does not time it.
    std::vector<float> buffer(size_t(kStreamBlockFrames) * 2);
    for (auto _ : state) {
        LSoundSource s;
        OpenFlacFile(s, path.c_str());
        // The length is checked so that a file cut short cannot pass for a fast decode.
        // SkipWithError does not leave the loop by itself, hence the break.
        if (s->GetStatus() != kStreamOk || s->GetLength() != kFrames) {
            state.SkipWithError("the reader refused the file");
            break;
        }
        for (LSoundTime at = 0; at < kFrames; at += kStreamBlockFrames)
            s->Read(buffer.data(), kStreamBlockFrames);
        benchmark::DoNotOptimize(buffer.data());
    }
    // Items are frames, so the reported rate divided by 44100 gives the multiple of real time.
    state.SetItemsProcessed(state.iterations() * kFrames);
}

// Raw integers; at depths raw output does not take (20 bits), its WAV.
void DecodeWithTool(benchmark::State& state, const std::string& path, bool raw = true)
{
    if (!BenchFiles().ok) {
        state.SkipWithError("sox or flac could not make the test file");
        return;
    }
    // All the tool's runs of one kind share this target; `-f` lets flac overwrite one left behind.
    const std::string target = BenchFiles().folder + (raw ? "/out.raw" : "/out.wav");
    std::vector<std::string> args = {"flac", "-d", "-s", "-f"};
    if (raw)
        args.insert(args.end(), {"--force-raw-format", "--endian=little", "--sign=signed"});
    args.insert(args.end(), {"-o", target, path});
    // The timed part includes starting the process and writing the output file, which our decode
    // into memory does not have.
    for (auto _ : state) {
        if (!RunTool(args)) {
            state.SkipWithError("flac -d failed");
            break;
        }
        // Deleting the output is kept off the clock, and each round then writes a new file.
        state.PauseTiming();
        remove(target.c_str());
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_FlacSource16(benchmark::State& state)
{
    DecodeOurs(state, BenchFiles().flac16);
}
void BM_FlacTool16(benchmark::State& state)
{
    DecodeWithTool(state, BenchFiles().flac16);
}
void BM_FlacSource24(benchmark::State& state)
{
    DecodeOurs(state, BenchFiles().flac24);
}
void BM_FlacTool24(benchmark::State& state)
{
    DecodeWithTool(state, BenchFiles().flac24);
}

// The same samples as the 16-bit file above, so a difference between the two comes from the
// encoding level alone.
void BM_FlacSource16Level8(benchmark::State& state)
{
    DecodeOurs(state, BenchFiles().flac16Level8);
}
void BM_FlacTool16Level8(benchmark::State& state)
{
    DecodeWithTool(state, BenchFiles().flac16Level8);
}
void BM_FlacSource20(benchmark::State& state)
{
    DecodeOurs(state, BenchFiles().flac20);
}
void BM_FlacTool20(benchmark::State& state)
{
    // false asks for a WAV, as flac's raw output does not take 20 bits.
    DecodeWithTool(state, BenchFiles().flac20, false);
}
void BM_FlacSource32(benchmark::State& state)
{
    DecodeOurs(state, BenchFiles().flac32);
}
void BM_FlacTool32(benchmark::State& state)
{
    DecodeWithTool(state, BenchFiles().flac32);
}

// Real time, because the tool works in a child process whose processor time would not show in
// ours. Each of our runs is registered next to the tool's run on the same file, so the two are
// measured close together.
BENCHMARK(BM_FlacSource16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FlacTool16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FlacSource24)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FlacTool24)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FlacSource16Level8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FlacTool16Level8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FlacSource20)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FlacTool20)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FlacSource32)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FlacTool32)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
