#pragma once

// The machine's own audio path for tests: no fixed device table, the
// KLANGOR_AUDIO choice cleared, and, where the sound server is installed, a
// private server with one null sink that PortAudio reaches through ALSA's
// "pulse" and "default" devices. Without a server the path is PortAudio's
// ALSA enumeration alone (and the null devices it falls back to).

#include "platform/audio/audio_unit.h"
#include "platform/audio/device_scan.h"
#include "platform/audio/device_table.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

class SystemAudioPath
{
public:
    SystemAudioPath()
    {
        const char* choice = getenv("KLANGOR_AUDIO");
        hadChoice_ = choice != nullptr;
        savedChoice_ = choice ? choice : "";
        unsetenv("KLANGOR_AUDIO");
        platform::audio::testing::ResetAll();
        platform::audio::testing::SetDeviceTable(nullptr);
        StartServer();
        platform::audio::RescanDevices();
    }
    ~SystemAudioPath()
    {
        if (server_ > 0) {
            kill(server_, SIGTERM);
            waitpid(server_, nullptr, 0);
            unsetenv("PULSE_SERVER");
        }
        if (!folder_.empty())
            (void)system(("rm -rf '" + folder_ + "'").c_str());
        if (hadChoice_)
            setenv("KLANGOR_AUDIO", savedChoice_.c_str(), 1);
        platform::audio::testing::ResetAll();
        platform::audio::RescanDevices();
    }
    SystemAudioPath(const SystemAudioPath&) = delete;
    SystemAudioPath& operator=(const SystemAudioPath&) = delete;

    // A server with its null sink answers on the socket.
    bool HasServer() const { return server_ > 0; }

private:
    void StartServer()
    {
        if (system("command -v pulseaudio > /dev/null 2>&1") != 0)
            return;
        char tmpl[] = "/tmp/klangor-sound-server-XXXXXX";
        if (!mkdtemp(tmpl))
            return;
        folder_ = tmpl;
        const std::string socket = folder_ + "/native";
        const std::string protocol = "module-native-protocol-unix auth-anonymous=1 socket=" + socket;
        server_ = fork();
        if (server_ == 0) {
            // The server goes with the test, whatever way the test ends.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            setenv("HOME", folder_.c_str(), 1);
            setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
            setenv("PULSE_RUNTIME_PATH", folder_.c_str(), 1);
            const std::string log = folder_ + "/log";
            if (freopen(log.c_str(), "w", stdout) && freopen(log.c_str(), "a", stderr)) {
            }
            execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
                   "--use-pid-file=no", "-L", protocol.c_str(), "-L", "module-null-sink sink_name=klangor_null",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        if (server_ < 0) {
            server_ = 0;
            return;
        }
        // Up when its socket is there; a server that died is no server.
        struct stat st;
        for (int i = 0; i < 100 && stat(socket.c_str(), &st) != 0; ++i) {
            if (waitpid(server_, nullptr, WNOHANG) == server_) {
                server_ = 0;
                return;
            }
            usleep(50 * 1000);
        }
        if (stat(socket.c_str(), &st) != 0) {
            kill(server_, SIGTERM);
            waitpid(server_, nullptr, 0);
            server_ = 0;
            return;
        }
        setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
    }

    bool hadChoice_ = false;
    std::string savedChoice_;
    std::string folder_;
    pid_t server_ = 0;
};
