// The speech components fetched for real: a loopback HTTPS server with a
// certificate made at test time serves the four archives, the program's own
// installer checks them against the component list and unpacks them, all
// under the cross-process lock of key 0xB517C884.

#include "app/components/component_download.h"
#include "app/components/components_folder.h"
#include "app/shell/shell_sandbox_helper.h"
#include "app/startup/startup_seams.h"
#include "core/net/net_test_helper.h"
#include "core/settings/settings_store.h"
#include "core/threads/process_lock.h"
#include "neural/runtime/model_component.h"
#include "neural/speech/neural_speech_model.h"
#include "platform/crypto/sha256.h"
#include "platform/net/tls_client.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using nettest::TestAuthority;
using nettest::TestPeer;
using nettest::TestRequest;
using nettest::TestServer;

// The order is part of what is tested: the request log must match it, and a component's index
// gives its quarter of the progress.
const std::vector<std::string> kOrder = {"SpeechEncoder", "SpeechDecoder", "SpeechTokens",
                                         "SpeechMelFilters"};

// A file that can't be opened reads as an empty string, so comparing with non-empty content also
// proves that the file exists.
std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Ok(const std::string& body)
{
    return "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Status lines and progress in the order they came.
class TimelineTask : public nettest::TestTaskContext
{
public:
    // Both kinds of callback go into one list, because the tests need to know which component had
    // been named when a progress value came.
    struct Event
    {
        int line; // -1: progress
        std::string text;
        double progress;
    };
    // The text is copied into the event, so the pointer need only be valid during the call. The
    // tests read events without the lock, after the install has returned.
    void SetStatusText(const char* text, int line) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back({line, text, 0.0});
    }
    void SetProgress(double fraction) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back({-1, "", fraction});
    }
    std::vector<Event> events;
};

