// The stock library commands of the real main window over a stock service on
// 127.0.0.1 (TLS, a sound scrambled here): the Sound Library window comes
// up, a chosen row is downloaded, moved out of the cache into the working
// folder and opened, equal to the server's WAV byte for byte; the default
// cache location is stored for the maker's other programs; a root catalogue
// that cannot be had shows the connection message and notes the failure.

#include "app/mainwindow/main_dialog.h"

#include "audio/storage/cache_ids.h"
#include "core/net/net_test_helper.h"
#include "core/settings/settings_store.h"
#include "core/settings/xml_settings.h"
#include "editor/filewindow/file_window.h"
#include "platform/net/tls_client.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/application.h"
#include "platform/ui/headless/inject.h"
#include "platform/ui/window.h"
#include "promo/stock/sound_library_window.h"
#include "promo/stock/stock_dialog.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "tests/playback/devices/null_speakers_helper.h"
#include "tests/run_loop_wait.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/window/base/command_routing.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

// Reads the file in binary, since the WAV data is compared byte for byte. A file that cannot be
// opened gives an empty string.
std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The default "<absent>" lets a test prove that no failure was recorded at all.
std::string Setting(const char* section, const char* key)
{
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, key, "<absent>", text);
    return text;
}

// Goes through the application's native windows by title, then asks for the toolkit window bound
// to the content view. The cast guards against another kind of window with the same title. Null
// means that no library is open, which one test waits to change and the other expects.
KRSoundLibraryWindow* OpenLibrary()
{
    for (platform::Window* native : platform::Application::Shared().Windows())
        if (native->Title() == kStockWindowTitle && native->ContentView())
            if (auto* w = dynamic_cast<KRSoundLibraryWindow*>(GetBoundWindow(native->ContentView())))
                return w;
    return nullptr;
}

// Keeps a small catalogue in files_, keyed by request target, and serves it over TLS to the real
// main window. Changing the map before a command changes what the service offers.
class StockSoundDialog : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        const std::string caches = folder_ + "/cache/sounds";
        ASSERT_EQ(system(("mkdir -p '" + caches + "'").c_str()), 0);
        SetCacheFolder(caches.c_str());
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts_.push_back(alert.messageText + "|" + alert.informativeText);
            alert.Respond(platform::kAlertFirstButton);
        });
        // The server's certificate is signed by an authority made for this test. Without the extra
        // trust file the client would have no reason to accept it, so this is set before the first
        // request.
        platform::SetTlsExtraTrustFile(authority_.WritePem(folder_, "ca.pem").c_str());
        server_ = std::make_unique<nettest::TestServer>(
            [this](nettest::TestPeer& peer, const nettest::TestRequest& request) {
                // The target must match a key exactly. Whatever is not in the map gets a 404,
                // which is how a test takes a catalogue away.
                auto it = files_.find(request.target);
                if (it == files_.end()) {
                    peer.Write("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
                    return;
                }
                peer.Write("HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(it->second.size()) + "\r\n\r\n" +
                           it->second);
            },
            authority_.MakeServerContext("DNS:localhost,IP:127.0.0.1"));
        const std::string wav = folder_ + "/robin.wav";
        ASSERT_EQ(system(("sox -n -r 44100 -c 1 -b 16 '" + wav + "' synth 0.5 sine 880 2>/dev/null").c_str()), 0);
        robin_ = Read(wav);
        // A stock sound here is 15 leading bytes followed by the WAV with each byte XORed with the
        // mask. Applying the same XOR again restores the WAV, so robin_ is what a download must
        // end up as.
        std::string scrambled = "0123456789ABCDE";
        for (unsigned char c : robin_)
            scrambled.push_back(char(c ^ kStockScrambleMask));
        // The root catalogue names the catalogue of each folder, and that one has a row for each
        // sound. The row's name "Robin" leads to "Robin.ns" in the same folder.
        files_["/stock/index.csv"] = "Birds/index.csv\n";
        files_["/stock/Birds/index.csv"] = "Robin,0:01,0.1,Ann,Orvo\n";
        files_["/stock/Birds/Robin.ns"] = scrambled;
        WriteSettingString(kSettingsCurrentUser, "StockData", "BaseURL", server_->Url("/stock", true).c_str());
        // The library starts in this folder, so the test finds the single row without choosing a
        // folder first.
        WriteSettingString(kSettingsCurrentUser, "StockDialog", "CurrentFolder", "Birds");
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window_, 900, 700, platform::kStyleTitled, false, nullptr));
        LWindow::Show(&window_, true);
    }
    // The window goes first and the loop is emptied while the server still answers. The trust file
    // and the presenter are global settings and are cleared for the next test.
    void TearDown() override
    {
        window_.DestroyWindow();
        while (platform::RunLoop::Step(false)) {
        }
        server_.reset();
        SetCacheFolder("");
        platform::SetTlsExtraTrustFile(nullptr);
        platform::SetAlertPresenter(nullptr);
        ShellSandbox::TearDown();
    }

    // Declared ahead of window_, so it is in place before the window is built and is destroyed
    // after it.
    NullSpeakers speakers_;
    nettest::TestAuthority authority_{"Stock Command Authority"};
    std::unique_ptr<nettest::TestServer> server_;
    std::map<std::string, std::string> files_;
    std::string robin_;
    std::vector<std::string> alerts_;
    MainDialog window_;
};

