/*
 * Drives the elite and premium voice calls against a local TLS server and checks the request
 * bytes, the output file, the kept copies and the stored settings. The fixture points name lookup
 * and the server settings at that server, whose handler picks one of two answer strings by the
 * request's target. Tests swap those strings between calls to play a failing service. The lookup
 * hook, the extra trust file and the settings outlive a single test, so the fixture puts them back
 * when it ends. The table tests need no server and check the names, the request text and the MP3
 * detection directly.
 */
#include "neural/speech/online_voices.h"

#include "audio/io/private_caches_fixture.h"
#include "core/net/net_test_helper.h"
#include "core/settings/settings_sections.h"
#include "core/settings/settings_store.h"
#include "neural/service/ai_service.h"
#include "platform/net/tls_client.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using nettest::TestAuthority;
using nettest::TestPeer;
using nettest::TestRequest;
using nettest::TestServer;
using nettest::TestTaskContext;

std::string Read(const std::string& path)
{
    return nettest::FileExists(path) ? nettest::ReadWholeFile(path) : std::string("<none>");
}

// The length comes from the string's size, not from a terminator, so audio bodies with zero bytes
// in them are announced in full.
std::string Answer(const std::string& body, int status = 200)
{
    return "HTTP/1.0 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

// The two speech services on one TLS server on 127.0.0.1; its answers are
// real files made by sox (WAV) and lame (MP3).
class OnlineVoices : public PrivateCachesTest
{
protected:
    void SetUp() override
    {
        PrivateCachesTest::SetUp();
        // The server's certificate is issued by the test's own authority, so the client has to be
        // given that authority before the first request.
        platform::SetTlsExtraTrustFile(authority_.WritePem(dir_, "ca.pem").c_str());
        ASSERT_EQ(system(("sox -n -r 22050 -c 1 -b 16 '" + dir_ + "/a.wav' synth 0.5 sine 300 2>/dev/null").c_str()),
                  0);
        // The MP3 is encoded from the WAV just made, so this step has to follow sox. The two files
        // differ in content, which lets a test tell which service answered.
        ASSERT_EQ(system(("lame --quiet '" + dir_ + "/a.wav' '" + dir_ + "/a.mp3'").c_str()), 0);
        wav_ = nettest::ReadWholeFile(dir_ + "/a.wav");
        mp3_ = nettest::ReadWholeFile(dir_ + "/a.mp3");
        // The handler reads the answer members at each request, so a test changes the next reply
        // by assigning to them. They may be filled after the server starts because nothing is sent
        // until the test body runs.
        server_ = std::make_unique<TestServer>(
            [this](TestPeer& peer, const TestRequest& request) {
                if (request.target.rfind("/openaitts", 0) == 0)
                    peer.Write(premiumAnswer_);
                else
                    peer.Write(eliteAnswer_);
            },
            authority_.MakeServerContext("DNS:tts.test,IP:127.0.0.1"));
        eliteAnswer_ = Answer(wav_);
        premiumAnswer_ = Answer(mp3_);
        const uint16_t port = server_->port();
        // Whatever name and port are asked for, the only entry filled is the first, and its
        // connection target is the test server's port on the loopback interface.
        SetAiServiceResolver([port](const char*, uint16_t, LAiServiceAddress out[6]) -> uint64_t {
            out[0].address = htonl(0xC0000201u);
            out[0].connectTo.sin_family = AF_INET;
            out[0].connectTo.sin_port = htons(port);
            out[0].connectTo.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            return 1;
        });
        // Both hosts set here, the name and the numeric one, are listed in the server's
        // certificate above, so host name checks pass for either.
        WriteSettingString(kSettingsCurrentUser, "Servers", "SpeechServer", "tts.test");
        WriteSettingString(kSettingsCurrentUser, "Servers", "SpeechService",
                           ("127.0.0.1:" + std::to_string(port)).c_str());
        // A copy kept by an earlier test would answer a request without the server and upset the
        // request counts.
        ClearEliteSpeechCache();
        out_ = dir_ + "/out.bin";
    }
    void TearDown() override
    {
        // The handler reads the answer strings through this object. Those strings are declared
        // after the server and would be destroyed before it, so the server is stopped here while
        // they still exist.
        server_.reset();
        SetAiServiceResolver(nullptr);
        platform::SetTlsExtraTrustFile(nullptr);
        for (const char* section : {"Servers", "TCPConnection", "Settings", "RDF"})
            DeleteSettingsSection(kSettingsCurrentUser, section);
        ClearEliteSpeechCache();
        PrivateCachesTest::TearDown();
    }
    // The default id 16 is Brendan's in the voice table. Every call writes to the same output
    // path, so a test that checks for a fresh file has to unlink the old one first.
    int Elite(const std::string& text, int id = 16)
    {
        TestTaskContext task;
        return SynthesizeWithEliteVoice(&task, text.data(), text.size(), id, out_.c_str());
    }
    // Voice index 3 is "onyx" in the list of names, which is why the expected requests below are
    // built with that name.
    PremiumSpeechOutcome Premium(const std::string& text, bool preview = false, int64_t* code = nullptr)
    {
        TestTaskContext task;
        return SynthesizeWithPremiumVoice(&task, 3, text.data(), text.size(), preview, out_.c_str(), code);
    }

    TestAuthority authority_{"Klangor Speech Test Authority"};
    std::unique_ptr<TestServer> server_;
    std::string wav_, mp3_, eliteAnswer_, premiumAnswer_, out_;
};

// The default "<absent>" tells a setting that was never written from one stored as empty text.
std::string Setting(const char* section, const char* name)
{
    char out[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "<absent>", out);
    return out;
}

} // namespace

