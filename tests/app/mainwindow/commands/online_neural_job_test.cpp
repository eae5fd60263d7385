// The online neural jobs against a real HTTPS service on 127.0.0.1 (a test
// authority's certificate, the service's host name resolved to the server's
// port): each tool's selection goes up as 16-bit FLAC that soxi reads back,
// to the stem separator with its operation or to the noise remover, the
// service's sox-made FLAC answer replaces it in the selection's format, and
// the job's failures leave the selection and the caches folder alone.

#include "app/mainwindow/commands/neural_separation_runner.h"
#include "app/mainwindow/commands/online_neural_job.h"

#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_streams.h"
#include "audio/storage/cache_writer.h"
#include "core/files/app_folders.h"
#include "core/net/net_test_helper.h"
#include "core/settings/settings_store.h"
#include "neural/service/ai_service.h"
#include "platform/net/tls_client.h"
#include "tests/app/shell/shell_sandbox_helper.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace {

using nettest::TestAuthority;
using nettest::TestPeer;
using nettest::TestRequest;
using nettest::TestServer;
using nettest::TestTaskContext;

// The rate and the frame count are the same number, so the input lasts one second. The service's
// answer lasts one second too, which is why its length can be checked against kFrames after the
// rate has been converted.
constexpr int32_t kRate = 44100;
constexpr int32_t kFrames = 44100; // one second

// Gives what soxi prints for one header field. Error output is dropped, so a missing tool or an
// unreadable file yields an empty string and the caller's comparison fails.
std::string Soxi(const std::string& flag, const std::string& path)
{
    std::string out;
    if (FILE* p = popen(("soxi " + flag + " '" + path + "' 2>/dev/null").c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, p))
            out += buffer;
        pclose(p);
    }
    // soxi ends its output with a newline, which would spoil a comparison with plain text such as
    // "44100".
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

// Rising zero crossings of the first channel per second: the tone's frequency.
double Frequency(const LCutListAudio& audio)
{
    LSoundSource source;
    CreateCutListSource(source, audio);
    const int channels = audio.GetChannels();
    const LSoundTime frames = audio.GetLength();
    // Samples are interleaved, so frame i of the first channel sits at i * channels.
    std::vector<float> samples(size_t(frames) * size_t(channels));
    // Reads blocks of 4096 frames. The last block is cut to what is left: for 44,100 frames that
    // is ten full blocks and one of 3,140, so nothing is written past the buffer.
    for (LSoundTime at = 0; at < frames; at += 4096)
        source->Read(samples.data() + size_t(at) * size_t(channels), std::min<LSoundTime>(4096, frames - at));
    int crossings = 0;
    // Below zero before and at or above zero now counts a cycle once, even when a sample lands
    // exactly on zero.
    for (LSoundTime i = 1; i < frames; i++)
        crossings += samples[size_t((i - 1) * channels)] < 0.0f && samples[size_t(i * channels)] >= 0.0f;
    // The first sample has no predecessor, so a tone that starts at zero loses one crossing: a
    // second of 441 Hz reads about 440. The callers' tolerance of 3 Hz covers this. Empty audio
    // gives 0 instead of a division by zero.
    return frames > 0 ? crossings * double(audio.GetRate()) / double(frames) : 0.0;
}

// Gives each test a private cache folder, a trusted test certificate and a resolver that leads to
// the local service. A test starts its TestServers, calls UseService, then runs a job on a copy of
// input_ and compares the outcome with input_, the recorded requests and the entries of caches_.
// The cache folder, trust file, resolver and job runner are set through free functions and outlive
// the fixture object, so TearDown has to reset them.
class OnlineNeuralJob : public ShellSandbox
{
protected:
    OnlineNeuralJob() : authority_("Klangor Test Authority") {}

