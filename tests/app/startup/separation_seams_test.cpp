// Isolate Vocals over what start-up installs: the real separation stream and
// the real component download, against a TLS server on 127.0.0.1 that either
// answers 404 to everything or hands out the model (a saved zero network,
// every mask 0.5). A missing model shows one box, after the progress window
// is gone; a fetched one separates every frame.

#include "app/components/component_download.h"
#include "app/components/components_folder.h"
#include "app/startup/startup_seams.h"
#include "audio/storage/cache_ids.h"
#include "core/net/net_test_helper.h"
#include "core/settings/settings_store.h"
#include "effects/framework/dialogs/vocal_separation_dialogs.h"
#include "neural/runtime/model_component.h"
#include "neural/runtime/separation_network.h"
#include "neural/separation/separation_model.h"
#include "platform/crypto/sha256.h"
#include "platform/net/tls_client.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"
#include "tests/effects/framework/dialogs/effect_dialog_fixture_helper.h"
#include "toolkit/window/base/view_base.h"
#include "toolkit/window/dialogs/progress_window.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using nettest::TestAuthority;
using nettest::TestPeer;
using nettest::TestRequest;
using nettest::TestServer;

const char* const kNotFound = "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n";

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The titles of the progress windows on screen now.
std::vector<std::string> ProgressWindowsShown()
{
    std::vector<std::string> shown;
    for (platform::Window* w : platform::Application::Shared().Windows())
        if (w->IsVisible() && dynamic_cast<LTaskWorker*>(GetBoundWindow(w->ContentView())))
            shown.push_back(w->Title());
    return shown;
}