TEST_F(StockSoundDialog, ADownloadedRowIsMovedOutOfTheCacheAndOpened)
{
    bool shown = false;
    // The command does not return until the library is finished with, so the user's part has to be
    // posted beforehand and runs inside the command's own loop.
    platform::RunLoop::Post([&] {
        KRSoundLibraryWindow* library = nullptr;
        // Waits up to 15 seconds for the window, its page, the end of the loading and the one row.
        // If that fails, the assertion leaves only this lambda; shown then stays false and stops
        // the test further down.
        ASSERT_TRUE(xtest::Await([&] {
            library = OpenLibrary();
            return library && library->Page() && library->Page()->view && !library->busy &&
                   LListView::GetRowCount(library->Page()->view.get(), kStockListId) == 1;
        }, 15000));
        shown = true;
        // The row has to be selected before the download command is sent, as the command works on
        // the selection.
        LListView::SelectRow(library->Page()->view.get(), kStockListId, 0);
        SendCommandToWindow(kStockDownloadId, 0, library);
    });
    window_.OnCommand(7047, 0);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(alerts_.empty());
    KRFileWindow* w = window_.Documents().GetActiveFileWindow();
    ASSERT_TRUE(IsUsableFileWindow(w));
    std::string working = GetWorkingFolder();
    const std::string opened = std::string(working) + "/Robin.wav";
    EXPECT_EQ(std::string(w->Document()->Path()), opened);
    // Equality with the WAV that sox made shows that the leading bytes were dropped and the
    // scrambling undone.
    EXPECT_EQ(Read(opened), robin_);
    // Moved, not copied: the cache keeps the ".ns" only.
    const std::string cache = GetDefaultStockCacheFolder();
    struct stat st;
    EXPECT_NE(stat((cache + "/Birds/Robin.wav").c_str(), &st), 0);
    EXPECT_EQ(stat((cache + "/Birds/Robin.ns").c_str(), &st), 0);
    char stored[260];
    // The location is read from the XML settings file, not from the ordinary settings the other
    // checks use.
    ReadXmlSetting(GetSettingsXmlPath().c_str(), "StockData", "CacheLocation", "", stored);
    EXPECT_EQ(std::string(stored), cache);
    EXPECT_EQ(ReadSettingInt("UsageStats", "SndLibOpen", 0), 1);
    EXPECT_EQ(Setting("UsageStats", "LastFailed"), "<absent>");
}

TEST_F(StockSoundDialog, ARootCatalogueThatCannotBeHadNotesTheFailure)
{
    // Only the root goes; the folder's catalogue and the sound are still served. The server itself
    // can be reached and answers 404, and even so the user gets the connection message.
    files_.erase("/stock/index.csv");
    window_.OnCommand(7006, 0);
    EXPECT_EQ(alerts_, std::vector<std::string>{"Connection Failure|Could not connect to server. Please check your "
                                                "internet connection and try again."});
    EXPECT_EQ(Setting("UsageStats", "LastFailed"), "SndLibOpen");
    // The failed start leaves neither a library window nor an opened document behind.
    EXPECT_EQ(OpenLibrary(), nullptr);
    EXPECT_EQ(window_.Documents().GetActiveFileWindow(), nullptr);
}

} // namespace