    void SetUp() override
    {
        // The base fixture provides folder_, on which the paths below are built.
        ShellSandbox::SetUp();
        const std::string cache = folder_ + "/cache/sounds";
        std::filesystem::create_directories(cache);
        SetCacheFolder(cache.c_str());
        // The TLS client must accept the certificate that Identity() makes, and it is signed by
        // this authority.
        platform::SetTlsExtraTrustFile(authority_.WritePem(folder_, "ca.pem").c_str());
        // The host name and port asked for are ignored. The connection goes to loopback at
        // servicePort_, which is read when the resolver runs and not when it is installed, so
        // UseService can switch to another server later.
        SetAiServiceResolver([this](const char*, uint16_t, LAiServiceAddress out[6]) -> uint64_t {
            out[0].address = htonl(0xC0000201u);
            out[0].connectTo.sin_family = AF_INET;
            out[0].connectTo.sin_port = htons(servicePort_);
            out[0].connectTo.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            return 1;
        });
        // Nothing listens on a bound socket's port.
        closedFd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system choose a free port, and getsockname reads it back. There is no
        // listen call, so connections are refused, and keeping the descriptor open until TearDown
        // stops another server from getting the same port.
        bind(closedFd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(closedFd_, reinterpret_cast<sockaddr*>(&a), &len);
        closed_ = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));
        // The answer: a second of a 300 Hz tone, 22,050 Hz stereo FLAC.
        answer_ = MakeFlac("answer.flac", 1.0);
        // MakeFlac returns an empty string when sox cannot run, and without an answer the tests
        // would fail for misleading reasons.
        ASSERT_FALSE(answer_.empty()) << "sox is missing";
        input_ = Sine();
        ASSERT_TRUE(GetCachesFolder(caches_));
    }
    void TearDown() override
    {
        SetNeuralJobRunner(nullptr);
        // The installed resolver captures this fixture, so it must be gone before the fixture is
        // destroyed.
        SetAiServiceResolver(nullptr);
        platform::SetTlsExtraTrustFile(nullptr);
        close(closedFd_);
        SetCacheFolder("");
        ShellSandbox::TearDown();
    }

    // Writes a 300 Hz stereo tone of the given length and returns the file's bytes, or an empty
    // string when the sox command fails.
    std::string MakeFlac(const std::string& name, double seconds)
    {
        const std::string path = folder_ + "/" + name;
        if (system(("sox -n -r 22050 -c 2 -b 16 '" + path + "' synth " + std::to_string(seconds) +
                    " sine 300 2>/dev/null")
                       .c_str()) != 0)
            return std::string();
        return nettest::ReadWholeFile(path);
    }

    // One second of a 441 Hz sine at 44,100 Hz mono.
    static LCutListAudio Sine()
    {
        std::vector<float> samples(kFrames);
        for (int32_t i = 0; i < kFrames; ++i)
            samples[size_t(i)] = 0.5f * float(std::sin(2.0 * M_PI * 441.0 * i / kRate));
        LCutListAudio list;
        LSoundSink sink;
        CreateAudioCacheSink(sink, &list, kRate, 1);
        sink->Write(samples.data(), kFrames);
        // The sink works on the local list through a pointer, so it is finished before the list is
        // returned.
        sink->Finish();
        return list;
    }

    // Has to run before a job, and again for each new server because the port changes. Both probe
    // settings get the same address, so passing closed_ leaves no probe host that can be reached.
    void UseService(const TestServer& service, const std::string& probe)
    {
        servicePort_ = service.port();
        WriteSettingString(kSettingsCurrentUser, "Servers", "AiService",
                           ("ai.test:" + std::to_string(service.port())).c_str());
        WriteSettingString(kSettingsCurrentUser, "Servers", "ProbeHost1", probe.c_str());
        WriteSettingString(kSettingsCurrentUser, "Servers", "ProbeHost2", probe.c_str());
    }
    // The certificate's name must match the host name that UseService writes to the settings, or
    // the client's host name check would reject the connection.
    SSL_CTX* Identity() { return authority_.MakeServerContext("DNS:ai.test"); }
    // The service's handler calls this. It returns a copy made under mutex_, so nothing refers to
    // answer_ once the lock is released.
    std::string Answer()
    {
        std::lock_guard<std::mutex> hold(mutex_);
        return answer_;
    }
    // The text a failed job leaves in the settings, or an empty string when there is none.
    std::string Diagnostics()
    {
        char out[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, "RDF", "ID", "", out);
        return out;
    }

    TestAuthority authority_;
    int closedFd_ = -1;
    // Host and port of the bound socket that refuses connections; it plays the unreachable probe
    // host.
    std::string closed_;
    uint16_t servicePort_ = 0;
    std::mutex mutex_;
    std::string answer_;
    // The untouched original. Jobs work on copies, so it can be compared with their results.
    LCutListAudio input_;
    std::string caches_;
};

} // namespace

