// The real program under X as a new user meets speech: a voice file
// espeak-ng says now, opened in a fresh profile whose download servers are
// a TLS server on 127.0.0.1 answering 404 to everything, is transcribed in
// the background by the system engine (the neural components cannot be
// had), and a second start keeps the speech analyzer on.

#include "audio/analysis/analysis_readers.h"
#include "audio/storage/audinfo.h"
#include "audio/storage/cache_ids.h"
#include "core/net/net_test_helper.h"
#include "core/settings/settings_store.h"
#include "run_tool.h"
#include "tests/app/klangor_binary_helper.h"
#include "tests/app/startup/save_format_table_helper.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

const char* const kSentence = "The quick brown fox jumps over the lazy dog. Speech recognition turns spoken words "
                              "into written text. This recording was made for a test of the background transcript.";

// Another process's state has no event to await: it is polled, with a limit.
template <class F> bool Within(int seconds, F condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100)); // fixed wait: poll step of this wait
    }
    return true;
}

pid_t Start(std::vector<std::string> args)
{
    std::string binary = KlangorBinary();
    std::vector<char*> argv{binary.data()};
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, binary.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    return pid;
}

// SIGTERM, then at most 30 s for the end; the exit status, -1 when killed.
int End(pid_t pid)
{
    kill(pid, SIGTERM);
    int status = 0;
    if (!Within(30, [&] { return waitpid(pid, &status, WNOHANG) == pid; })) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Setting(const char* section, const char* key)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, key, "", value);
    return value;
}

// The cache ids whose side file holds a finished transcript.
std::vector<uint16_t> TranscribedIds()
{
    std::vector<uint16_t> ids;
    DIR* dir = opendir(GetCacheFolder().c_str());
    while (dirent* e = dir ? readdir(dir) : nullptr) {
        const std::string name = e->d_name;
        const size_t dot = name.find(".audinfo");
        if (dot == std::string::npos || dot == 0 || dot + 8 != name.size())
            continue;
        const uint16_t id = uint16_t(std::stoi(name.substr(0, dot)));
        if (AudInfoHasChunk(id, kAudInfoTranscriptDone) && AudInfoHasChunk(id, kAudInfoTranscript))
            ids.push_back(id);
    }
    if (dir)
        closedir(dir);
    return ids;
}

double WavSeconds(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream b;
    b << in.rdbuf();
    const std::string bytes = b.str();
    uint32_t rate = 0, size = 0;
    uint16_t align = 0;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        uint32_t n;
        memcpy(&n, bytes.data() + at + 4, 4);
        if (bytes.compare(at, 4, "fmt ") == 0 && at + 24 <= bytes.size()) {
            memcpy(&rate, bytes.data() + at + 12, 4);
            memcpy(&align, bytes.data() + at + 20, 2);
        } else if (bytes.compare(at, 4, "data") == 0) {
            size = std::min<uint32_t>(n, uint32_t(bytes.size() - at - 8));
        }
        at += 8 + n + (n & 1);
    }
    return rate && align ? double(size / align) / rate : 0.0;
}

} // namespace

TEST(BackgroundTranscriptGui, AVoiceFileIsTranscribedByTheSystemEngineAndTheAnalyzerStaysOn)
{
    if (!getenv("DISPLAY") || !getenv("DISPLAY")[0])
        GTEST_SKIP() << "no X display";
    ASSERT_EQ(access(KlangorBinary().c_str(), X_OK), 0) << KlangorBinary();
    char rootTemplate[] = "/tmp/background-transcript-XXXXXX";
    ASSERT_NE(mkdtemp(rootTemplate), nullptr);
    const std::string root = rootTemplate;
    savetable::UseNewUserFolders(root);

    // Twelve seconds: half a second of silence, the sentence, silence.
    const std::string said = root + "/said.wav", voice = root + "/voice.wav";
    ASSERT_TRUE(RunTool({"espeak-ng", "-w", said, kSentence}));
    const double spoken = WavSeconds(said);
    ASSERT_GT(spoken, 6.0);
    ASSERT_LT(spoken, 11.5);
    ASSERT_TRUE(RunTool({"sox", said, voice, "pad", "0.5", "12", "trim", "0", "12"}));
    ASSERT_NEAR(WavSeconds(voice), 12.0, 0.01);

    // Every download ends in 404 from a server the program trusts.
    nettest::TestAuthority authority("Background Transcript Test CA");
    const std::string pem = authority.WritePem(root, "ca.pem");
    nettest::TestServer server(
        [](nettest::TestPeer& peer, const nettest::TestRequest&) {
            peer.Write("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
        },
        authority.MakeServerContext("IP:127.0.0.1"));
    WriteSettingString(kSettingsCurrentUser, "Servers", "DownloadServer", server.HostPort().c_str());
    WriteSettingString(kSettingsCurrentUser, "Servers", "WebSite", server.HostPort().c_str());
    const char* oldTrust = getenv("SSL_CERT_FILE");
    const std::string keptTrust = oldTrust ? oldTrust : "";
    setenv("SSL_CERT_FILE", pem.c_str(), 1);

    pid_t pid = Start({voice});
    ASSERT_GT(pid, 0);
    SetCacheFolder(GetWorkingFolder().c_str());
    std::vector<uint16_t> ids;
    // The analyzers run at background priority (nice 10). Beside one busy
    // process per core that is about a tenth of a core: the few seconds the
    // transcript takes on an idle machine become nearly a minute.
    constexpr int kTranscriptSeconds = 150;
    const bool transcribed = Within(kTranscriptSeconds, [&] {
        ids = TranscribedIds();
        return !ids.empty();
    });
    EXPECT_EQ(End(pid), 0);
    EXPECT_TRUE(transcribed) << "no transcript within " << kTranscriptSeconds << " s; EnableSpeechAnalyzer \""
                             << Setting("Analyzers", "EnableSpeechAnalyzer") << "\"";
    EXPECT_GT(server.connections(), 0) << "the neural components were never asked for";
    if (!ids.empty()) {
        ASSERT_EQ(ids.size(), 1u);
        TranscriptWordList words;
        ASSERT_TRUE(ReadTranscriptWords(ids[0], &words, 0));
        const int32_t rate = 22050; // espeak-ng's, kept by sox
        int64_t count = 0;
        std::string text;
        for (const TranscriptWord* w = words.first; w; w = w->next) {
            text += std::string(w->text.Text(), w->text.Length()) + "|";
            std::istringstream split(std::string(w->text.Text(), w->text.Length()));
            int inWord = 0;
            for (std::string part; split >> part;)
                ++inWord;
            if (inWord == 0)
                continue;
            EXPECT_GE(w->start, int64_t(0.4 * rate)) << text;
            EXPECT_LE(w->start + w->length, int64_t((0.6 + spoken) * rate)) << text;
            count += inWord;
        }
        EXPECT_GE(count, 4) << text;
    }
    EXPECT_EQ(Setting("Analyzers", "EnableSpeechAnalyzer"), "1");

    // The next start leaves the analyzer on.
    pid = Start({});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(Within(60, [] { return Setting("Settings", "KlangorRuns") == "2"; }))
        << "KlangorRuns \"" << Setting("Settings", "KlangorRuns") << "\"";
    EXPECT_EQ(End(pid), 0);
    EXPECT_EQ(Setting("Analyzers", "EnableSpeechAnalyzer"), "1");

    if (oldTrust)
        setenv("SSL_CERT_FILE", keptTrust.c_str(), 1);
    else
        unsetenv("SSL_CERT_FILE");
    SetCacheFolder("");
    EXPECT_EQ(system(("rm -rf '" + root + "'").c_str()), 0);
}
