/*
 * Runs the online separation request end to end against a TLS server inside the test process,
 * after checking its format, length and tolerance rules as plain functions. The fixture trusts a
 * test authority, sends the configured host name to the loopback port and serves whatever answer_
 * holds as the body of each reply. A test prepares a tone and an answer, calls
 * SeparateAudioOnline, then inspects the recorded requests, the decoded output, the error code and
 * the diagnostic setting. Everything the fixture installs has to be in place before the call and
 * is taken down after it.
 */
#include "neural/service/online_separation.h"

#include "audio/storage/cache_streams.h"
#include "audio/storage/cache_writer.h"
#include "audio/storage/storage_fixture.h"
#include "core/files/app_folders.h"
#include "core/net/net_test_helper.h"
#include "core/settings/settings_sections.h"
#include "core/settings/settings_store.h"
#include "neural/service/ai_service.h"
#include "platform/net/tls_client.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace {

using nettest::TestAuthority;
using nettest::TestPeer;
using nettest::TestRequest;
using nettest::TestServer;
using nettest::TestTaskContext;

// Standard error is discarded and a failed start gives an empty string, so a soxi that cannot run
// shows up as a failed comparison with the expected text.
std::string Soxi(const std::string& flag, const std::string& path)
{
    std::string out;
    if (FILE* p = popen(("soxi " + flag + " '" + path + "' 2>/dev/null").c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, p))
            out += buffer;
        pclose(p);
    }
    // soxi ends its answer with a newline, which would break comparisons such as "48000".
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

// Reads the text a failed separation leaves in the settings. It tells apart failures that share
// one error code; TearDown deletes the section, so a text does not carry over into the next test.
std::string Diagnostics()
{
    char out[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "RDF", "ID", "", out);
    return out;
}

} // namespace

TEST(OnlineSeparationRules, UploadFormatsLimitsAndTolerance)
{
    // The first three fields go in, the last two are expected. Kind 4 keeps all six channels where
    // kind 3 is cut to two, and the kinds also differ in rate: 16,000 Hz becomes 44,100 for kind 1
    // but 48,000 for kind 4, while 20,500 Hz stays only for kind 4.
    const struct
    {
        uint32_t kind;
        int32_t rate;
        uint8_t channels;
        int32_t uploadRate;
        uint8_t uploadChannels;
    } formats[] = {
        {0, 22050, 1, 22050, 1}, {4, 22050, 1, 22050, 1}, {1, 16000, 1, 44100, 1}, {4, 16000, 1, 48000, 1},
        {2, 20500, 2, 44100, 2}, {4, 20500, 2, 20500, 2}, {3, 48000, 6, 48000, 2}, {4, 48000, 6, 48000, 6},
    };
    for (const auto& f : formats) {
        const OnlineUploadFormat u = OnlineUploadFormatFor(f.kind, f.rate, f.channels);
        EXPECT_EQ(u.rate, f.uploadRate) << f.kind << " " << f.rate;
        EXPECT_EQ(u.channels, f.uploadChannels) << f.kind << " " << f.rate;
    }
    // The limit counts samples over all channels after conversion: 28,800,000 stereo frames are
    // 57,600,000 samples, and one frame more is refused.
    const OnlineUploadFormat stereo48{48000, 2};
    EXPECT_TRUE(OnlineUploadFits(28800000, 48000, stereo48));
    EXPECT_FALSE(OnlineUploadFits(28800001, 48000, stereo48));
    // Converted to the upload rate first: 16 kHz mono goes up at 48 kHz.
    EXPECT_TRUE(OnlineUploadFits(19200000, 16000, {48000, 1}));
    // 19,200,000 frames times three are exactly 57,600,000; one more input frame gives 57,600,003.
    EXPECT_FALSE(OnlineUploadFits(19200001, 16000, {48000, 1}));

    // Indexed by kind; these are the numbers that later appear as stemop in the request target.
    const int ops[] = {1, 0, 2, 5};
    for (uint32_t k = 0; k < 4; k++)
        EXPECT_EQ(OnlineStemOperation(k), ops[k]);
    // 2 % short passes past 5 s at 44.1 kHz; below that rate / 10 rules.
    EXPECT_TRUE(OnlineResultLongEnough(441000, 44100, 441000 - 8820));
    // 2 % of 441,000 is 8,820 and 44,100 / 10 is 4,410. The two allowances meet at 220,500 frames,
    // where 2 % is also 4,410.
    EXPECT_FALSE(OnlineResultLongEnough(441000, 44100, 441000 - 8821));
    EXPECT_TRUE(OnlineResultLongEnough(44100, 44100, 44100 - 4410));
    EXPECT_FALSE(OnlineResultLongEnough(44100, 44100, 44100 - 4411));
}

