// The Synthesize Speech dialog run headless: the voice list, the stored
// position, the checks of OK, synthesis with an installed espeak-ng voice,
// and the Elite voice's fall-back to a Premium voice against a TLS server on
// 127.0.0.1 whose answers are made by sox and lame.

#include "app/mainwindow/speech/text_to_speech_dlg.h"

#include "core/net/net_test_helper.h"
#include "core/settings/settings_store.h"
#include "neural/service/ai_service.h"
#include "neural/speech/online_voices.h"
#include "neural/speech/speech_voices.h"
#include "platform/audio/audio_unit.h"
#include "platform/audio/device_table.h"
#include "platform/net/tls_client.h"
#include "platform/ui/headless/inject.h"
#include "tests/app/shell/scripted_dialogs_helper.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "toolkit/controls/edit_view.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/command_routing.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using nettest::TestAuthority;
using nettest::TestPeer;
using nettest::TestRequest;
using nettest::TestServer;

bool gOnline = false;
bool gVariant = true;

// Returns what soxi prints for one flag, with trailing newlines and spaces cut so that "16\n"
// compares equal to "16". If soxi cannot be run or prints nothing but errors, the result is empty.
std::string Soxi(const std::string& flag, const std::string& path)
{
    std::string out;
    if (FILE* p = popen(("soxi " + flag + " '" + path + "' 2>/dev/null").c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, p))
            out += buffer;
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

// A missing setting reads as "<absent>", which keeps it apart from one stored as an empty string.
std::string Setting(const char* name)
{
    char out[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", name, "<absent>", out);
    return out;
}

bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Reads the rows back from the list control rather than from the voice list, so tests compare what
// the dialog shows. The buffer is cleared for each row, so text from the row before cannot leak
// into the next.
std::vector<std::string> Items(KRTextToSpeechDlg& d)
{
    std::vector<std::string> out;
    const int n = LPullDownList::GetItemCount(d.view.get(), kTtsVoiceListId);
    for (int i = 0; i < n; i++) {
        char text[260] = {};
        LPullDownList::GetItemText(d.view.get(), kTtsVoiceListId, i, text);
        out.push_back(text);
    }
    return out;
}

void SetText(KRTextToSpeechDlg& d, const char* text)
{
    if (LCocoaEditViewImpl* e = LEditView::Find(d.view.get(), kTtsTextId))
        e->setText(text);
}

// Runs the dialog on a headless screen with its online checks replaced. A test registers a
// callback with Respond first, then calls RunTextToSpeechDialog; the callback drives the open
// dialog and must end with a press that closes it.
class TextToSpeechDialog : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        // These hooks are static members and outlast the fixture, so TearDown sets both to null to
        // keep them out of later tests.
        KRTextToSpeechDlg::isOnline = [] { return gOnline; };
        KRTextToSpeechDlg::eliteVariant = [] { return gVariant; };
        gOnline = false;
        gVariant = true;
        // The list is loaded before its pointer is fetched. A failed assertion here skips the test
        // body, so tests can use list_ without a null check.
        ASSERT_TRUE(LoadSpeechVoiceList(nullptr));
        list_ = GetSpeechVoiceList();
        ASSERT_NE(list_, nullptr);
        // The request holds pointers into the fixture: the dialog's text and result path come back
        // through text_ and result_.
        request_.text = &text_;
        request_.resultPath = &result_;
        request_.folder = folder_;
    }
    void TearDown() override
    {
        KRTextToSpeechDlg::isOnline = nullptr;
        KRTextToSpeechDlg::eliteVariant = nullptr;
        ShellSandbox::TearDown();
    }
    // Gives an index among the installed voices, or 0 if neither id is found in the English block
    // at the front. It equals the list position only while offline; online the nine Elite rows
    // come first, so index 3 would be row 12.
    int32_t FirstEnglish() const
    {
        for (uint32_t i = 0; i < list_->englishCount; i++)
            if (list_->ids[i] == "gmw/en" || list_->ids[i] == "gmw/en-US")
                return int32_t(i);
        return 0;
    }

    const SpeechVoiceList* list_ = nullptr;
    std::string text_, result_;
    TextToSpeechRequest request_;
};

} // namespace