TEST(OnlineNeuralJobKinds, EachOnlineToolHasItsServiceKind)
{
    // The stem alone does not decide the kind: kIsolate means vocals for 7020 but drums for 7042,
    // so the command matters too. Command 0 with kReduce gives vocals. A kind of -1 marks a stem
    // with no online service.
    const struct
    {
        int32_t command;
        NeuralStem stem;
        int kind;
    } cases[] = {
        {7020, NeuralStem::kIsolate, kOnlineKindIsolateVocals},
        {0, NeuralStem::kReduce, kOnlineKindReduceVocals},
        {7042, NeuralStem::kIsolate, kOnlineKindIsolateDrums},
        {7043, NeuralStem::kReduce, kOnlineKindReduceDrums},
        {7050, NeuralStem::kClean, kOnlineKindCleanVoice},
        {7055, NeuralStem::kClean, kOnlineKindCleanVoice},
        {7034, NeuralStem::kSplit, -1},
        {7029, NeuralStem::kAmplify, -1},
    };
    for (const auto& c : cases) {
        NeuralJobRequest request;
        request.command = c.command;
        request.kind = NeuralJobKind::kOnline;
        request.stem = c.stem;
        EXPECT_EQ(OnlineKindFor(request), c.kind) << c.command;
    }
}

TEST_F(OnlineNeuralJob, TheSelectionGoesUpAsSixteenBitFlacAndTheAnswerReplacesIt)
{
    // The probe sends no answer, and the job still goes on to the service.
    TestServer probe([](TestPeer&, const TestRequest&) {});
    TestServer service(
        [this](TestPeer& peer, const TestRequest&) {
            const std::string body = Answer();
            peer.Write("HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
                       body);
        },
        Identity());
    UseService(service, probe.HostPort());
    // Starts with no runner, so RunNeuralJob below reaches the job through the one installed next.
    SetNeuralJobRunner(nullptr);
    InstallLocalNeuralJobRunner();
    const std::vector<std::string> before = nettest::FolderEntries(caches_);

    const struct
    {
        int32_t command;
        NeuralStem stem;
        const char* target;
    } cases[] = {
        {7020, NeuralStem::kIsolate, "/stemseparator?stemop=1"},
        {0, NeuralStem::kReduce, "/stemseparator?stemop=0"},
        {7042, NeuralStem::kIsolate, "/stemseparator?stemop=2"},
        {7043, NeuralStem::kReduce, "/stemseparator?stemop=5"},
        {7050, NeuralStem::kClean, "/denoise"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        LCutListAudio audio = input_;
        NeuralJobRequest request;
        request.command = c.command;
        request.kind = NeuralJobKind::kOnline;
        request.stem = c.stem;
        request.audio = &audio;
        TestTaskContext task;
        // The server's list of requests grows over all the cases. Counting before the job lets the
        // check below prove that this case sent exactly one.
        const size_t sent = service.Requests().size();
        ASSERT_EQ(RunNeuralJob(&task, &request), kNeuralJobDone);

        const std::vector<TestRequest> requests = service.Requests();
        ASSERT_EQ(requests.size(), sent + 1);
        EXPECT_EQ(requests.back().method, "POST");
        EXPECT_EQ(requests.back().target, c.target);
        const std::string upload = folder_ + "/upload.flac";
        // The temporary stream closes at the end of this statement, so soxi reads a complete file.
        // Truncating removes the previous case's upload.
        std::ofstream(upload, std::ios::binary | std::ios::trunc) << requests.back().body;
        EXPECT_EQ(Soxi("-t", upload), "flac");
        EXPECT_EQ(Soxi("-b", upload), "16");
        EXPECT_EQ(Soxi("-r", upload), "44100");
        EXPECT_EQ(Soxi("-c", upload), "1");
        EXPECT_EQ(Soxi("-s", upload), std::to_string(kFrames));

        // The 22,050 Hz stereo answer comes back in the selection's format.
        EXPECT_EQ(audio.GetRate(), kRate);
        EXPECT_EQ(audio.GetChannels(), 1);
        // 22,050 frames at 22,050 Hz become 44,100 frames at 44,100 Hz; two frames are allowed for
        // the converter's rounding.
        EXPECT_NEAR(double(audio.GetLength()), double(kFrames), 2.0);
        // The input was 441 Hz, so 300 Hz proves that the audio is the service's answer and not
        // the old selection.
        EXPECT_NEAR(Frequency(audio), 300.0, 3.0);
    }
    // Replacing the audio in a copy must not reach the list it was copied from.
    EXPECT_NEAR(Frequency(input_), 441.0, 3.0);
    // Neither the upload nor the answer stays in the caches folder.
    EXPECT_EQ(nettest::FolderEntries(caches_), before);
}

TEST_F(OnlineNeuralJob, FailuresLeaveTheSelectionAlone)
{
    TestServer probe([](TestPeer&, const TestRequest&) {});
    // Valid FLAC, but 0.5 s long: it converts to about 22,050 frames where the selection has
    // 44,100, so only its length can make the job fail.
    const std::string shortAnswer = MakeFlac("short.flac", 0.5);
    const struct
    {
        const char* name;
        bool reachable;
        std::string answer;
        int result;
        // Without a network the count is 0, since the failed probe stops the job before the
        // service is asked. The other cases fail after one request has arrived.
        int requests;
        // An empty text means that the diagnostic is not checked for this case.
        const char* diagnostic;
    } cases[] = {
        {"no network", false, "HTTP/1.0 200 OK\r\n\r\n", kNeuralJobNoConnection, 0, ""},
        {"server error", true, "HTTP/1.0 500 Internal Server Error\r\nContent-Length: 6\r\n\r\nbroken",
         kNeuralJobFailed, 1, "DenoiseFail"},
        {"empty answer", true, "HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n", kNeuralJobFailed, 1,
         "DenoiseZero"},
        {"not audio", true, "HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nnot a flac", kNeuralJobFailed, 1,
         ""},
        {"half the length", true,
         "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(shortAnswer.size()) + "\r\n\r\n" +
             shortAnswer,
         kNeuralJobFailed, 1, "SepShortRes"},
    };
    const std::vector<std::string> before = nettest::FolderEntries(caches_);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the text left by the previous case, which could otherwise pass for this one's.
        WriteSettingString(kSettingsCurrentUser, "RDF", "ID", "");
        // The handler refers to the table row, which outlives the server made inside the loop.
        TestServer service([&c](TestPeer& peer, const TestRequest&) { peer.Write(c.answer); }, Identity());
        UseService(service, c.reachable ? probe.HostPort() : closed_);
        LCutListAudio audio = input_;
        NeuralJobRequest request;
        request.command = 7050;
        request.kind = NeuralJobKind::kOnline;
        request.stem = NeuralStem::kClean;
        request.audio = &audio;
        TestTaskContext task;
        EXPECT_EQ(RunOnlineNeuralJob(&task, &request), c.result);
        EXPECT_EQ(int(service.Requests().size()), c.requests);
        if (c.diagnostic[0])
            EXPECT_EQ(Diagnostics(), c.diagnostic);
        EXPECT_TRUE(audio == input_);
        EXPECT_EQ(nettest::FolderEntries(caches_), before);
    }
}