class SeparationSeams : public fwtest::EffectDialogFixture
{
protected:
    void SetUp() override
    {
        fwtest::EffectDialogFixture::SetUp();
        const std::string root = config.Folder();
        const char* oldData = getenv("XDG_DATA_HOME");
        oldData_ = oldData ? oldData : "";
        hadData_ = oldData != nullptr;
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        SetCacheFolder((root + "/soundcache").c_str());
        authority_ = std::make_unique<TestAuthority>("Separation Seams Test CA");
        platform::SetTlsExtraTrustFile(authority_->WritePem(root, "ca.pem").c_str());
        // Whatever else shows a box, the test sees which progress windows it
        // shared the screen with.
        platform::SetAlertPresenter([this](platform::Alert& a) {
            alerts.push_back({a.messageText, a.informativeText, a.buttons});
            progressUnderAlerts.push_back(ProgressWindowsShown());
            a.Respond(platform::kAlertFirstButton);
        });
        InstallNeuralSeams();
    }
    void TearDown() override
    {
        if (window && window->IsAlive())
            window->DestroyWindow();
        window = nullptr;
        dialog.reset();
        server.reset();
        SetVocalSeparationStreamMaker(nullptr);
        SetModelComponentInstaller(nullptr);
        SetComponentListPath(nullptr);
        platform::SetTlsExtraTrustFile(nullptr);
        SetCacheFolder("");
        if (hadData_)
            setenv("XDG_DATA_HOME", oldData_.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        fwtest::EffectDialogFixture::TearDown();
    }

    // The model as the download server hands it out: the zipped component
    // and the list entry that names its size and digest.
    std::string MakeModelArchive()
    {
        const std::string work = config.Folder() + "/model";
        EXPECT_EQ(mkdir(work.c_str(), 0700), 0);
        NeuralSeparationNetwork net;
        EXPECT_TRUE(net.IsComplete());
        LNullTaskContext quiet;
        const std::string file = std::string(kVocalSeparationComponent) + ".nn";
        EXPECT_EQ(net.SaveToFile(&quiet, (work + "/" + file).c_str()), 0);
        const std::string zip = config.Folder() + "/model.zip";
        EXPECT_EQ(system(("cd '" + work + "' && zip -q '" + zip + "' '" + file + "'").c_str()), 0);
        uint8_t digest[platform::kSha256Size];
        uint64_t size = 0;
        EXPECT_TRUE(platform::Sha256File(zip.c_str(), digest, &size));
        char hex[65];
        platform::Sha256ToHex(digest, hex);
        const std::string list = config.Folder() + "/component_list.txt";
        std::ofstream(list) << file << " " << size << " " << hex << "\n";
        SetComponentListPath(list.c_str());
        return FileBytes(zip);
    }
    // Both download hosts on one server; archive empty: 404 to everything.
    void Serve(const std::string& archive)
    {
        const std::string path = std::string("/components/mac/") + kVocalSeparationComponent + ".nni.zip";
        server = std::make_unique<TestServer>(
            [=](TestPeer& peer, const TestRequest& request) {
                if (!archive.empty() && request.target == path)
                    peer.Write("HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(archive.size()) + "\r\n\r\n" +
                               archive);
                else
                    peer.Write(kNotFound);
            },
            authority_->MakeServerContext("IP:127.0.0.1"));
        WriteSettingString(kSettingsCurrentUser, "Servers", "DownloadServer", server->HostPort().c_str());
        WriteSettingString(kSettingsCurrentUser, "Servers", "WebSite", server->HostPort().c_str());
    }
    IsolateVocalsDialog* OpenIsolate()
    {
        input.resize(kRate / 2);
        for (size_t i = 0; i < input.size(); ++i)
            input[i] = 0.5f * float(std::sin(2 * M_PI * 440.0 * double(i) / kRate));
        const LSoundSource in(new TestBufferSource(kRate, 1, input, kPeakBoundPcm));
        dialog = std::make_unique<IsolateVocalsDialog>(in, in, nullptr, true);
        dialog->previewShown = false;
        return Show(dialog.get(), kIsolateVocalsWidthUnits, kIsolateVocalsHeightUnits);
    }
    static std::vector<float> PreviewSamples(KREffectDialog* d)
    {
        LSoundSource s;
        d->MakePreviewStream(s, &d->playInput);
        if (s.IsEmpty())
            return {};
        s->Seek(0);
        std::vector<float> out(size_t(s->GetLength()) * s->GetChannels());
        for (size_t at = 0; at < out.size();) {
            const LSoundTime frames = std::min<LSoundTime>(1024, LSoundTime(out.size() - at) / s->GetChannels());
            s->Read(out.data() + at, frames);
            at += size_t(frames) * s->GetChannels();
        }
        return out;
    }

    std::string Shown() const
    {
        std::string text;
        for (const fwtest::ShownAlert& a : alerts)
            text += "[" + a.message + " / " + a.detail + "] ";
        return text;
    }

    std::unique_ptr<TestAuthority> authority_;
    std::unique_ptr<TestServer> server;
    std::unique_ptr<IsolateVocalsDialog> dialog;
    std::vector<float> input;
    std::vector<std::vector<std::string>> progressUnderAlerts;
    std::string oldData_;
    bool hadData_ = false;
};

TEST_F(SeparationSeams, AModelTheHostCannotGiveIsOneBoxAfterTheProgressWindow)
{
    // The list names the model, as the shipped list does; the host answers 404.
    MakeModelArchive();
    Serve("");
    IsolateVocalsDialog* d = OpenIsolate();
    PreviewSamples(d); // the first request plays the input
    const std::vector<float> got = PreviewSamples(d);
    EXPECT_GT(server->connections(), 0) << "the model was never asked for";
    ASSERT_EQ(alerts.size(), 1u) << Shown();
    EXPECT_EQ(alerts[0].message, kInstallOnDemandTitle);
    EXPECT_EQ(alerts[0].detail, kInstallOnDemandFailed);
    EXPECT_EQ(alerts[0].buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(progressUnderAlerts[0], std::vector<std::string>{}) << "a progress window stayed over the box";
    EXPECT_TRUE(got.empty()) << "nothing is separated";
    EXPECT_EQ(ProgressWindowsShown(), std::vector<std::string>{});
}

TEST_F(SeparationSeams, AModelTheHostGivesSeparatesEveryFrame)
{
    Serve(MakeModelArchive());
    IsolateVocalsDialog* d = OpenIsolate();
    PreviewSamples(d);
    const std::vector<float> got = PreviewSamples(d);
    EXPECT_TRUE(alerts.empty()) << Shown();
    std::string installed;
    EXPECT_TRUE(FindComponent((std::string(kVocalSeparationComponent) + ".nn").c_str(), installed));
    // The zero network's output 0 is 0.5 after the sigmoid; isolating keeps
    // 1 - (0.5 + 1) / 2 of it, a quarter of the input at every frame, first
    // and last included.
    ASSERT_EQ(got.size(), input.size());
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_NEAR(got[i], 0.25f * input[i], 1e-4) << i;
    EXPECT_EQ(ProgressWindowsShown(), std::vector<std::string>{});
}

// The model installer start-up hands the neural runtime: a model the host
// cannot give asks nothing inside the caller's task (the caller tells it in
// its own box), a cancel ends it, and a model it gives is installed.
TEST_F(SeparationSeams, TheModelInstallerAsksNothingInsideTheCallersTask)
{
    std::string folder;
    // The list names the model, as the shipped list does; the host first
    // answers 404, then gives it.
    const std::string archive = MakeModelArchive();
    Serve("");
    nettest::TestTaskContext failing;
    EXPECT_FALSE(InstallModelComponent(&failing, kVocalSeparationComponent, folder));
    EXPECT_GT(server->connections(), 0);
    EXPECT_EQ(failing.messages, std::vector<std::string>{});
    nettest::TestTaskContext cancelled;
    cancelled.cancel = true;
    EXPECT_FALSE(InstallModelComponent(&cancelled, kVocalSeparationComponent, folder));
    EXPECT_GT(cancelled.tests.load(), 0) << "the caller's cancel is asked";

    Serve(archive);
    nettest::TestTaskContext fetching;
    ASSERT_TRUE(InstallModelComponent(&fetching, kVocalSeparationComponent, folder));
    struct stat st;
    EXPECT_EQ(stat((folder + "/" + kVocalSeparationComponent + ".nn").c_str(), &st), 0) << folder;
    EXPECT_FALSE(fetching.progress.empty()) << "the download reports into the caller's progress";
}

} // namespace