TEST(OnlineVoiceTables, EliteAndPremiumVoices)
{
    const std::pair<const char*, int> elite[] = {{"Brendan", 16}, {"Frank", 85}, {"Henry", 71},
                                                 {"Jenny", 95},   {"Kirk", 61},  {"Laura", 93},
                                                 {"Martha", 15},  {"Phoebe", 64}, {"Samuel", 68}};
    for (int i = 0; i < kEliteVoiceCount; i++) {
        EXPECT_STREQ(kEliteVoices[i].name, elite[i].first);
        EXPECT_EQ(kEliteVoices[i].serviceId, elite[i].second);
    }
    const char* names[] = {"alloy", "echo", "fable", "onyx", "nova", "shimmer", "ash", "coral", "sage"};
    const char* labels[] = {"Premium Alloy", "Premium Echo", "Premium Fable", "Premium Onyx", "Premium Nova",
                            "Premium Shimmer", "Premium Ash", "Premium Coral", "Premium Sage"};
    for (int i = 0; i < kPremiumVoiceCount; i++) {
        char name[260];
        GetPremiumVoiceName(i, name);
        EXPECT_STREQ(name, names[i]);
        EXPECT_STREQ(PremiumVoiceLabel(i), labels[i]);
    }
    // The buffer starts as "x" so that the check proves index 9, one past the last voice, writes
    // an empty name instead of leaving the buffer alone.
    char name[260] = "x";
    GetPremiumVoiceName(9, name);
    EXPECT_STREQ(name, "");
    EXPECT_STREQ(PremiumVoiceLabel(kPremiumOnyxIndex), "Premium Onyx");
}

TEST(OnlineVoiceTables, PremiumRequestMembersInOrder)
{
    // The whole string is compared, so the order of the members counts as well as their values.
    // Quotes and the newline in the text must come out escaped.
    EXPECT_EQ(BuildPremiumSpeechRequest("onyx", "say \"hi\"\n", false),
              "{\"voice\":\"onyx\",\"model\":\"tts-1\",\"text\":\"say \\\"hi\\\"\\n\",\"product_name\":\"Klangor\","
              "\"tool_name\":\"Text To Speech\"}");
    // With preview on, the caller's text is dropped for a fixed sample sentence and a preview
    // member appears between the model and the text.
    EXPECT_EQ(BuildPremiumSpeechRequest("nova", "ignored", true),
              "{\"voice\":\"nova\",\"model\":\"tts-1\",\"preview\":true,\"text\":\"Hello, you are listening to the "
              "sample voice generated by this speech engine.\",\"product_name\":\"Klangor\",\"tool_name\":\"Text To "
              "Speech\"}");
}

TEST(OnlineVoiceTables, Mp3Starts)
{
    const struct
    {
        std::string bytes;
        bool mp3;
    } cases[] = {
        {"ID3\x04", true},
        {std::string("\xFF\xFB\x90\x64", 4), true},
        {std::string("\xFF\xF3\x44\xC4", 4), true},
        {"{\"errorcode\":460}", false},
        {"<html>", false},
        {std::string("\xFF\xF9\x90\x64", 4), false}, // layer bits 00
        {std::string("\xFF\xFB\xF0\x64", 4), false}, // bad bit rate
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LooksLikeMp3(c.bytes.data(), c.bytes.size()), c.mp3) << c.bytes;
}

