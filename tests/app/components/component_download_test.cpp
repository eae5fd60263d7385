/*
 * Runs the component downloader against loopback HTTPS servers and checks what lands in the
 * components folder, how often each server was asked and which status comes back: 0 for installed
 * or already present, 1 for cancelled, 2 for failed. The fixture zips a small program, lists its
 * size and digest and makes the test authority trusted. A test then creates its servers, calls
 * PointHosts to store their addresses in the settings, and starts the download; that order
 * matters, since the ports are known once the servers exist. TestTaskContext carries the cancel
 * flag in and the messages out. The race test starts this same binary twice to compete for one
 * component.
 */
#include "app/components/component_download.h"

#include "app/components/component_download_lock.h"
#include "app/components/components_folder.h"
#include "app/shell/shell_sandbox_helper.h"
#include "app/startup/startup_seams.h"
#include "core/net/net_test_helper.h"
#include "core/settings/settings_store.h"
#include "core/settings/xml_settings.h"
#include "core/text/paths.h"
#include "neural/runtime/model_component.h"
#include "platform/crypto/sha256.h"
#include "platform/net/tls_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <spawn.h>
#include <string>
#include <thread>
#include <sys/sem.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program. The race test hands it to its children, which find
// the sandbox folders through it.
extern char** environ;