TEST_F(OnlineNeuralJob, ACancelDuringTheUploadSendsNothing)
{
    TestServer probe([](TestPeer&, const TestRequest&) {});
    TestServer service([](TestPeer& peer, const TestRequest&) { peer.Write("HTTP/1.0 200 OK\r\n\r\n"); },
                       Identity());
    UseService(service, probe.HostPort());
    const std::vector<std::string> before = nettest::FolderEntries(caches_);
    LCutListAudio audio = input_;
    NeuralJobRequest request;
    request.command = 7042;
    request.kind = NeuralJobKind::kOnline;
    request.stem = NeuralStem::kIsolate;
    request.audio = &audio;
    TestTaskContext task;
    // The cancel is already set when the job starts, so the job has to notice it before it opens a
    // connection.
    task.cancel = true;
    EXPECT_EQ(RunOnlineNeuralJob(&task, &request), kNeuralJobCancelled);
    // Counting connections is stricter than counting requests: not even a TLS handshake may have
    // begun.
    EXPECT_EQ(service.connections(), 0);
    EXPECT_TRUE(audio == input_);
    EXPECT_EQ(nettest::FolderEntries(caches_), before);
}

TEST_F(OnlineNeuralJob, StemsTheServiceCannotMakeAreRefusedBeforeAnythingIsSent)
{
    TestServer probe([](TestPeer&, const TestRequest&) {});
    TestServer service([](TestPeer& peer, const TestRequest&) { peer.Write("HTTP/1.0 200 OK\r\n\r\n"); },
                       Identity());
    UseService(service, probe.HostPort());
    // These are the stems whose kind is -1. The command is left unset, so the refusal comes from
    // the stem.
    for (NeuralStem stem : {NeuralStem::kSplit, NeuralStem::kAmplify}) {
        LCutListAudio audio = input_;
        NeuralJobRequest request;
        request.kind = NeuralJobKind::kOnline;
        request.stem = stem;
        request.audio = &audio;
        TestTaskContext task;
        EXPECT_EQ(RunOnlineNeuralJob(&task, &request), kNeuralJobFailed);
    }
    EXPECT_EQ(service.connections(), 0);
    // The refusal comes even before the network probe.
    EXPECT_EQ(probe.connections(), 0);
}
