// The online separation job against a real HTTPS service on 127.0.0.1 (a
// test authority's certificate, the service's host name resolved to the
// server's port): the selection goes up as a WAV file that sox reads back,
// the service's sox-made WAV answer replaces it, and the job's failures
// leave the selection alone.

#include "app/mainwindow/commands/neural_separation_runner.h"
#include "app/mainwindow/commands/online_stem_runner.h"

#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_streams.h"
#include "audio/storage/cache_writer.h"
#include "core/net/net_test_helper.h"
#include "core/settings/settings_store.h"
#include "neural/service/ai_service.h"
#include "platform/net/tls_client.h"
#include "tests/app/shell/shell_sandbox_helper.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using nettest::TestAuthority;
using nettest::TestPeer;
using nettest::TestRequest;
using nettest::TestServer;
using nettest::TestTaskContext;

// A tenth of a second at 44,100 Hz.
constexpr int32_t kFrames = 4410;

// Runs a shell command and returns its output without trailing newlines and spaces; the result is
// empty when the command cannot be started.
std::string RunText(const std::string& command)
{
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, p))
            out += buffer;
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

// Binary mode and a stream buffer iterator keep every byte, whitespace included. A file that
// cannot be opened gives an empty string.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Leads the job to a local service: the settings name ai.test, the resolver turns that into
// loopback at servicePort_, and the extra trust file makes the certificate acceptable. A test
// starts its servers, calls UseService and then runs a job on a copy of input_. TearDown undoes
// the process-wide settings made in SetUp.
class OnlineStemRunner : public ShellSandbox
{
protected:
    OnlineStemRunner() : authority_("Klangor Test Authority") {}

    void SetUp() override
    {
        ShellSandbox::SetUp();
        const std::string cache = folder_ + "/cache/sounds";
        std::filesystem::create_directories(cache);
        SetCacheFolder(cache.c_str());
        platform::SetTlsExtraTrustFile(authority_.WritePem(folder_, "ca.pem").c_str());
        // Ignores the name and port asked for and reads servicePort_ at the time of the call, so a
        // later UseService takes effect without installing the resolver again.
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
        // The system picks the port because it is left at 0. The socket never listens, so
        // connections are refused, and it stays open until TearDown so that no test server can be
        // given this port.
        bind(closedFd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(closedFd_, reinterpret_cast<sockaddr*>(&a), &len);
        closed_ = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));
        // A 0.25 s, 22050 Hz stereo answer.
        answerPath_ = folder_ + "/answer.wav";
        ASSERT_EQ(system(("sox -n -r 22050 -c 2 -b 16 '" + answerPath_ + "' synth 0.25 sine 300 2>/dev/null").c_str()),
                  0)
            << "sox is missing";
        answer_ = ReadBytes(answerPath_);
        input_ = Sine();
    }
    void TearDown() override
    {
        // The resolver holds a pointer to this fixture and must not outlive it.
        SetAiServiceResolver(nullptr);
        platform::SetTlsExtraTrustFile(nullptr);
        close(closedFd_);
        SetCacheFolder("");
        ShellSandbox::TearDown();
    }

    // 0.1 s of a 441 Hz sine at 44,100 Hz mono.
    static LCutListAudio Sine()
    {
        std::vector<float> samples(kFrames);
        for (int32_t i = 0; i < kFrames; ++i)
            samples[size_t(i)] = 0.5f * float(std::sin(2.0 * M_PI * 441.0 * i / 44100.0));
        LCutListAudio list;
        LSoundSink sink;
        CreateAudioCacheSink(sink, &list, 44100, 1);
        sink->Write(samples.data(), kFrames);
        // Finishes the sink while the list it points to is still in scope.
        sink->Finish();
        return list;
    }

    // Call this after the server has started and before the job runs, once for each server. Both
    // probe hosts get the same address, so one refused address is enough to act as a missing
    // network.
    void UseService(const TestServer& service, const std::string& probe)
    {
        servicePort_ = service.port();
        WriteSettingString(kSettingsCurrentUser, "Servers", "AiService",
                           ("ai.test:" + std::to_string(service.port())).c_str());
        WriteSettingString(kSettingsCurrentUser, "Servers", "ProbeHost1", probe.c_str());
        WriteSettingString(kSettingsCurrentUser, "Servers", "ProbeHost2", probe.c_str());
    }
    // The name must be the host that UseService writes, as the client checks it against the
    // certificate.
    SSL_CTX* Identity() { return authority_.MakeServerContext("DNS:ai.test"); }

    TestAuthority authority_;
    int closedFd_ = -1;
    std::string closed_;
    uint16_t servicePort_ = 0;
    // The path is kept beside the bytes so that a test can ask soxi about the answer's format.
    std::string answerPath_, answer_;
    LCutListAudio input_;
};