TEST_F(OnlineVoices, TwoEqualEliteRequestsReachTheServerOnce)
{
    ASSERT_EQ(Elite("hello world"), 0);
    EXPECT_EQ(Read(out_), wav_);
    // This stops the test if the count is wrong, because the next line indexes the first request.
    ASSERT_EQ(server_->Requests().size(), 1u);
    const TestRequest first = server_->Requests()[0];
    EXPECT_EQ(first.method, "POST");
    EXPECT_EQ(first.target, "/ttsservice?sp_id=16");
    EXPECT_EQ(first.body, std::string("hello world", 12)); // with its NUL

    // With the old output gone, the file read below can only have been written by the second call.
    // The request count staying at 1 shows that its audio came from the kept copy.
    unlink(out_.c_str());
    ASSERT_EQ(Elite("hello world"), 0);
    EXPECT_EQ(Read(out_), wav_);
    EXPECT_EQ(server_->Requests().size(), 1u);
    // Another voice or another text is a new request.
    ASSERT_EQ(Elite("hello world", 85), 0);
    ASSERT_EQ(Elite("hello world!"), 0);
    ASSERT_EQ(server_->Requests().size(), 3u);
    EXPECT_EQ(server_->Requests()[1].target, "/ttsservice?sp_id=85");
    // The kept copies are private.
    std::string caches = dir_ + "/cache/klangor";
    // Every entry in the folder is counted, so the final 3 means one copy for each distinct pair
    // of voice and text and nothing else left beside them.
    size_t copies = 0;
    for (const std::string& name : nettest::FolderEntries(caches)) {
        struct stat st;
        ASSERT_EQ(stat((caches + "/" + name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
        copies++;
    }
    EXPECT_EQ(copies, 3u);
}

TEST_F(OnlineVoices, EliteTextLengthsAndFailedAnswers)
{
    // The accepted lengths run from 1 to 5000 bytes. Both ends are refused before anything is
    // sent, and the 5000-byte text goes out as 5001 bytes because its terminator is included.
    ASSERT_EQ(Elite(std::string(5001, 'a')), 2);
    ASSERT_EQ(Elite(""), 2);
    EXPECT_EQ(server_->Requests().size(), 0u);
    ASSERT_EQ(Elite(std::string(5000, 'a')), 0);
    ASSERT_EQ(server_->Requests().size(), 1u);
    EXPECT_EQ(server_->Requests()[0].body.size(), 5001u);

    // The first answer has good audio under an error status, the second a good status with no
    // audio. Either one must fail.
    const std::string answers[] = {Answer(wav_, 500), Answer("")};
    for (const std::string& a : answers) {
        eliteAnswer_ = a;
        // The successful 5000-byte call above left a file here, which would hide whether the
        // failing call wrote one.
        unlink(out_.c_str());
        EXPECT_EQ(Elite("other text"), 2);
        EXPECT_EQ(Read(out_), "<none>");
    }
    // A failure is not kept: the next request goes out again.
    const size_t sent = server_->Requests().size();
    eliteAnswer_ = Answer(wav_);
    EXPECT_EQ(Elite("other text"), 0);
    EXPECT_EQ(server_->Requests().size(), sent + 1);
}

TEST_F(OnlineVoices, PremiumSpeechBecomesAnMp3AndRemembersTheText)
{
    // 4096 bytes is the longest premium text accepted; the next test shows that one more is
    // refused.
    const std::string text(4096, 'b');
    ASSERT_EQ(Premium(text), PremiumSpeechOutcome::kDone);
    EXPECT_EQ(Read(out_), mp3_);
    ASSERT_EQ(server_->Requests().size(), 1u);
    const TestRequest r = server_->Requests()[0];
    EXPECT_EQ(r.target, "/openaitts?lang=en");
    EXPECT_EQ(r.headers.at("content-type"), "application/json");
    EXPECT_TRUE(r.body == BuildPremiumSpeechRequest("onyx", text.c_str(), false));
    ASSERT_EQ(Premium("spoken words"), PremiumSpeechOutcome::kDone);
    EXPECT_EQ(Setting("Settings", "TextToConvert"), "spoken words");

    // A preview sends the sample and leaves the stored text alone.
    ASSERT_EQ(Premium("not this", true), PremiumSpeechOutcome::kDone);
    // The preview body does not depend on the text, so building the expected one from an empty
    // string gives the same bytes as the call made with "not this".
    EXPECT_EQ(server_->Requests().back().body, BuildPremiumSpeechRequest("onyx", "", true));
    EXPECT_EQ(Setting("Settings", "TextToConvert"), "spoken words");
}

TEST_F(OnlineVoices, PremiumTextOf4097BytesSendsNothing)
{
    EXPECT_EQ(Premium(std::string(4097, 'c')), PremiumSpeechOutcome::kTooLong);
    // Counting connections is stricter than counting requests: the length must be refused before
    // the program even connects.
    EXPECT_EQ(server_->connections(), 0);
    EXPECT_EQ(Read(out_), "<none>");
}

TEST_F(OnlineVoices, PremiumErrorsGiveNoFile)
{
    struct Case
    {
        std::string answer;
        PremiumSpeechOutcome outcome;
        int64_t code;
    };
    const Case cases[] = {
        {Answer("{\"errorcode\":460}"), PremiumSpeechOutcome::kFailed, 460},
        // An error page that is neither JSON nor MP3 is never saved as speech.
        {Answer("<html>busy</html>", 503), PremiumSpeechOutcome::kFailed, 0},
        {Answer(""), PremiumSpeechOutcome::kFailed, 0},
    };
    for (const Case& c : cases) {
        premiumAnswer_ = c.answer;
        // Starting from -1 shows that the call writes the code itself, including the 0 expected
        // when the answer carries no error code.
        int64_t code = -1;
        EXPECT_EQ(Premium("words", false, &code), c.outcome);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(Read(out_), "<none>");
        // The text is remembered only after success. This holds for each case because no call in
        // this test has succeeded before it.
        EXPECT_EQ(Setting("Settings", "TextToConvert"), "<absent>");
    }
    // Nobody listening: no connection.
    server_.reset();
    // The resolver still hands out the stopped server's port, so the connection itself fails, and
    // that is reported apart from a bad answer.
    EXPECT_EQ(Premium("words"), PremiumSpeechOutcome::kNoConnection);
}