namespace {

using nettest::TestAuthority;
using nettest::TestPeer;
using nettest::TestRequest;
using nettest::TestServer;
using nettest::TestTaskContext;

// The lower bound on the buffer is 64 digits for the 32-byte digest plus the terminator.
std::string HexDigest(const std::string& path)
{
    uint8_t digest[platform::kSha256Size];
    uint64_t size;
    EXPECT_TRUE(platform::Sha256File(path.c_str(), digest, &size));
    char hex[65];
    platform::Sha256ToHex(digest, hex);
    return hex;
}

// A file that cannot be opened gives an empty string, so a comparison with expected contents fails
// rather than crashes.
std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The exact Content-Length tells the client where the body ends without waiting for the connection
// to close.
std::string Ok(const std::string& body)
{
    return "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

const char* const kNotFound = "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n";

// Two loopback HTTPS servers standing for the download server and the web
// site, a zipped program "qcpenc" made at test time, and the component list
// that names its size and digest.
class ComponentDownload : public ShellSandbox
{
protected:
    // The base class goes first because it provides folder_, under which everything else is put.
    // The zip comes before the list, which needs its size and digest.
    void SetUp() override
    {
        ShellSandbox::SetUp();
        setenv("XDG_DATA_HOME", (folder_ + "/data").c_str(), 1);
        authority_ = std::make_unique<TestAuthority>("Component Test CA");
        pem_ = authority_->WritePem(folder_, "ca.pem");
        // Holds for the whole process, as does the list path below; TearDown sets both back.
        platform::SetTlsExtraTrustFile(pem_.c_str());
        work_ = folder_ + "/work";
        mkdir(work_.c_str(), 0700);
        zip_ = MakeZip("qcpenc", "#!/bin/sh\necho encoded\n");
        listPath_ = folder_ + "/component_list.txt";
        WriteList("qcpenc " + std::to_string(FileBytes(zip_).size()) + " " + HexDigest(zip_) + "\n");
        SetComponentListPath(listPath_.c_str());
    }
    // The servers go first, while the counters their handlers write to still exist. Left to the
    // destructor, the counters, declared after the servers, would be destroyed before them.
    void TearDown() override
    {
        primary_.reset();
        secondary_.reset();
        SetComponentListPath(nullptr);
        platform::SetTlsExtraTrustFile(nullptr);
        ShellSandbox::TearDown();
    }

    // Zips from inside the item's folder, so the archive holds the bare name with no directory in
    // front. Needs the zip program on the path.
    std::string MakeZip(const std::string& item, const std::string& content)
    {
        std::string dir = work_ + "/" + item + "_src";
        mkdir(dir.c_str(), 0700);
        // The unnamed stream is closed at the end of the statement, so the content is on disk
        // before zip reads it.
        std::ofstream(dir + "/" + item) << content;
        std::string zip = work_ + "/" + item + ".zip";
        std::string command = "cd '" + dir + "' && zip -q -r '" + zip + "' .";
        EXPECT_EQ(system(command.c_str()), 0);
        return zip;
    }
    // Replaces the whole list: components named by an earlier call are no longer listed.
    void WriteList(const std::string& text) { std::ofstream(listPath_) << "# name size sha256\n" << text; }

    // A server answering the archive, the version file or 404 by path.
    // version: the version file's whole answer; stall: the connection then
    // stays open, as from a server that never ends.
    std::unique_ptr<TestServer> Server(std::string archive, std::atomic<int>* archiveRequests,
                                       TestTaskContext* cancelOnRequest = nullptr,
                                       std::string version = Ok("name=qcpenc\nversion=3\n"),
                                       bool stall = false)
    {
        // Built once, when the server is made: "qcpenc" gives /components/mac/qcpenci.zip. A test
        // that changes archiveName_ must do so first and needs a new server for each name.
        const std::string archivePath = "/components/mac/" + archiveName_ + "i.zip";
        // The handler copies the strings but holds the counter and the task as plain pointers, so
        // both must outlive the requests.
        return std::make_unique<TestServer>(
            [=](TestPeer& peer, const TestRequest& request) {
                if (request.target == archivePath) {
                    // Counted before the answer, so refused and cancelled requests are included.
                    ++*archiveRequests;
                    // Set before the archive is sent, so the cancel falls in the middle of the
                    // download.
                    if (cancelOnRequest)
                        cancelOnRequest->cancel = true;
                    // An empty archive stands for a server that lacks the file.
                    peer.Write(archive.empty() ? kNotFound : Ok(archive));
                } else if (request.target == "/versions/components/qcpenc_mac.txt") {
                    peer.Write(version);
                    if (stall)
                        peer.WaitForClientOrStop();
                } else {
                    peer.Write(kNotFound);
                }
            },
            authority_->MakeServerContext("IP:127.0.0.1"));
    }
    // Both servers must exist, and the call is repeated whenever they are replaced, as a new
    // server may listen on another port.
    void PointHosts()
    {
        WriteSettingString(kSettingsCurrentUser, "Servers", "DownloadServer", primary_->HostPort().c_str());
        WriteSettingString(kSettingsCurrentUser, "Servers", "WebSite", secondary_->HostPort().c_str());
    }
    std::string Installed()
    {
        std::string folder;
        EXPECT_TRUE(GetComponentsFolder(folder));
        return folder + "/qcpenc";
    }

    std::unique_ptr<TestAuthority> authority_;
    // The name in the archive's address, with ".nn" included for a model component.
    std::string archiveName_ = "qcpenc";
    std::string pem_, work_, zip_, listPath_;
    std::unique_ptr<TestServer> primary_, secondary_;
    // Atomic because the servers' handlers raise them while the test's thread waits in the
    // download.
    std::atomic<int> primaryHits_{0}, secondaryHits_{0};
};

// Follows one install from the request to the stored version, then asks again to show that a
// component already present costs no request.
TEST_F(ComponentDownload, InstallsAVerifiedArchiveAndRecordsItsVersion)
{
    primary_ = Server(FileBytes(zip_), &primaryHits_);
    secondary_ = Server(FileBytes(zip_), &secondaryHits_);
    PointHosts();
    TestTaskContext task;
    std::string path;
    ComponentRequest request{"qcpenc", &path};
    EXPECT_EQ(DownloadComponent(&task, &request), 0);
    EXPECT_EQ(path, Installed());
    EXPECT_EQ(FileBytes(path), "#!/bin/sh\necho encoded\n");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The zipped script was written without execute permission, so the install itself must set
    // these bits.
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    EXPECT_FALSE(nettest::FileExists(Installed() + "i.zip")); // the archive is gone
    EXPECT_EQ(primaryHits_, 1);
    EXPECT_EQ(secondaryHits_, 0);
    char version[260];
    ReadSharedSetting("ComponentVersions", "qcpenc", "", version);
    // The served "version=3" is stored with two decimals.
    EXPECT_STREQ(version, "3.00");
    // Present now: no second download.
    EXPECT_EQ(DownloadComponent(&task, &request), 0);
    EXPECT_EQ(primaryHits_, 1);
}

// The version file is read as its head frames it, up to 2,048 bytes: a
// server that sends more, or never ends, neither holds the install nor fills
// memory, and a longer file is refused whole, as every body past its bound.
TEST_F(ComponentDownload, TheVersionFileIsReadOnlyUpToItsLimit)
{
    struct Case
    {
        std::string answer;
        bool stall;
        // The version in its stored form, such as 6.5 as "6.50", or empty where none may be taken
        // from the answer.
        const char* stored;
    } cases[] = {
        {"HTTP/1.0 200 OK\r\nContent-Length: 100000000\r\n\r\nversion=4.5\n" + std::string(4096, 'x'), true,
         ""},
        {Ok(std::string(3000, ' ') + "version=7"), false, ""}, // beyond the buffer
        {"HTTP/1.0 404 Not Found\r\n\r\nversion=8", false, ""},
        // Chunk sizes are framing, not text: "version=" is split across two.
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nvers\r\n8\r\nion=5.25\r\n0\r\n\r\n", false,
         "5.25"},
        // A length in lower case ends the body while the server holds on.
        {"HTTP/1.1 200 OK\r\ncontent-length: 12\r\n\r\nversion=6.5\n", true, "6.50"},
    };
    for (const Case& c : cases) {
        primary_ = Server(FileBytes(zip_), &primaryHits_, nullptr, c.answer, c.stall);
        secondary_ = Server(FileBytes(zip_), &secondaryHits_);
        PointHosts();
        // Clears the last round's version, which could otherwise pass for this round's.
        WriteSharedSetting("ComponentVersions", "qcpenc", "");
        TestTaskContext task;
        std::string path;
        ComponentRequest request{"qcpenc", &path};
        // A version file that cannot be used does not fail the install: the result is 0 in every
        // case.
        EXPECT_EQ(DownloadComponent(&task, &request), 0);
        char version[260];
        ReadSharedSetting("ComponentVersions", "qcpenc", "", version);
        EXPECT_STREQ(version, c.stored) << c.answer.substr(0, 60);
        // Were the program left in place, the next round would find it present and ask no server.
        unlink(Installed().c_str());
        primary_.reset();
        secondary_.reset();
    }
}
// The first server answers 404. One request on each shows that it is not tried again before the
// second takes over.
TEST_F(ComponentDownload, AFailedFirstServerLeadsToOneAttemptOnTheSecond)
{
    primary_ = Server("", &primaryHits_);
    secondary_ = Server(FileBytes(zip_), &secondaryHits_);
    PointHosts();
    TestTaskContext task;
    std::string path;
    EXPECT_TRUE(InstallComponentIfMissing(&task, "qcpenc", path));
    EXPECT_EQ(primaryHits_, 1);
    EXPECT_EQ(secondaryHits_, 1);
    EXPECT_TRUE(nettest::FileExists(Installed()));
}

// The neural runtime's model components come through the same checked
// download: "<name>.nn" lands in the components folder and the runtime is
// told that folder; an archive the list does not vouch for gives nothing.
TEST_F(ComponentDownload, ModelComponentsInstallThroughTheRuntimesHook)
{
    // Set before the servers are made, which then answer /components/mac/SpeechDecoder.nni.zip.
    archiveName_ = "SpeechDecoder.nn";
    const std::string model = MakeZip("SpeechDecoder.nn", "lsdf model bytes");
    WriteList("SpeechDecoder.nn " + std::to_string(FileBytes(model).size()) + " " + HexDigest(model) + "\n");
    primary_ = Server(FileBytes(model), &primaryHits_);
    secondary_ = Server(FileBytes(model), &secondaryHits_);
    PointHosts();
    TestTaskContext task;
    // The preset text shows that a failed call clears the folder rather than leaving the caller's
    // old value.
    std::string folder = "unchanged";
    EXPECT_FALSE(InstallModelComponent(&task, "SpeechDecoder", folder)); // no hook yet
    EXPECT_EQ(folder, "");
    InstallNeuralSeams();
    ASSERT_TRUE(InstallModelComponent(&task, "SpeechDecoder", folder));
    std::string components;
    ASSERT_TRUE(GetComponentsFolder(components));
    EXPECT_EQ(folder, components);
    EXPECT_EQ(FileBytes(JoinPath(folder.c_str(), "SpeechDecoder", ".nn")), "lsdf model bytes");
    EXPECT_EQ(primaryHits_, 1);

    // A second model whose archive differs from what the list names is refused.
    archiveName_ = "SpeechEncoder.nn";
    const std::string other = MakeZip("SpeechEncoder.nn", "other bytes");
    // 11 is the length of the text inside, not of the zip around it, so the listed size does not
    // fit the archive served.
    WriteList("SpeechEncoder.nn 11 " + std::string(64, '0') + "\n");
    // New servers are needed because the old ones still answer for the decoder's address.
    primary_ = Server(FileBytes(other), &primaryHits_);
    secondary_ = Server(FileBytes(other), &secondaryHits_);
    PointHosts();
    EXPECT_FALSE(InstallModelComponent(&task, "SpeechEncoder", folder));
    EXPECT_FALSE(nettest::FileExists(components + "/SpeechEncoder.nn"));
    // The hook holds for the whole process; left in place it would break the "no hook yet" check
    // if this test ran again.
    SetModelComponentInstaller(nullptr);
}

// Each refusal must give status 2, leave neither program nor archive behind and end with the error
// message. Where the list names the component, both servers are asked once, since a bad archive
// from the first is treated like a failed download.
TEST_F(ComponentDownload, RefusesArchivesTheListDoesNotVouchFor)
{
    std::string other = MakeZip("qcpenc2", "#!/bin/sh\nrm -rf ~\n");
    std::string same = FileBytes(zip_);
    std::string flipped = same;
    // One changed bit in the middle keeps the size as listed, so the digest is what has to catch
    // it.
    flipped[flipped.size() / 2] ^= 1;
    struct Case
    {
        const char* what;
        std::string list;
        std::string served;
        int requests; // an archive the list does not name is not even fetched
    };
    const Case cases[] = {
        {"digest differs", "qcpenc " + std::to_string(same.size()) + " " + HexDigest(zip_) + "\n", flipped, 2},
        {"size differs", "qcpenc " + std::to_string(same.size() + 1) + " " + HexDigest(zip_) + "\n", same, 2},
        {"another archive", "qcpenc " + std::to_string(same.size()) + " " + HexDigest(zip_) + "\n",
         FileBytes(other), 2},
        {"not listed", "lame 10 " + HexDigest(zip_) + "\n", same, 0},
    };
    for (const Case& c : cases) {
        WriteList(c.list);
        // The counts are per case; without this the expected 2 would grow from round to round.
        primaryHits_ = secondaryHits_ = 0;
        primary_ = Server(c.served, &primaryHits_);
        secondary_ = Server(c.served, &secondaryHits_);
        PointHosts();
        TestTaskContext task;
        std::string path;
        ComponentRequest request{"qcpenc", &path};
        EXPECT_EQ(DownloadComponent(&task, &request), 2) << c.what;
        EXPECT_FALSE(nettest::FileExists(Installed())) << c.what;
        EXPECT_FALSE(nettest::FileExists(Installed() + "i.zip")) << c.what;
        EXPECT_EQ(primaryHits_ + secondaryHits_, c.requests) << c.what;
        // back() on an empty list is undefined, so the test must stop here if no message came.
        ASSERT_FALSE(task.messages.empty()) << c.what;
        EXPECT_EQ(task.messages.back(), "Error downloading component qcpenc");
    }
}

// An archive served without length and without end stops at the size the
// list names, on both servers, with nothing left in the components folder.
TEST_F(ComponentDownload, AnArchiveWithoutEndStopsAtItsListedSize)
{
    const std::string archivePath = "/components/mac/qcpenci.zip";
    auto flood = [&] {
        return std::make_unique<TestServer>(
            [=](TestPeer& peer, const TestRequest& request) {
                if (request.target != archivePath) {
                    peer.Write(kNotFound);
                    return;
                }
                const std::string block(65536, 'x');
                // Sends a head without Content-Length, then blocks until the client hangs up or
                // the server is stopped. A downloader that waited for the end would never return.
                if (peer.Write("HTTP/1.0 200 OK\r\n\r\n"))
                    while (!peer.Stopping() && peer.Write(block)) {
                    }
            },
            authority_->MakeServerContext("IP:127.0.0.1"));
    };
    primary_ = flood();
    secondary_ = flood();
    PointHosts();
    const std::string components = Installed().substr(0, Installed().rfind('/'));
    // Taken before the download, so the later comparison finds any leftover whatever its name.
    const std::vector<std::string> before = nettest::FolderEntries(components);
    nettest::FolderSizeWatch watch(components);
    TestTaskContext task;
    std::string path;
    ComponentRequest request{"qcpenc", &path};
    EXPECT_EQ(DownloadComponent(&task, &request), 2);
    // The slack of 1 MiB is sixteen of the flood's blocks, room for data on its way when the limit
    // is hit.
    EXPECT_LE(watch.Stop(), FileBytes(zip_).size() + (1u << 20));
    EXPECT_EQ(nettest::FolderEntries(components), before);
    ASSERT_FALSE(task.messages.empty());
    // The first message names the limit, the listed size and not a fixed maximum.
    EXPECT_NE(task.messages[0].find("larger than " + std::to_string(FileBytes(zip_).size()) + " bytes"),
              std::string::npos)
        << task.messages[0];
}

// The first server's handler sets the cancel while it answers. The result must be 1 and not 2, and
// the second server must stay unasked, as a cancel is no reason to fall back.
TEST_F(ComponentDownload, ACancelledDownloadReturnsOneWithoutRetrying)
{
    TestTaskContext task;
    primary_ = Server(FileBytes(zip_), &primaryHits_, &task);
    secondary_ = Server(FileBytes(zip_), &secondaryHits_);
    PointHosts();
    std::string path;
    ComponentRequest request{"qcpenc", &path};
    EXPECT_EQ(DownloadComponent(&task, &request), 1);
    EXPECT_EQ(secondaryHits_, 0);
    // A single message: with a second attempt there would be more.
    ASSERT_EQ(task.messages.size(), 1u);
    EXPECT_EQ(task.messages[0], "Error downloading component qcpenc");
    EXPECT_FALSE(nettest::FileExists(Installed()));
}

// The version file is fetched under the download lock: a cancel of the
// download's task ends that wait too, not only the archive's.
TEST_F(ComponentDownload, ACancelEndsTheVersionFetchWithinASecond)
{
    TestTaskContext task;
    // The empty version answer with stall set leaves the connection open without a byte, so the
    // fetch can end early through the cancel.
    primary_ = Server(FileBytes(zip_), &primaryHits_, nullptr, "", true); // never answers
    secondary_ = Server(FileBytes(zip_), &secondaryHits_);
    PointHosts();
    std::atomic<bool> done{false};
    bool sawRequest = false;
    std::chrono::steady_clock::time_point cancelledAt;
    std::thread canceller([&] {
        // If the version file is never asked for, the thread gives up after 20 seconds instead of
        // polling on.
        const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        auto asked = [&] {
            for (const TestRequest& r : primary_->Requests())
                if (r.target == "/versions/components/qcpenc_mac.txt")
                    return true;
            return false;
        };
        // The assignment inside the condition keeps the reason for leaving the loop: sawRequest is
        // true when the version request was seen.
        while (!done && !(sawRequest = asked()) && std::chrono::steady_clock::now() < guard)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Read before the flag is set, so the time measured below covers the whole reaction to the
        // cancel.
        cancelledAt = std::chrono::steady_clock::now();
        task.cancel = true;
    });
    std::string path;
    ComponentRequest request{"qcpenc", &path};
    const int result = DownloadComponent(&task, &request);
    const auto returnedAt = std::chrono::steady_clock::now();
    // Ends the polling if the download came back without asking for the version file.
    done = true;
    // Must come before sawRequest and cancelledAt are read, as both are plain variables written by
    // the thread. It also precedes the first ASSERT, because leaving the test with an unjoined
    // thread would end the process.
    canceller.join();
    ASSERT_TRUE(sawRequest);
    EXPECT_EQ(result, 0); // the archive itself was installed
    EXPECT_TRUE(nettest::FileExists(Installed()));
    EXPECT_LT(returnedAt - cancelledAt, std::chrono::seconds(1));
    char version[260];
    ReadSharedSetting("ComponentVersions", "qcpenc", "", version);
    // The cancelled fetch stores no version, although the program is installed.
    EXPECT_STREQ(version, "");
}

TEST_F(ComponentDownload, SharedComponentsUnpackIntoTheirFolder)
{
    std::string model = MakeZip("speechmodel", "weights");
    WriteList("shared/en-us " + std::to_string(FileBytes(model).size()) + " " + HexDigest(model) + "\n");
    std::string archive = FileBytes(model);
    std::atomic<int> hits{0};
    // The handler refers to archive and hits, which are declared earlier and so outlive the
    // server.
    auto server = std::make_unique<TestServer>(
        [&](TestPeer& peer, const TestRequest& request) {
            ++hits;
            peer.Write(request.target == "/components/shared/en-us.zip" ? Ok(archive) : kNotFound);
        },
        authority_->MakeServerContext("IP:127.0.0.1"));
    WriteSettingString(kSettingsCurrentUser, "Servers", "WebSite", server->HostPort().c_str());
    TestTaskContext task;
    std::string path;
    ASSERT_TRUE(EnsureSharedComponent(&task, "en-us", path));
    EXPECT_EQ(FileBytes(std::string(path) + "/speechmodel"), "weights");
    EXPECT_FALSE(nettest::FileExists(std::string(path) + "/../temp.zip"));
    EXPECT_EQ(hits, 1);
    EXPECT_TRUE(EnsureSharedComponent(&task, "en-us", path)); // present: no request
    EXPECT_EQ(hits, 1);
}

// Run in a child process by the race test below.
TEST(ComponentDownloadRaceChild, DISABLED_Download)
{
    // Without the parent's variables there is nothing to download from, so a run of all disabled
    // tests by hand skips this one.
    const char* trust = getenv("KLANGOR_RACE_TRUST");
    if (!trust)
        GTEST_SKIP();
    // The trust file and the list path are settings of the process, not of the environment, so the
    // child has to set them again for itself.
    platform::SetTlsExtraTrustFile(trust);
    SetComponentListPath(getenv("KLANGOR_RACE_LIST"));
    TestTaskContext task;
    std::string path;
    ComponentRequest request{"qcpenc", &path};
    int result = DownloadComponent(&task, &request);
    // Hands the download's status to the parent as the exit code, without going through the test
    // program's own ending.
    _exit(result);
}

// One child downloads while the other waits for the lock, then finds the component present. Both
// therefore exit with 0, yet the archive is requested once.
TEST_F(ComponentDownload, TwoProcessesRacingForOneComponentDownloadItOnce)
{
    primary_ = Server(FileBytes(zip_), &primaryHits_);
    secondary_ = Server(FileBytes(zip_), &secondaryHits_);
    PointHosts();
    setenv("KLANGOR_RACE_TRUST", pem_.c_str(), 1);
    setenv("KLANGOR_RACE_LIST", listPath_.c_str(), 1);
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    // readlink adds no terminator, which is why one byte of the buffer was held back.
    self[n] = 0;
    char filter[] = "--gtest_filter=ComponentDownloadRaceChild.DISABLED_Download";
    char disabled[] = "--gtest_also_run_disabled_tests";
    char* argv[] = {self, filter, disabled, nullptr};
    pid_t children[2];
    {
        // Both children queue up behind us on the download lock, then race.
        ComponentDownloadLock lock;
        ASSERT_TRUE(lock.IsHeld());
        for (pid_t& child : children)
            ASSERT_EQ(posix_spawn(&child, self, nullptr, nullptr, argv, environ), 0);
        // Asking for 0 semaphores without a create flag finds the set that the lock above is using
        // and never makes a new one.
        int set = semget(kComponentDownloadLockKey, 0, 0);
        ASSERT_GE(set, 0);
        // GETNCNT counts the processes waiting for the semaphore to rise. The loop waits until
        // both children are queued, at most 3000 * 10 ms = 30 seconds; the end of the block then
        // releases the lock and starts the race.
        for (int i = 0; i < 3000 && semctl(set, 0, GETNCNT) < 2; ++i)
            usleep(10000);
        EXPECT_GE(semctl(set, 0, GETNCNT), 2);
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    // Later tests in this process, and programs they start, must not inherit these.
    unsetenv("KLANGOR_RACE_TRUST");
    unsetenv("KLANGOR_RACE_LIST");
    EXPECT_EQ(primaryHits_, 1);
    EXPECT_EQ(secondaryHits_, 0);
    EXPECT_TRUE(nettest::FileExists(Installed()));
}

} // namespace