// With 40 installed voices the list would have 9 + 40 + 9 = 58 rows: Elite 0 to 8, installed 9 to
// 48, Premium from 49.
TEST_F(TextToSpeechDialog, OnlineListsEliteThenInstalledThenPremiumAndSelectsTheSeventh)
{
    gOnline = true;
    std::vector<std::string> items;
    int selected = -1, firstPremium = -1, offset = -1;
    std::string title;
    rawdialogs::Respond<KRTextToSpeechDlg>([&](KRTextToSpeechDlg& d) {
        // The checks run after the dialog has closed, so everything they need is copied into
        // locals here.
        title = d.view->GetWindow() ? d.view->GetWindow()->Title() : "";
        items = Items(d);
        selected = LPullDownList::GetSelectedIndex(d.view.get(), kTtsVoiceListId);
        firstPremium = d.FirstPremiumIndex();
        offset = d.InstalledOffset();
        rawdialogs::Press(d, kCmdCancel);
    });
    EXPECT_FALSE(RunTextToSpeechDialog(nullptr, &request_));
    EXPECT_EQ(title, "Synthesize Speech");
    const size_t installed = list_->ids.size();
    // A fatal check, because the lines below index into the list.
    ASSERT_EQ(items.size(), 9 + installed + 9);
    EXPECT_EQ(items[0], "Elite Brendan");
    EXPECT_EQ(items[8], "Elite Samuel");
    std::string first;
    GetSpeechVoiceDisplayName(0, &first);
    EXPECT_EQ(items[9], first);
    EXPECT_EQ(items[9 + installed], "Premium Alloy");
    EXPECT_EQ(items.back(), "Premium Sage");
    EXPECT_EQ(firstPremium, int(9 + installed));
    EXPECT_EQ(offset, 9);
    // Missing, the position is stored as 6: "Elite Martha".
    EXPECT_EQ(selected, 6);
    // The position is written although the dialog was cancelled.
    EXPECT_EQ(Setting("TextToSpeechVoice"), "6");
    EXPECT_TRUE(result_.empty());
}

// Offline the Elite rows are gone but the Premium rows stay. With 40 installed voices there are 49
// rows, so a stored 100000 becomes 48, the last Premium voice, and 48 is also what is stored
// afterwards.
TEST_F(TextToSpeechDialog, OfflineStartsWithInstalledVoicesAndClampsTheStoredPosition)
{
    WriteSettingInt("Settings", "TextToSpeechVoice", 100000);
    std::vector<std::string> items;
    int selected = -1;
    rawdialogs::Respond<KRTextToSpeechDlg>([&](KRTextToSpeechDlg& d) {
        items = Items(d);
        selected = LPullDownList::GetSelectedIndex(d.view.get(), kTtsVoiceListId);
        rawdialogs::Press(d, kCmdCancel);
    });
    EXPECT_FALSE(RunTextToSpeechDialog(nullptr, &request_));
    ASSERT_EQ(items.size(), list_->ids.size() + 9);
    EXPECT_EQ(items.back(), "Premium Sage");
    EXPECT_EQ(selected, int(items.size()) - 1);
    EXPECT_EQ(Setting("TextToSpeechVoice"), std::to_string(items.size() - 1));
    std::string first;
    GetSpeechVoiceDisplayName(0, &first);
    EXPECT_EQ(items[0], first);
}

