// The Audio Enhancer's services as the main window installs them: the
// "Clean Noisy Voice" job through RunNeuralJob with a scripted job runner
// (the local networks are tested with the neural jobs), and the failure
// without one; AI Noise Reduction through the online separation service.

#include "app/mainwindow/commands/enhancer_services.h"

#include "app/mainwindow/commands/tool_commands.h"

#include "app/shell/shell_sandbox_helper.h"
#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_streams.h"
#include "core/net/net_test_helper.h"
#include "core/settings/settings_store.h"
#include "neural/service/ai_service.h"
#include "platform/net/tls_client.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cmath>
#include <cstdlib>

namespace {

LCutListAudio Silence(LSoundTime frames)
{
    LCutListAudio list;
    list.SetFormat(16000, 1);
    list.InsertSilence(0, frames);
    return list;
}

TEST(EnhancerServices, VoiceCleanerRunsTheCleanNoisyVoiceJob)
{
    NeuralJobRequest seen;
    int calls = 0;
    int answer = 0;
    SetNeuralJobRunner([&](LTaskContext*, NeuralJobRequest* request) {
        ++calls;
        seen.kind = request->kind;
        seen.stem = request->stem;
        if (answer == 0)
            *request->audio = Silence(request->audio->GetLength() / 2);
        return answer;
    });
    const LCutListAudio input = Silence(1600);
    struct Case
    {
        int answer, status;
        LSoundTime length; // of the output
    } cases[] = {{0, 0, 800}, {1, 1, 0}, {2, 2, 0}, {kNeuralJobNoConnection, 2, 0}};
    for (const Case& c : cases) {
        answer = c.answer;
        LCutListAudio output;
        CleanVoiceRequest request{&input, &output};
        EXPECT_EQ(CleanNoisyVoiceThroughNeuralJob(nullptr, &request), c.status) << c.answer;
        EXPECT_EQ(output.GetLength(), c.length) << c.answer;
        EXPECT_EQ(input.GetLength(), 1600) << "the input list is not touched";
        EXPECT_EQ(int(seen.kind), int(NeuralJobKind::kCleanNoisyVoice));
        EXPECT_EQ(int(seen.stem), int(NeuralStem::kClean));
    }
    EXPECT_EQ(calls, 4);

    SetNeuralJobRunner(nullptr);
    LCutListAudio output;
    CleanVoiceRequest request{&input, &output};
    EXPECT_EQ(CleanNoisyVoiceThroughNeuralJob(nullptr, &request), 2);

    SetEnhancerServices({});
}

// AI Noise Reduction over the services the program installs: without
// "Settings"/"SeparationHost" it says what it needs and asks no server;
// with the host (a TLS server on 127.0.0.1) the selection goes to its
// denoiser and the answer replaces it.
class EnhancerServicesOnline : public ShellSandbox
{
};

TEST_F(EnhancerServicesOnline, AINoiseReductionGoesToTheSeparationHostOrSaysItNeedsOne)
{
    nettest::TempFolder temp;
    SetCacheFolder((temp.path() + "/sounds").c_str()); // the answer is rendered into the sound cache
    nettest::TestAuthority authority("Separation Host Test CA");
    platform::SetTlsExtraTrustFile(authority.WritePem(temp.path(), "ca.pem").c_str());
    const std::string answer = temp.path() + "/answer.flac";
    ASSERT_EQ(system(("sox -n -r 16000 -c 1 -b 16 '" + answer + "' synth 1 sine 500 vol 0.5 2>/dev/null").c_str()),
              0);
    const std::string body = nettest::ReadWholeFile(answer);
    nettest::TestServer server(
        [&](nettest::TestPeer& peer, const nettest::TestRequest&) {
            peer.Write("HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
        },
        authority.MakeServerContext("DNS:separation.test"));
    const uint16_t port = server.port();
    // The name resolves to a public address reached on the loopback server.
    SetAiServiceResolver([port](const char*, uint16_t, LAiServiceAddress out[6]) -> uint64_t {
        out[0].address = htonl(0xC0000201u);
        out[0].connectTo.sin_family = AF_INET;
        out[0].connectTo.sin_port = htons(port);
        out[0].connectTo.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return 1;
    });
    InstallEnhancerServices();
    EXPECT_TRUE(TheEnhancerServices().cleanNoisyVoice != nullptr);
    EXPECT_TRUE(TheEnhancerServices().separateAudioOnline != nullptr);
    EXPECT_TRUE(TheEnhancerServices().isInternetReachable != nullptr);

    LCutListAudio sound = Silence(16000);
    nettest::TestTaskContext task;
    AINoiseReductionOperation op;
    WriteSettingString(kSettingsCurrentUser, "Settings", "SeparationHost", "");
    EXPECT_FALSE(IsOnlineSeparationAllowed());
    EXPECT_EQ(op.Reduce(&task, &sound), 2);
    EXPECT_EQ(task.messages, std::vector<std::string>{kOnlineSeparationMissingText});
    EXPECT_EQ(server.connections(), 0);
    EXPECT_EQ(sound.GetLength(), 16000);

    WriteSettingString(kSettingsCurrentUser, "Settings", "SeparationHost", "separation.test");
    EXPECT_TRUE(IsOnlineSeparationAllowed());
    task.messages.clear();
    ASSERT_EQ(op.Reduce(&task, &sound), 0) << (task.messages.empty() ? "" : task.messages[0]) << " requests "
                                             << server.Requests().size() << " connections " << server.connections();
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].target, "/denoise");
    EXPECT_EQ(server.Requests()[0].body.compare(0, 4, "fLaC"), 0) << "the selection goes up as FLAC";
    // The answer's tone, at the selection's rate and length.
    ASSERT_EQ(sound.GetRate(), 16000);
    ASSERT_NEAR(double(sound.GetLength()), 16000.0, 2.0);
    LSoundSource read;
    CreateCutListSource(read, sound);
    std::vector<float> samples(size_t(sound.GetLength()));
    read->Read(samples.data(), LSoundTime(samples.size()));
    double peak = 0.0;
    for (float v : samples)
        peak = std::max(peak, double(std::fabs(v)));
    EXPECT_NEAR(peak, 0.5, 0.01);

    SetAiServiceResolver(nullptr);
    platform::SetTlsExtraTrustFile(nullptr);
    SetCacheFolder("");
    DeleteSetting("Settings", "SeparationHost");
    SetEnhancerServices({});
}

} // namespace
