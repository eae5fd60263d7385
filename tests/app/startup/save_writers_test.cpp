/*
 * Saves a generated two-channel sine through the writers that InstallSaveWriterFactories puts in
 * place, once per extension, into a new temporary folder, and asks ffprobe for the codec of each
 * result. The sine source feeds SaveSourceToFile, and the child process that runs ffprobe hands
 * its answer back over a pipe. The writer factories are shared state: the test keeps the earlier
 * ones first and sets them again at the end.
 */
#include "app/startup/save_writers.h"

#include "audio/io/save/save_to_file.h"
#include "core/settings/settings_sections.h"
#include "core/settings/settings_store.h"
#include "core/threads/task_context.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A second of a 440 Hz sine at rate, on every channel.
class SineSource : public LSoundSourceBase
{
public:
    SineSource(int32_t rate, uint8_t channels) : LSoundSourceBase(rate, channels, kPeakBoundUnknown) {}
    void Read(float* buffer, LSoundTime frames) override
    {
        // position_ moves once per frame, so the channels of a frame share one value. Frames past
        // the one second of sound are written as zeros, so the whole buffer is filled even when a
        // read runs over the end.
        for (LSoundTime f = 0; f < frames; ++f, ++position_)
            for (int c = 0; c < GetChannels(); ++c)
                buffer[f * GetChannels() + c] =
                    position_ < GetRate() ? 0.5f * float(std::sin(2 * M_PI * 440 * double(position_) / GetRate()))
                                          : 0.0f;
    }
    LSoundTime GetPosition() override { return position_; }
    LSoundTime GetLength() override { return GetRate(); }
    void Seek(LSoundTime frame) override { position_ = frame; }

private:
    LSoundTime position_ = 0;
};

// ffprobe's codec name for the first audio stream, run without a shell.
std::string ProbeCodec(const std::string& path)
{
    int fds[2];
    if (pipe(fds) != 0)
        return "";
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        execlp("ffprobe", "ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries", "stream=codec_name",
               "-of", "default=nw=1:nk=1", path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent drops its own write end: while a writer stays open, the read loop below would not
    // see the end of the stream and would hang.
    close(fds[1]);
    std::string out;
    char buffer[256];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, size_t(n));
    close(fds[0]);
    int status = 0;
    // Reading first and waiting after avoids a deadlock should the child fill the pipe. The status
    // is not looked at, so a failed ffprobe shows as a wrong codec name, usually an empty one.
    waitpid(pid, &status, 0);
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// Names with quotes and "$(...)" are only text to the programs: the
// program's own output is the one new file, and nothing else runs.
TEST(InstalledSaveWriters, EncoderProgramSavesAreIdentifiedWhateverTheName)
{
    for (const char* s : {"OggEncoder", "MPCEncoder", "AMREncoder", "SPXEncoder", "FlacEncoder", "FlacEncode"})
        DeleteSettingsSection(kSettingsCurrentUser, s);
    const LSaveWriterFactories saved = GetSaveWriterFactories();
    InstallSaveWriterFactories();
    char tmpl[] = "/tmp/save_writers_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string folder = tmpl;
    struct Case
    {
        const char* extension;
        const char* codec;
    };
    const Case cases[] = {
        {".ogg", "vorbis"}, {".mpc", "musepack8"}, {".amr", "amr_nb"}, {".spx", "speex"}, {".flac", "flac"}};
    LNullTaskContext task;
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        const std::string name = std::string("say \"hi\" $(touch x) `touch y`") + c.extension;
        LSoundSource source(new SineSource(44100, 2));
        ASSERT_EQ(SaveSourceToFile(&task, source.Get(), (folder + "/" + name).c_str()), kSaveDone);
        EXPECT_EQ(ProbeCodec(folder + "/" + name), c.codec);
        expected.push_back(name);
    }
    // A directory is listed in no set order, so both lists are sorted before they are compared.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Entries(folder), expected);
    SetSaveWriterFactories(saved);
    std::filesystem::remove_all(folder);
}