TEST_F(TextToSpeechDialog, EmptyTextShowsTheTipAndAnInstalledVoiceMakesTheNextFreeName)
{
    // TextToSpeech.wav is taken: the speech goes to TextToSpeech_0.wav.
    FILE* f = fopen((folder_ + "/TextToSpeech.wav").c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
    WriteSettingInt("Settings", "TextToSpeechVoice", FirstEnglish());
    std::string tip;
    bool openAfterEmpty = false;
    rawdialogs::Respond<KRTextToSpeechDlg>([&](KRTextToSpeechDlg& d) {
        // The first OK must leave the dialog open with a tip at the text field; the second, with
        // text, closes it. Both happen in one callback, so IsShown is read between them.
        SetText(d, "");
        rawdialogs::Press(d, kCmdOK);
        tip = rawdialogs::TipAt(d, kTtsTextId);
        openAfterEmpty = d.IsShown();
        SetText(d, "hello world");
        rawdialogs::Press(d, kCmdOK);
    });
    ASSERT_TRUE(RunTextToSpeechDialog(nullptr, &request_));
    EXPECT_EQ(tip, "Please enter text here to convert to speech.");
    EXPECT_TRUE(openAfterEmpty);
    EXPECT_EQ(result_, folder_ + "/TextToSpeech_0.wav");
    EXPECT_EQ(Soxi("-b", result_), "16");
    // A length above half a second shows that speech was written, not just a WAV header.
    EXPECT_GT(std::stod(Soxi("-D", result_)), 0.5);
    EXPECT_EQ(text_, "hello world");
    EXPECT_EQ(Setting("TextToConvert"), "hello world");
    EXPECT_EQ(Setting("TextToSpeechVoice"), std::to_string(FirstEnglish()));
}

TEST_F(TextToSpeechDialog, AVoiceSampleLeavesNoFolderBehind)
{
    WriteSettingInt("Settings", "TextToSpeechVoice", FirstEnglish());
    // Listed before the dialog opens, so a folder the preview creates and leaves behind would make
    // the two listings differ.
    std::vector<std::string> before = nettest::FolderEntries(folder_ + "/cache/klangor");
    rawdialogs::Respond<KRTextToSpeechDlg>([&](KRTextToSpeechDlg& d) {
        d.OnCommand(kTtsPreviewId, 0);
        rawdialogs::Press(d, kCmdCancel);
    });
    EXPECT_FALSE(RunTextToSpeechDialog(nullptr, &request_));
    EXPECT_EQ(nettest::FolderEntries(folder_ + "/cache/klangor"), before);
}

TEST_F(TextToSpeechDialog, VoiceSamplesPlayOnThePlaybackDeviceSetting)
{
    namespace pa = platform::audio;
    // Two stand-in outputs; the second is the system's default.
    pa::testing::ResetAll();
    std::vector<pa::Device> devices(2);
    devices[0].id = 30;
    devices[0].uid = "speakers";
    devices[0].name = "Speakers";
    devices[0].outputChannels = 2;
    devices[1].id = 31;
    devices[1].uid = "headphones";
    devices[1].name = "Headphones";
    devices[1].outputChannels = 2;
    // The table is given the address of a local vector, so it is cleared again at the end of the
    // test, before the vector goes away.
    pa::testing::SetDeviceTable(&devices);
    // The default is deliberately not the first device: falling back to 31 can then be told from
    // simply taking the first entry.
    pa::testing::SetDefaultDevice(pa::Scope::kOutput, 31);
    WriteSettingInt("Settings", "TextToSpeechVoice", FirstEnglish());
    // The device's name and its uid both select it. The default marker, an empty setting and a
    // name that matches no device all lead to the default output.
    const struct
    {
        const char* setting;
        uint32_t device;
    } cases[] = {
        {"Speakers", 30}, {"speakers", 30}, {"[Default Sound Output]", 31}, {"", 31}, {"Unplugged", 31}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        WriteSettingString(kSettingsCurrentUser, "Player", "Device", c.setting);
        bool playing = false;
        uint32_t device = 0;
        rawdialogs::Respond<KRTextToSpeechDlg>([&](KRTextToSpeechDlg& d) {
            d.OnCommand(kTtsPreviewId, 0);
            // Read before Cancel, while the dialog and its preview player are still up.
            playing = d.PreviewPlayer().IsPlaying();
            device = d.PreviewPlayer().output.deviceId;
            rawdialogs::Press(d, kCmdCancel);
        });
        EXPECT_FALSE(RunTextToSpeechDialog(nullptr, &request_));
        EXPECT_TRUE(playing);
        EXPECT_EQ(device, c.device);
    }
    pa::testing::SetDeviceTable(nullptr);
    pa::testing::ResetAll();
}

namespace {

// Adds a local TLS server that answers the Premium path with an MP3 and everything else with 503,
// so an Elite request fails while the Premium one after it succeeds.
class OnlineDialog : public TextToSpeechDialog
{
protected:
    void SetUp() override
    {
        TextToSpeechDialog::SetUp();
        platform::SetTlsExtraTrustFile(authority_.WritePem(folder_, "ca.pem").c_str());
        // Makes a half-second tone and encodes it as MP3. The bytes are loaded before the server
        // starts, because its handler reads mp3_.
        ASSERT_EQ(system(("sox -n -r 22050 -c 1 -b 16 '" + folder_ + "/a.wav' synth 0.5 sine 300 2>/dev/null").c_str()),
                  0);
        ASSERT_EQ(system(("lame --quiet '" + folder_ + "/a.wav' '" + folder_ + "/a.mp3'").c_str()), 0);
        mp3_ = nettest::ReadWholeFile(folder_ + "/a.mp3");
        server_ = std::make_unique<TestServer>(
            [this](TestPeer& peer, const TestRequest& request) {
                // Matches the start of the target, so a query such as "?lang=en" does not matter.
                if (request.target.rfind("/openaitts", 0) == 0)
                    peer.Write("HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(mp3_.size()) + "\r\n\r\n" +
                               mp3_);
                else
                    peer.Write("HTTP/1.0 503 Busy\r\nContent-Length: 0\r\n\r\n");
            },
            authority_.MakeServerContext("DNS:tts.test,IP:127.0.0.1"));
        const uint16_t port = server_->port();
        // Whatever host is asked for, the connection goes to the test server on loopback. The port
        // is captured by value, so the resolver does not depend on server_.
        SetAiServiceResolver([port](const char*, uint16_t, LAiServiceAddress out[6]) -> uint64_t {
            out[0].address = htonl(0xC0000201u);
            out[0].connectTo.sin_family = AF_INET;
            out[0].connectTo.sin_port = htons(port);
            out[0].connectTo.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            return 1;
        });
        // One setting names the server by host, the other by loopback address and port; the
        // certificate above covers both names.
        WriteSettingString(kSettingsCurrentUser, "Servers", "SpeechServer", "tts.test");
        WriteSettingString(kSettingsCurrentUser, "Servers", "SpeechService",
                           ("127.0.0.1:" + std::to_string(port)).c_str());
    }
    void TearDown() override
    {
        // The server goes first: its handler uses this object, and mp3_, declared after server_,
        // would otherwise be destroyed before it.
        server_.reset();
        SetAiServiceResolver(nullptr);
        platform::SetTlsExtraTrustFile(nullptr);
        TextToSpeechDialog::TearDown();
    }
    TestAuthority authority_{"Klangor Dialog Test Authority"};
    std::unique_ptr<TestServer> server_;
    std::string mp3_;
};

} // namespace

TEST_F(OnlineDialog, AFailedEliteRequestGoesOnWithPremiumOnyx)
{
    gOnline = true;
    ScriptedDialogs dialogs;
    dialogs.alertAnswers = {1};
    int selectedAfter = -1;
    rawdialogs::Respond<KRTextToSpeechDlg>([&](KRTextToSpeechDlg& d) {
        SetText(d, "speak this");
        // Row 0 is an Elite voice only because the dialog is online; offline it would be an
        // installed one.
        LPullDownList::SetSelectedIndex(d.view.get(), kTtsVoiceListId, 0);
        rawdialogs::Press(d, kCmdOK);
        selectedAfter = LPullDownList::GetSelectedIndex(d.view.get(), kTtsVoiceListId);
    });
    const time_t before = time(nullptr);
    ASSERT_TRUE(RunTextToSpeechDialog(nullptr, &request_));
    ASSERT_EQ(dialogs.alerts.size(), 1u);
    EXPECT_EQ(dialogs.alerts[0].informative,
              "Online voice selection could not be run at this time. Text-to-speech will attempt with the voice "
              "Premium Onyx instead.");
    EXPECT_EQ(dialogs.alerts[0].message, "Service Failed");
    // The time is taken in whole seconds before the run, so a failure within the same second still
    // passes. A missing setting would make stoll throw and fail the test.
    EXPECT_GE(std::stoll(Setting("TTSFailTime")), static_cast<long long>(before));
    const std::vector<TestRequest> requests = server_->Requests();
    // Exactly two requests: the Elite one is not retried before Premium takes over.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/ttsservice?sp_id=16");
    EXPECT_EQ(requests[1].target, "/openaitts?lang=en");
    // The expected body comes from the program's own builder, so this checks the voice and text
    // passed on, not the format of the body.
    EXPECT_EQ(requests[1].body, BuildPremiumSpeechRequest("onyx", "speak this", false));
    EXPECT_EQ(result_, folder_ + "/TextToSpeech.mp3");
    EXPECT_EQ(nettest::ReadWholeFile(result_), mp3_);
    // The fall-back applies to this run; the stored choice is still the Elite row.
    EXPECT_EQ(Setting("TextToSpeechVoice"), "0");
}