// The command chooses between vocals and drums where the stem is the same, as with 7036 and 7043
// for kReduce. Operation 0 means that the service has none for the stem.
TEST(StemOperations, EachOnlineToolHasItsOperation)
{
    const struct
    {
        int32_t command;
        NeuralStem stem;
        int operation;
    } cases[] = {
        {7020, NeuralStem::kIsolate, kStemOpIsolateVocals}, {7036, NeuralStem::kReduce, kStemOpReduceVocals},
        {7042, NeuralStem::kIsolate, kStemOpIsolateDrums},  {7043, NeuralStem::kReduce, kStemOpReduceDrums},
        {7050, NeuralStem::kClean, kStemOpCleanVoice},      {7055, NeuralStem::kClean, kStemOpCleanVoice},
        {7034, NeuralStem::kSplit, 0},                      {7029, NeuralStem::kAmplify, 0},
    };
    for (const auto& c : cases) {
        NeuralJobRequest request;
        request.command = c.command;
        request.kind = NeuralJobKind::kOnline;
        request.stem = c.stem;
        EXPECT_EQ(StemOperationFor(request), c.operation) << c.command;
    }
}

TEST_F(OnlineStemRunner, TheSelectionGoesUpAsWaveAndTheAnswerReplacesIt)
{
    TestServer probe([](TestPeer&, const TestRequest&) {});
    TestServer service([this](TestPeer& peer, const TestRequest&) {
        peer.Write("HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(answer_.size()) + "\r\n\r\n" + answer_);
    },
                       Identity());
    UseService(service, probe.HostPort());
    SetNeuralJobRunner(nullptr);
    // Installs the runner that RunNeuralJob uses, so this test covers the way from the general
    // entry point to the online job.
    InstallLocalNeuralJobRunner();

    LCutListAudio audio = input_;
    NeuralJobRequest request;
    request.command = 7042;
    request.kind = NeuralJobKind::kOnline;
    request.stem = NeuralStem::kIsolate;
    request.audio = &audio;
    TestTaskContext task;
    ASSERT_EQ(RunNeuralJob(&task, &request), kNeuralJobDone);
    // Done here because this fixture's TearDown does not reset the runner.
    SetNeuralJobRunner(nullptr);

    const std::vector<TestRequest> sent = service.Requests();
    // Stops the test on any other count, as sent[0] is read next.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].target, "/stemseparator?stemop=3");
    const std::string upload = folder_ + "/upload.wav";
    // The stream is a temporary and closes with this statement, so the file is complete when soxi
    // opens it.
    std::ofstream(upload, std::ios::binary) << sent[0].body;
    EXPECT_EQ(RunText("soxi -r '" + upload + "'"), "44100");
    EXPECT_EQ(RunText("soxi -c '" + upload + "'"), "1");
    EXPECT_EQ(RunText("soxi -s '" + upload + "'"), std::to_string(kFrames));

    // The result keeps the answer's own format: 22,050 Hz stereo replaces 44,100 Hz mono. The
    // expected values come from soxi because 0.25 s at 22,050 Hz is 5,512.5 frames, and sox
    // decides how to round that.
    EXPECT_EQ(audio.GetRate(), std::stoi(RunText("soxi -r '" + answerPath_ + "'")));
    EXPECT_EQ(int(audio.GetChannels()), std::stoi(RunText("soxi -c '" + answerPath_ + "'")));
    EXPECT_EQ(audio.GetLength(), std::stoll(RunText("soxi -s '" + answerPath_ + "'")));
}

TEST_F(OnlineStemRunner, FailuresLeaveTheSelectionAlone)
{
    TestServer probe([](TestPeer&, const TestRequest&) {});
    const struct
    {
        const char* name;
        bool reachable;
        std::string answer;
        int result;
        // 0 shows that the job gave up at the probe; 1 shows that the service was asked and its
        // answer was rejected.
        int requests;
    } cases[] = {
        {"no network", false, "HTTP/1.0 200 OK\r\n\r\n", kNeuralJobNoConnection, 0},
        {"server error", true, "HTTP/1.0 500 Internal Server Error\r\nContent-Length: 6\r\n\r\nbroken",
         kNeuralJobFailed, 1},
        {"empty answer", true, "HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n", kNeuralJobFailed, 1},
        {"not audio", true, "HTTP/1.0 200 OK\r\nContent-Length: 9\r\n\r\nnot a wav", kNeuralJobFailed, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own server, so its request count starts at zero. The port changes
        // with it, which is why UseService follows.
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
        // The answers that fail carry no usable audio, so the copy must still have the input's
        // 4,410 frames and its rate.
        EXPECT_EQ(audio.GetLength(), kFrames);
        EXPECT_EQ(audio.GetRate(), 44100);
    }
}

TEST_F(OnlineStemRunner, StemsTheServiceCannotMakeAreRefusedBeforeAnythingIsSent)
{
    TestServer probe([](TestPeer&, const TestRequest&) {});
    TestServer service([](TestPeer& peer, const TestRequest&) { peer.Write("HTTP/1.0 200 OK\r\n\r\n"); },
                       Identity());
    UseService(service, probe.HostPort());
    // The stems with operation 0. Only the stem is set here, not the command.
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
    // The stem is checked before the network, so the probe host sees no connection either.
    EXPECT_EQ(probe.connections(), 0);
}

} // namespace