namespace {

class OnlineSeparation : public StorageFixture
{
protected:
    void SetUp() override
    {
        StorageFixture::SetUp();
        // The client has to accept the certificate made by authority_, so the trust file is set
        // before any connection.
        platform::SetTlsExtraTrustFile(authority_.WritePem(temp_.path(), "ca.pem").c_str());
        server_ = std::make_unique<TestServer>(
            [this](TestPeer& peer, const TestRequest&) {
                std::string body;
                {
                    // The body is copied under the lock and written after its release, so a slow
                    // peer cannot hold up AnswerFlac.
                    std::lock_guard<std::mutex> hold(mutex_);
                    body = answer_;
                }
                peer.Write("HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
            },
            authority_.MakeServerContext("DNS:ai.test"));
        const uint16_t port = server_->port();
        // Reports one address whose connection target is the loopback port. The port is captured
        // by value, so the resolver does not reach into server_.
        SetAiServiceResolver([port](const char*, uint16_t, LAiServiceAddress out[6]) -> uint64_t {
            out[0].address = htonl(0xC0000201u);
            out[0].connectTo.sin_family = AF_INET;
            out[0].connectTo.sin_port = htons(port);
            out[0].connectTo.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            return 1;
        });
        // Must be the name in the server certificate, or the host check of the TLS client fails.
        WriteSettingString(kSettingsCurrentUser, "Servers", "AiService", "ai.test");
        caches_ = nettest::FolderEntries(CachesFolder());
    }
    // Compares the folder before any clean-up, so that it is seen as the test left it.
    void TearDown() override
    {
        // No temporary file stays behind, whatever the path.
        EXPECT_EQ(nettest::FolderEntries(CachesFolder()), caches_);
        // The handler uses mutex_ and answer_, which are declared after server_ and would be
        // destroyed before it. Resetting here ends the server while both still exist.
        server_.reset();
        SetAiServiceResolver(nullptr);
        platform::SetTlsExtraTrustFile(nullptr);
        for (const char* section : {"Servers", "TCPConnection", "RDF"})
            DeleteSettingsSection(kSettingsCurrentUser, section);
        StorageFixture::TearDown();
    }
    static std::string CachesFolder()
    {
        std::string folder;
        GetCachesFolder(folder);
        return folder;
    }
    // The answer: a FLAC file made by sox.
    void AnswerFlac(const std::string& soxFormat, double seconds)
    {
        const std::string path = temp_.File("answer.flac");
        // A failed ASSERT leaves this helper but not the calling test, which then goes on with the
        // previous answer_.
        ASSERT_EQ(system(("sox -n " + soxFormat + " -b 16 '" + path + "' synth " + std::to_string(seconds) +
                          " sine 500 2>/dev/null")
                             .c_str()),
                  0);
        std::lock_guard<std::mutex> hold(mutex_);
        answer_ = nettest::ReadWholeFile(path);
    }
    // Builds a sine with the same value in all channels of a frame and stores it through a cache
    // sink, so the input is a cut list like real audio.
    LCutListAudio Tone(int32_t rate, uint8_t channels, int64_t frames)
    {
        std::vector<float> samples(size_t(frames) * channels);
        // The integer division turns a sample index into a frame index: with four channels,
        // samples 0 to 3 share sin(0) and 4 to 7 share sin(0.05).
        for (size_t i = 0; i < samples.size(); i++)
            samples[i] = 0.3f * float(std::sin(double(i / channels) * 0.05));
        LCutListAudio list;
        LSoundSink sink;
        CreateAudioCacheSink(sink, &list, rate, channels);
        // at counts frames, hence the factor for the pointer. 16,000 frames go out as 8,192 and
        // 7,808.
        for (int64_t at = 0; at < frames; at += 8192)
            sink->Write(samples.data() + at * channels, std::min<int64_t>(8192, frames - at));
        sink->Finish();
        return list;
    }
    // The last upload saved as a file, for soxi.
    std::string SavedUpload()
    {
        // Needs at least one recorded request, since back() is taken unchecked; a later call
        // overwrites the file.
        const std::string path = temp_.File("upload.flac");
        FILE* f = fopen(path.c_str(), "wb");
        const std::string body = server_->Requests().back().body;
        fwrite(body.data(), 1, body.size(), f);
        fclose(f);
        return path;
    }

    nettest::TempFolder temp_;
    TestAuthority authority_{"Klangor Separation Authority"};
    std::unique_ptr<TestServer> server_;
    std::mutex mutex_;
    std::string answer_;
    std::vector<std::string> caches_;
};

} // namespace

// One second at 16 kHz goes up at 48 kHz, and the 48 kHz answer has to come back at the rate and
// channel count of the input.
TEST_F(OnlineSeparation, NoiseRemovalUploadsSixteenBitFlacAndDecodesTheAnswerBack)
{
    const LCutListAudio input = Tone(16000, 1, 16000);
    AnswerFlac("-r 48000 -c 1", 1.0);
    KROnlineSeparationRequest request;
    request.input = &input;
    request.kind = kOnlineKindNoise;
    TestTaskContext task;
    ASSERT_EQ(SeparateAudioOnline(&task, &request), 0);
    EXPECT_EQ(request.errorCode, 0u);
    ASSERT_EQ(server_->Requests().size(), 1u);
    EXPECT_EQ(server_->Requests()[0].target, "/denoise");
    const std::string upload = SavedUpload();
    EXPECT_EQ(Soxi("-t", upload), "flac");
    EXPECT_EQ(Soxi("-r", upload), "48000");
    EXPECT_EQ(Soxi("-c", upload), "1");
    EXPECT_EQ(Soxi("-b", upload), "16");
    EXPECT_EQ(request.output.GetRate(), 16000);
    EXPECT_EQ(request.output.GetChannels(), 1);
    // Resampling there and back may shift the length by a frame or two.
    EXPECT_NEAR(double(request.output.GetLength()), 16000.0, 2.0);
}

// Four channels are sent as two, yet the output has four again, so the result fits the input
// whatever was uploaded.
TEST_F(OnlineSeparation, StemKindsUseTheirOperationAndAtMostTwoChannels)
{
    const LCutListAudio input = Tone(22050, 4, 22050);
    AnswerFlac("-r 22050 -c 2", 1.0);
    KROnlineSeparationRequest request;
    request.input = &input;
    request.kind = 3;
    TestTaskContext task;
    ASSERT_EQ(SeparateAudioOnline(&task, &request), 0);
    EXPECT_EQ(server_->Requests()[0].target, "/stemseparator?stemop=5");
    const std::string upload = SavedUpload();
    EXPECT_EQ(Soxi("-r", upload), "22050");
    EXPECT_EQ(Soxi("-c", upload), "2");
    EXPECT_EQ(request.output.GetChannels(), 4);
    EXPECT_EQ(request.output.GetRate(), 22050);
}

// The steps share one request and one server, so each relies on the state the previous ones left.
TEST_F(OnlineSeparation, FailuresSetTheirCodes)
{
    const LCutListAudio input = Tone(44100, 1, 44100);
    KROnlineSeparationRequest request;
    request.input = &input;
    TestTaskContext task;

    // An unknown kind is refused before anything is sent.
    request.kind = 7;
    EXPECT_EQ(SeparateAudioOnline(&task, &request), 2);
    EXPECT_EQ(request.errorCode, 7u);
    EXPECT_EQ(server_->Requests().size(), 0u);

    // An empty answer to a noise removal.
    request.kind = kOnlineKindNoise;
    // AnswerFlac has not run yet, so the server replies with a body of zero bytes.
    EXPECT_EQ(SeparateAudioOnline(&task, &request), 2);
    EXPECT_EQ(request.errorCode, 8u);
    EXPECT_EQ(Diagnostics(), "DenoiseZero");

    // A result shorter than the tolerance allows.
    AnswerFlac("-r 44100 -c 1", 0.8);
    // 0.8 s is 35,280 frames, 8,820 short where 4,410 are allowed. The error code is the same as
    // for the empty answer; the diagnostic text makes the difference.
    request.kind = 0;
    EXPECT_EQ(SeparateAudioOnline(&task, &request), 2);
    EXPECT_EQ(request.errorCode, 8u);
    EXPECT_EQ(server_->Requests().back().target, "/stemseparator?stemop=1");
    EXPECT_EQ(Diagnostics(), "SepShortRes");

    // Too long for the service: nothing sent.
    const size_t sent = server_->Requests().size();
    LCutListAudio longer = input;
    for (int i = 0; i < 11; i++) {
        // The copy keeps the source of the insertion apart from the list being changed. Each round
        // doubles the length, so eleven rounds turn 1 s into 2,048 s.
        const LCutListAudio copy = longer;
        longer.Insert(longer.GetLength(), copy); // 2,048 s
    }
    // 90,316,800 mono frames, well above the 57,600,000 samples allowed.
    ASSERT_GT(longer.GetLength(), 57600000);
    request.input = &longer;
    request.kind = 1;
    EXPECT_EQ(SeparateAudioOnline(&task, &request), 2);
    EXPECT_EQ(request.errorCode, 5u);
    EXPECT_EQ(server_->Requests().size(), sent);
}