// Sets up a complete download path on the loopback: a test authority the TLS client trusts,
// archives with a matching component list, and two servers entered in the settings. StartServers
// is left to the tests, since they choose which archive is missing and when the servers begin.
class SpeechComponentsDownload : public ShellSandbox
{
protected:
    void SetUp() override
    {
        // The base class goes first because the paths below are built on folder_.
        ShellSandbox::SetUp();
        setenv("XDG_DATA_HOME", (folder_ + "/data").c_str(), 1);
        authority_ = std::make_unique<TestAuthority>("Speech Components Test CA");
        platform::SetTlsExtraTrustFile(authority_->WritePem(folder_, "ca.pem").c_str());
        work_ = folder_ + "/work";
        mkdir(work_.c_str(), 0700);
        std::string list = "# name size sha256\n";
        for (const std::string& name : kOrder) {
            const std::string zip = MakeZip(name + ".nn", "lsdf " + name);
            archives_[name] = FileBytes(zip);
            // Size and digest are taken from the same zip whose bytes the servers send, so a
            // correct download passes the installer's check against the list.
            list += name + ".nn " + std::to_string(archives_[name].size()) + " " + HexDigest(zip) + "\n";
        }
        listPath_ = folder_ + "/component_list.txt";
        std::ofstream(listPath_) << list;
        SetComponentListPath(listPath_.c_str());
        SetModelComponentInstaller(InstallModelComponentFile);
    }
    void TearDown() override
    {
        // The servers go first, while the log mutex and logs their handlers use still exist. Left
        // to the destructor, those members would be destroyed before the servers, as they are
        // declared after them.
        primary_.reset();
        secondary_.reset();
        SetModelComponentInstaller(nullptr);
        SetComponentListPath(nullptr);
        platform::SetTlsExtraTrustFile(nullptr);
        ShellSandbox::TearDown();
    }
    static std::string HexDigest(const std::string& path)
    {
        uint8_t digest[platform::kSha256Size];
        uint64_t size;
        EXPECT_TRUE(platform::Sha256File(path.c_str(), digest, &size));
        // 64 hex digits for the 32-byte digest, plus the terminating null.
        char hex[65];
        platform::Sha256ToHex(digest, hex);
        return hex;
    }
    // Packs one file at the top level of the archive. The zip is written beside the source folder,
    // not in it, so it can't end up containing itself.
    std::string MakeZip(const std::string& item, const std::string& content)
    {
        const std::string dir = work_ + "/" + item + "_src";
        mkdir(dir.c_str(), 0700);
        std::ofstream(dir + "/" + item) << content;
        const std::string zip = work_ + "/" + item + ".zip";
        EXPECT_EQ(system(("cd '" + dir + "' && zip -q -r '" + zip + "' .").c_str()), 0);
        return zip;
    }
    // Both servers answer the archives except the missing one's; the
    // primary's archive requests are logged by component name.
    void StartServers(const std::string& missing = "")
    {
        // The handlers outlive this call, so missing is captured by value; log points to a member
        // of the fixture.
        auto make = [this, missing](std::vector<std::string>* log) {
            return std::make_unique<TestServer>(
                [this, missing, log](TestPeer& peer, const TestRequest& request) {
                    for (const std::string& name : kOrder)
                        if (request.target == "/components/mac/" + name + ".nni.zip") {
                            {
                                // The inner braces release the mutex before the reply is written,
                                // so a slow peer doesn't hold up the other server or a test
                                // reading the logs.
                                std::lock_guard<std::mutex> lock(logMutex_);
                                log->push_back(name);
                            }
                            // The missing archive is logged as well, then falls out of the loop to
                            // the 404, so a test can see that it was asked for.
                            if (name != missing) {
                                peer.Write(Ok(archives_[name]));
                                return;
                            }
                        }
                    peer.Write("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
                },
                authority_->MakeServerContext("IP:127.0.0.1"));
        };
        primary_ = make(&primaryLog_);
        secondary_ = make(&secondaryLog_);
        // The settings are written after the servers are made, since HostPort is taken from the
        // running objects.
        WriteSettingString(kSettingsCurrentUser, "Servers", "DownloadServer", primary_->HostPort().c_str());
        WriteSettingString(kSettingsCurrentUser, "Servers", "WebSite", secondary_->HostPort().c_str());
    }
    std::vector<std::string> PrimaryLog()
    {
        std::lock_guard<std::mutex> lock(logMutex_);
        return primaryLog_;
    }
    std::vector<std::string> SecondaryLog()
    {
        std::lock_guard<std::mutex> lock(logMutex_);
        return secondaryLog_;
    }
    std::string Installed(const std::string& name)
    {
        std::string folder;
        EXPECT_TRUE(GetComponentsFolder(folder));
        return folder + "/" + name + ".nn";
    }
    static int LockValue()
    {
        // With no create flag semget only looks the set up, so the check can't bring the semaphore
        // into being itself. -1 means it wasn't found, 0 that it is held and 1 that it is free.
        const int set = semget(key_t(kSpeechComponentsLockKey), 0, 0);
        return set < 0 ? -1 : semctl(set, 0, GETVAL);
    }

    std::unique_ptr<TestAuthority> authority_;
    std::string work_, listPath_;
    std::map<std::string, std::string> archives_;
    std::unique_ptr<TestServer> primary_, secondary_;
    std::mutex logMutex_;
    std::vector<std::string> primaryLog_, secondaryLog_;
};

TEST_F(SpeechComponentsDownload, AllFourComeInOrderEachInItsQuarter)
{
    StartServers();
    TimelineTask task;
    ASSERT_EQ(InstallSpeechComponents(&task), 0);
    EXPECT_EQ(PrimaryLog(), kOrder);
    EXPECT_TRUE(SecondaryLog().empty());
    for (const std::string& name : kOrder)
        EXPECT_EQ(FileBytes(Installed(name)), "lsdf " + name);

    // Line 0 first; each component's name on line 1 before its download, and
    // the download's progress inside the component's quarter.
    ASSERT_FALSE(task.events.empty());
    EXPECT_EQ(task.events[0].line, 0);
    EXPECT_EQ(task.events[0].text, "Downloading Speech Components");
    // Index of the component named last; -1 until the first name arrives.
    int component = -1;
    std::vector<int> progressPerQuarter(4, 0);
    std::vector<std::string> named;
    for (const auto& e : task.events) {
        if (e.line == 0) {
            EXPECT_EQ(e.text, "Downloading Speech Components");
        }
        if (e.line == 1 && component + 1 < 4 && e.text == kOrder[size_t(component + 1)]) {
            named.push_back(e.text);
            ++component;
        }
        if (e.line != -1)
            continue;
        ASSERT_GE(component, 0) << "progress before the first component was named";
        // For SpeechDecoder, index 1, progress must lie between 0.25 and 0.50; the 1e-9 allows for
        // rounding.
        EXPECT_GE(e.progress, 0.25 * component - 1e-9) << kOrder[size_t(component)];
        EXPECT_LE(e.progress, 0.25 * (component + 1) + 1e-9) << kOrder[size_t(component)];
        ++progressPerQuarter[size_t(component)];
    }
    EXPECT_EQ(named, kOrder);
    for (int n : progressPerQuarter)
        EXPECT_GT(n, 0);
    // Given back, not removed.
    EXPECT_EQ(LockValue(), 1);

    // All present: no request at all.
    TimelineTask again;
    EXPECT_EQ(InstallSpeechComponents(&again), 0);
    // The log isn't cleared between the runs, so four entries are those of the first install
    // alone.
    EXPECT_EQ(PrimaryLog().size(), 4u);
}

// The first failure stops the sequence; what came before stays.
TEST_F(SpeechComponentsDownload, AMissingTokenTableStopsWithTheNetworksInstalled)
{
    StartServers("SpeechTokens");
    TimelineTask task;
    EXPECT_EQ(InstallSpeechComponents(&task), 2);
    // SpeechMelFilters is absent because the sequence ended at the 404 before it. The earlier two
    // were served by the primary, so the secondary sees just the one name.
    EXPECT_EQ(PrimaryLog(), (std::vector<std::string>{"SpeechEncoder", "SpeechDecoder", "SpeechTokens"}));
    EXPECT_EQ(SecondaryLog(), std::vector<std::string>{"SpeechTokens"})
        << "the web server is asked once more";
    EXPECT_EQ(FileBytes(Installed("SpeechEncoder")), "lsdf SpeechEncoder");
    EXPECT_EQ(FileBytes(Installed("SpeechDecoder")), "lsdf SpeechDecoder");
    EXPECT_NE(access(Installed("SpeechTokens").c_str(), F_OK), 0);
    EXPECT_NE(access(Installed("SpeechMelFilters").c_str(), F_OK), 0);
    EXPECT_EQ(LockValue(), 1);
}

// Another process holds the lock: a cancel during the wait ends the install
// after one wait of at most 300 ms, with nothing fetched and the holder's
// semaphore untouched; once it is given back the install goes through.
TEST_F(SpeechComponentsDownload, ACancelWhileAnotherProcessHoldsTheLockFetchesNothing)
{
    // up carries the child's report to the parent, down the parent's word that the child may end.
    int up[2], down[2];
    ASSERT_EQ(pipe(up), 0);
    ASSERT_EQ(pipe(down), 0);
    // The fork comes before StartServers, so the child inherits no running server.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        LProcessLock lock(kSpeechComponentsLockKey, UserComponentsLockFile);
        char c = lock.Acquire(nullptr) == 0 ? 'h' : 'x';
        (void)!write(up[1], &c, 1);
        (void)!read(down[0], &c, 1);
        // _exit runs no destructors and none of the test framework's code in the child. The lock
        // is therefore given back by the end of the process, not by the lock object.
        _exit(0);
    }
    char c = 0;
    // Blocks until the child has reported, so the install below can't reach the lock before the
    // child holds it.
    ASSERT_EQ(read(up[0], &c, 1), 1);
    ASSERT_EQ(c, 'h');
    StartServers();
    TimelineTask task;
    task.cancelAfterTests = 1;
    // 1 stands for the cancellation, unlike the 2 of a failed download.
    EXPECT_EQ(InstallSpeechComponents(&task), 1);
    EXPECT_EQ(task.tests, 1) << "one wait, then the cancellation test";
    EXPECT_TRUE(PrimaryLog().empty());
    EXPECT_TRUE(task.events.empty());
    EXPECT_EQ(LockValue(), 0) << "the holder still holds it";
    (void)!write(down[1], &c, 1);
    int status = 0;
    // Only once the child has been reaped is its hold on the semaphore sure to be gone, so the
    // value is read after this.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(LockValue(), 1);
    TimelineTask after;
    EXPECT_EQ(InstallSpeechComponents(&after), 0);
    EXPECT_EQ(PrimaryLog(), kOrder);
    for (int fd : {up[0], up[1], down[0], down[1]})
        close(fd);
}

} // namespace
