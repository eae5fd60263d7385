/*
 * Encodes to Speex in two stages: frames are collected in a temporary WAV, and Finish then has a
 * library loaded at run time turn that file into the target. The constructor settles rate,
 * channels and options and creates the temporary, and Write forwards to the inner WAV writer. Once
 * a failure is set, Write stops forwarding and Finish skips the encode but still deletes the
 * temporary.
 */
#include "audio/io/save/speex_file_sink.h"

#include "audio/io/wave/wave_sink.h"
#include "core/files/app_folders.h"
#include "core/files/replace_file.h"

#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Maps a sound's rate to one of three encoder rates: 11025 becomes 8000, 22050 becomes 16000 and
// 44100 becomes 32000.
uint32_t SpeexRate(uint32_t r)
{
    if (r <= 12000)
        return 8000;
    if (r <= 24000)
        return 16000;
    return 32000;
}

std::string BuildSpeexCommand(uint32_t soundRate, uint8_t channels, const SpeexEncoderSettings& s)
{
    const uint32_t rate = SpeexRate(soundRate);
    std::string c = " --rate " + std::to_string(rate);
    if (channels == 2)
        c += " --stereo";
    switch (s.qualityOption) {
    case 1:
        c += " --quality " + std::to_string(s.qualityPreset);
        break;
    case 2:
        // The setting holds kilobits as text: "24" becomes 24000, and text without a leading
        // number gives 0.
        c += " --bitrate " + std::to_string(atoi(s.cbrBitrate) * 1000);
        break;
    case 3:
        c += " --vbr --vbr-max-bitrate " + std::to_string(atoi(s.vbrBitrate) * 1000);
        break;
    case 4:
        c += " --abr " + std::to_string(atoi(s.abrBitrate) * 1000);
        break;
    default:
        break;
    }
    if (rate == 8000)
        c += " -n";
    else if (soundRate > 12000 && soundRate <= 24000)
        c += " -w";
    else
        c += " -u";
    if (s.applyAgc)
        c += " --agc";
    if (s.applyDenoise)
        c += " --denoise";
    return c;
}

std::vector<std::string> SplitCommandAtBlanks(const std::string& command)
{
    std::vector<std::string> out;
    std::string word;
    for (char ch : command) {
        // The cast matters where char is signed: bytes of 128 and above would be negative and
        // count as blanks.
        if (uint8_t(ch) <= 32) {
            if (!word.empty())
                out.push_back(word);
            word.clear();
        } else {
            word.push_back(ch);
        }
    }
    if (!word.empty())
        out.push_back(word);
    return out;
}

bool CallSpeexComponent(const char* library, const char* entry, const std::vector<std::string>& args)
{
    void* handle = library && library[0] ? dlopen(library, RTLD_LAZY | RTLD_LOCAL) : nullptr;
    if (!handle)
        return false;
    using Entry = int (*)(int, char**);
    Entry call = reinterpret_cast<Entry>(dlsym(handle, entry));
    bool ok = false;
    if (call) {
        // The entry takes writable char pointers, so it gets copies of its own. They are all made
        // before their addresses are taken, and argv ends in a null that the count leaves out.
        std::vector<std::string> copy = args;
        std::vector<char*> argv;
        for (std::string& a : copy)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ok = call(int(copy.size()), argv.data()) == 0;
    }
    dlclose(handle);
    return ok;
}

LSpeexFileSink::LSpeexFileSink(const char* componentLibrary, const char* path, uint32_t soundRate,
                               uint8_t channels, const SpeexEncoderSettings& settings)
    : LSoundSinkBase(int32_t(SpeexRate(soundRate)), channels > 2 ? 2 : channels),
      library_(componentLibrary ? componentLibrary : ""), path_(path ? path : ""),
      command_(BuildSpeexCommand(soundRate, channels_, settings))
{
    std::string caches;
    GetCachesFolder(caches);
    std::string pattern = caches + "/0XXXXXX.wav";
    std::vector<char> temp(pattern.begin(), pattern.end());
    temp.push_back('\0');
    // The 4 is the length of ".wav", which stays after the random part. The file is created here
    // and later opened by name.
    int fd = channels_ > 0 ? mkostemps(temp.data(), 4, O_CLOEXEC) : -1;
    if (fd < 0 || library_.empty()) {
        if (fd >= 0) {
            close(fd);
            unlink(temp.data());
        }
        // tempWav_ is still empty here, which is how Finish knows there is neither an inner writer
        // nor a file to remove.
        SetFailed();
        return;
    }
    close(fd);
    tempWav_ = temp.data();
    CreateWaveSink(&inner_, tempWav_.c_str(), uint32_t(rate_), channels_, 16, true);
    if (inner_->HasFailed())
        SetFailed();
}

LSpeexFileSink::~LSpeexFileSink()
{
    Finish();
}

void LSpeexFileSink::Write(const float* frames, LSoundTime count)
{
    frames_written_ += count;
    if (HasFailed())
        return;
    // Frames are passed on without resampling, so they must already be at the rate SpeexRate gave.
    inner_->Write(frames, count);
    if (inner_->HasFailed())
        SetFailed();
}

void LSpeexFileSink::Finish()
{
    if (finished_)
        return;
    // Set first, so that the destructor's call after an explicit Finish does nothing.
    finished_ = true;
    if (!tempWav_.empty()) {
        inner_->Finish();
        if (inner_->HasFailed())
            SetFailed();
        inner_.Reset();
        if (!HasFailed()) {
            // Arguments, not a shell line: names are passed as they are.
            std::vector<std::string> args = {"speexenc"};
            for (const std::string& a : SplitCommandAtBlanks(command_))
                args.push_back(a);
            args.push_back(tempWav_);
            // A temporary its save holds is reached through its descriptor's
            // own entry, whatever now has its name.
            const int held = TakeHeldTemporary(path_.c_str());
            // errno is read before another call can change it: ENOENT lets the path itself be
            // used, while another error fails the save.
            const bool reached = held >= 0 || errno == ENOENT;
            args.push_back(held >= 0 ? "/proc/self/fd/" + std::to_string(held) : path_);
            if (!reached || !CallSpeexComponent(library_.c_str(), "EncodeSpeex", args))
                SetFailed();
            // The descriptor has to stay open through the encode, as its /proc entry disappears
            // with it.
            if (held >= 0)
                close(held);
        }
        unlink(tempWav_.c_str());
    }
}
