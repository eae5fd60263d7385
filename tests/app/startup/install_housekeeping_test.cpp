/*
 * Runs the housekeeping thread of a new or updated install against a private profile and checks
 * what it leaves in settings, shared folders, file modes and web requests. The fixture builds the
 * surroundings: a small resources folder, an xdg-mime script that logs its arguments, and a
 * certificate authority the TLS client is told to trust. A test first calls Serve, which starts
 * the loopback server and points the WebSite setting at it, then prepares old settings or files,
 * and then runs the thread to its finished signal. Only after that signal are the results read
 * back. Request targets collect in one list, so a test can also prove that no request was made.
 */
#include "app/startup/install_housekeeping.h"

#include "app/mainwindow/dispatch/command_table.h"
#include "app/shell/shell_sandbox_helper.h"
#include "core/files/folders.h"
#include "core/net/net_test_helper.h"
#include "core/settings/settings_store.h"
#include "core/settings/xml_settings.h"
#include "core/text/paths.h"
#include "core/threads/signal_object.h"
#include "editor/commands/effects/effect_chain_presets.h"
#include "effects/processors/sound_process_multi.h"
#include "platform/net/tls_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using nettest::TestAuthority;
using nettest::TestPeer;
using nettest::TestRequest;
using nettest::TestServer;

std::string Setting(const char* section, const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "<none>", value);
    return value;
}

// A file that can't be opened gives an empty string, so comparing the result with expected text
// also fails when the file is missing.
std::string Slurp(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A private home, data and config; a shipped resources folder; a recording
// xdg-mime first on PATH; a loopback HTTPS web site for the referrer data.
class InstallHousekeeping : public ShellSandbox
{
protected:
    // The base SetUp must come first, because every path below is built from its folder_.
    void SetUp() override
    {
        ShellSandbox::SetUp();
        setenv("XDG_DATA_HOME", (folder_ + "/data").c_str(), 1);
        resources_ = folder_ + "/resources";
        mkdir(resources_.c_str(), 0700);
        // The CRLF and the second line are there on purpose: the test of a first run expects
        // exactly "partner42", so the value has to stop before the carriage return.
        std::ofstream(resources_ + "/ref.txt") << "partner42\r\nsecond line\n";
        mkdir((resources_ + "/install").c_str(), 0700);
        std::ofstream(resources_ + "/install/readme.txt") << "shipped";
        std::string bin = folder_ + "/bin";
        mkdir(bin.c_str(), 0700);
        mimeLog_ = folder_ + "/xdg-mime.log";
        // Each call of the script appends one line with all its arguments, so the log holds the
        // calls in order and a test can match a whole call up to its newline.
        std::ofstream(bin + "/xdg-mime") << "#!/bin/sh\necho \"$*\" >> '" << mimeLog_ << "'\n";
        chmod((bin + "/xdg-mime").c_str(), 0700);
        oldPath_ = getenv("PATH");
        // The folder goes in front of the old PATH, so the script is found before an installed
        // xdg-mime, while the shell tools the tests use are still found behind it.
        setenv("PATH", (bin + ":" + oldPath_).c_str(), 1);
        authority_ = std::make_unique<TestAuthority>("Housekeeping CA");
        platform::SetTlsExtraTrustFile(authority_->WritePem(folder_, "ca.pem").c_str());
    }
    // The server goes first because its handler holds this and writes to targets_. The trust file
    // and PATH are process-wide and would otherwise carry over into later tests.
    void TearDown() override
    {
        server_.reset();
        platform::SetTlsExtraTrustFile(nullptr);
        setenv("PATH", oldPath_.c_str(), 1);
        ShellSandbox::TearDown();
    }
    // The handler keeps its own copy of answer, since it outlives this call. A second call
    // replaces the server and rewrites the WebSite setting with the new port, but leaves targets_
    // as it was.
    void Serve(const std::string& answer, TestServer::Mode mode = TestServer::kNormal)
    {
        server_ = std::make_unique<TestServer>(
            [this, answer](TestPeer& peer, const TestRequest& request) {
                targets_.push_back(request.target);
                peer.Write(answer);
            },
            authority_->MakeServerContext("IP:127.0.0.1"), mode);
        WriteSettingString(kSettingsCurrentUser, "Servers", "WebSite", server_->HostPort().c_str());
    }
    // Waiting for the finished signal before the thread object goes out of scope matters:
    // destroying it early stops a request that is still under way, as the last part of the
    // referrer test shows.
    void RunOnce()
    {
        KRInstallHousekeepingThread thread(resources_.c_str());
        thread.Start(4);
        thread.WaitSignal(thread.FinishedSignal());
    }

    std::string resources_, mimeLog_, oldPath_;
    std::unique_ptr<TestAuthority> authority_;
    std::unique_ptr<TestServer> server_;
    std::vector<std::string> targets_;
};

TEST_F(InstallHousekeeping, AFirstRunWritesTheSettings)
{
    // The value is form-encoded: %3D stands for "=" and "+" for a space, so "camp%3D7+spring" has
    // to be stored as "camp=7 spring".
    Serve("HTTP/1.0 200 OK\r\n\r\nrefdata=camp%3D7+spring&country=DE");
    // Starts at "1" so that the "0" expected below can only come from the housekeeping resetting
    // it.
    WriteSettingString(kSettingsCurrentUser, "Settings", "MetronomeEnabled", "1");
    // The two clock readings bracket the run, so the install date can be checked without knowing
    // the exact second.
    int64_t before = int64_t(time(nullptr));
    RunOnce();
    int64_t after = int64_t(time(nullptr));

    EXPECT_EQ(Setting("Software", "Ref"), "partner42");
    char shared[260];
    ReadSharedSetting("Software", "Ref", "", shared);
    EXPECT_STREQ(shared, "partner42");
    EXPECT_EQ(Setting("Settings", "CurrentVersion"), "24.62");
    EXPECT_EQ(Setting("Settings", "PreviousVersion"), "<none>");
    EXPECT_EQ(Setting("Settings", "OSCheckRequired"), "1");
    EXPECT_EQ(Setting("Settings", "MetronomeEnabled"), "0");
    EXPECT_EQ(Setting("Settings", "FileModAlert"), "1");
    EXPECT_EQ(Setting("Settings", "RunsSinceLastInstall"), "0");
    int64_t installed = ReadSettingInt("Settings", "InstallDate", 0);
    EXPECT_GE(installed, before);
    EXPECT_LE(installed, after);
    // With no earlier date stored, both dates are the same; the update test shows that an existing
    // first date is kept.
    EXPECT_EQ(ReadSettingInt("Settings", "InstallDateFirst", 0), installed);
    EXPECT_EQ(ReadSettingInt("UsageStats", "install", 0), 1);
    EXPECT_NE(Setting("Software", "IID"), "<none>");
    EXPECT_EQ(Setting("Software", "RefData"), "camp=7 spring");
    EXPECT_EQ(Setting("Software", "InstCountry"), "DE");

    ASSERT_EQ(targets_.size(), 1u);
    // rfind with position 0 only matches at the start, so this is a prefix test. The download
    // field is empty because this profile holds no archive.
    EXPECT_EQ(
        targets_[0].rfind("/cgi-bin/getrefdata.exe?software=Klangor&lang=EN&platform=Mac&download=&iid=", 0),
        0u);
    EXPECT_EQ(targets_[0].find("&age="), std::string::npos);

    std::string copied;
    GetSharedFolderPath("readme.txt", copied);
    EXPECT_EQ(Slurp(copied), "shipped");
    std::string mime = Slurp(mimeLog_);
    EXPECT_NE(mime.find("install --mode user --novendor "), std::string::npos) << mime;
    EXPECT_NE(mime.find("default klangor.desktop application/x-klangor-project\n"), std::string::npos)
        << mime;
}

// The answer's fields are read from its body only: a cookie in the head
// that looks like them is not the answer.
TEST_F(InstallHousekeeping, TheReferrerFieldsComeFromTheBodyNotTheHead)
{
    const std::string body = "refdata=from%20body&country=NL";
    // The length is taken from the body, 30 bytes here, so it stays right when the text is edited.
    Serve("HTTP/1.1 200 OK\r\nSet-Cookie: refdata=from-cookie&country=XX\r\nContent-Length: " +
          std::to_string(body.size()) + "\r\n\r\n" + body);
    RunOnce();
    ASSERT_EQ(targets_.size(), 1u);
    EXPECT_EQ(Setting("Software", "RefData"), "from body");
    EXPECT_EQ(Setting("Software", "InstCountry"), "NL");
}

TEST_F(InstallHousekeeping, AnUpdateKeepsThePreviousVersionAndClearsTheChecks)
{
    Serve("HTTP/1.0 200 OK\r\n\r\nrefdata=x");
    // A stored version that differs from the running 24.62 is what makes this run an update rather
    // than a first install.
    WriteSettingString(kSettingsCurrentUser, "Settings", "CurrentVersion", "24.50");
    WriteSettingInt("Settings", "InstallDateFirst", 1000);
    WriteSettingString(kSettingsCurrentUser, "Software", "RefData", "known");
    for (const char* name : {"VersionCheckAfterCrash", "LastCrashCheck", "OSCheck", "NewerVersion", "Thanks"})
        WriteSettingString(kSettingsCurrentUser, "Settings", name, "1");
    RunOnce();
    EXPECT_EQ(Setting("Settings", "PreviousVersion"), "24.50");
    EXPECT_EQ(Setting("Settings", "CurrentVersion"), "24.62");
    EXPECT_EQ(Setting("Settings", "OSCheckRequired"), "<none>");
    EXPECT_EQ(ReadSettingInt("Settings", "InstallDateFirst", 0), 1000);
    for (const char* name : {"VersionCheckAfterCrash", "LastCrashCheck", "OSCheck", "NewerVersion", "Thanks"})
        EXPECT_EQ(Setting("Settings", name), "<none>") << name;
    EXPECT_TRUE(targets_.empty()); // referrer data known: no request
    EXPECT_EQ(Setting("Software", "RefData"), "known");
}

TEST_F(InstallHousekeeping, PresetsMoveAndOldMaleBecomesOldMan)
{
    // The body carries a referrer field on purpose: the check below that RefData stays unset shows
    // that the status counts, not just the body.
    Serve("HTTP/1.0 404 Not Found\r\n\r\nrefdata=ignored");
    std::string oldFolder, en, presets;
    // No mkdir follows, so the writes below rely on these calls leaving the folders in place, with
    // "en" asked for before the folder inside it.
    GetSharedFolderPath("presets", oldFolder);
    GetSharedFolderPath("en", en);
    GetSharedFolderPath("en/presets", presets);
    // Robot exists in both folders to show that the moved file replaces the one already there. Old
    // Man is likewise overwritten by the renamed Old Male, and Mine, which has no counterpart,
    // must stay untouched.
    std::ofstream(std::string(oldFolder) + "/Robot.ecf") << "old robot";
    std::ofstream(std::string(presets) + "/Robot.ecf") << "new robot";
    std::ofstream(std::string(presets) + "/Old Male.ecf") << "male";
    std::ofstream(std::string(presets) + "/Old Man.ecf") << "stale";
    std::ofstream(std::string(presets) + "/Mine.ecf") << "mine";
    RunOnce();
    EXPECT_EQ(Slurp(std::string(presets) + "/Robot.ecf"), "old robot");
    EXPECT_EQ(Slurp(std::string(presets) + "/Old Man.ecf"), "male");
    EXPECT_FALSE(nettest::FileExists(std::string(presets) + "/Old Male.ecf"));
    EXPECT_EQ(Slurp(std::string(presets) + "/Mine.ecf"), "mine");
    EXPECT_FALSE(nettest::FileExists(oldFolder));
    EXPECT_EQ(Setting("Software", "RefData"), "<none>"); // not a 200 answer
    EXPECT_EQ(kPresetRenames[36].oldName, std::string("Old Male"));
    // Counts the pairs whose names differ. Exactly one may, so every other entry maps a name to
    // itself and a rename added by accident fails here.
    int differing = 0;
    for (const PresetRename& pair : kPresetRenames)
        differing += std::string(pair.oldName) != pair.newName;
    EXPECT_EQ(differing, 1);
}

// A fresh profile over the resources the build ships: the presets land in
// "en/presets" and the main window's scan files them into its six groups.
TEST_F(InstallHousekeeping, AFreshProfileGetsEveryShippedVoicePresetInItsGroup)
{
    Serve("HTTP/1.0 404 Not Found\r\n\r\n");
    const std::string shipped = GetResourcesFolder();
    ASSERT_TRUE(nettest::FileExists(shipped + "/install/presets/Robot.ecf")) << shipped;
    {
        // RunOnce can't be used here, as it passes the fixture's small resources folder instead of
        // the shipped one.
        KRInstallHousekeepingThread thread(shipped.c_str());
        thread.Start(4);
        thread.WaitSignal(thread.FinishedSignal());
    }
    const std::string folder = GetVoicePresetFolder();
    EXPECT_TRUE(nettest::FileExists(folder + "/Old Man.ecf"));
    EXPECT_FALSE(nettest::FileExists(folder + "/Old Male.ecf"));
    for (const char* fixed : {"Autotune Robot", "Autotune Pitch", "Professional Broadcast Male",
                              "Professional Broadcast Female"}) {
        KRSoundProcessMulti chain;
        EXPECT_EQ(ReadEffectChainPreset((folder + "/" + fixed + ".ecf").c_str(), &chain), ChainPresetFile::kRead)
            << fixed;
    }

    VoicePresetLists lists;
    ScanVoicePresets(folder.c_str(), &lists);
    const struct
    {
        int group;
        size_t rows;
    } kRows[] = {{kPresetFantasy, 12}, {kPresetLocations, 6}, {kPresetPeople, 7},
                 {kPresetSciFi, 8},    {kPresetSpeaker, 6},   {kPresetStrangeSilly, 8}};
    for (const auto& row : kRows) {
        EXPECT_EQ(lists.groups[row.group].size(), row.rows) << VoicePresetGroupName(row.group);
        for (const KREffectsToPresetKeyMap& node : lists.groups[row.group]) {
            KRSoundProcessMulti chain;
            EXPECT_EQ(ReadEffectChainPreset(node.path.c_str(), &chain), ChainPresetFile::kRead) << node.path;
        }
    }
    // The group sizes add up to 12 + 6 + 7 + 8 + 6 + 8 = 47, so each listed preset has used up
    // exactly one id.
    EXPECT_EQ(lists.nextId, kFirstVoicePresetId + 47);
}

TEST_F(InstallHousekeeping, TheReferrerRequestNamesTheNewestArchiveAndStopsWithItsThread)
{
    // A downloaded archive newer than the executable is named with its age.
    char downloads[260];
    snprintf(downloads, sizeof downloads, "%s/Downloads", folder_.c_str());
    mkdir(downloads, 0700);
    std::ofstream(std::string(downloads) + "/klangorfreemaci.zip") << "zip";
    Serve("HTTP/1.0 200 OK\r\n\r\nrefdata=a&country=");
    RunOnce();
    ASSERT_EQ(targets_.size(), 1u);
    EXPECT_NE(targets_[0].find("download=klangorfreemaci.zip&iid="), std::string::npos) << targets_[0];
    EXPECT_NE(targets_[0].find("&age="), std::string::npos);
    EXPECT_EQ(Setting("Software", "InstCountry"), "<none>"); // empty country is not written

    // A server that never completes the handshake: destroying the thread stops the request.
    DeleteSetting("Software", "RefData");
    // RefData had to be deleted first, because known referrer data suppresses the request and no
    // connection would be made.
    Serve("", TestServer::kStallBeforeHandshake);
    {
        KRInstallHousekeepingThread thread(resources_.c_str());
        thread.Start(4);
        // Waits up to 10000 steps of 1 ms, at least ten seconds, for the connection. It also stops
        // when the thread finishes, so a run that makes no request fails at the next check without
        // the full wait.
        for (int i = 0; i < 10000 && server_->connections() == 0 && !thread.FinishedSignal().IsSet(); ++i)
            usleep(1000);
        // One connection proves that the request was under way when the closing brace destroys the
        // thread.
        EXPECT_EQ(server_->connections(), 1);
    }
    EXPECT_EQ(Setting("Software", "RefData"), "<none>");
}

// Every mode below Shared, as "path mode" lines.
void CollectModes(const std::string& path, std::vector<std::pair<std::string, unsigned>>* out)
{
    // lstat doesn't follow symbolic links, so a link is listed as itself and the walk can't leave
    // the tree through it.
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return;
    out->emplace_back(path, unsigned(st.st_mode & 07777));
    if (!S_ISDIR(st.st_mode))
        return;
    for (const std::string& name : nettest::FolderEntries(path))
        CollectModes(path + "/" + name, out);
}

// The shipped data, the presets folder and renamed presets belong to this
// user: never writable by others, whatever modes the shipped files had.
TEST_F(InstallHousekeeping, SharedDataIsNeverWritableByOthers)
{
    Serve("HTTP/1.0 404 Not Found\r\n\r\n");
    mkdir((resources_ + "/install/sounds").c_str(), 0777);
    // mkdir's mode is cut by the umask, for example 0777 to 0755 under 022, so chmod is needed to
    // get a folder that others can really write to.
    chmod((resources_ + "/install/sounds").c_str(), 0777);
    std::ofstream(resources_ + "/install/sounds/beat.wav") << "RIFF";
    chmod((resources_ + "/install/sounds/beat.wav").c_str(), 0666);
    // The opposite case: a shipped file without owner write permission, which must still end up
    // readable and writable by its owner.
    chmod((resources_ + "/install/readme.txt").c_str(), 0444);
    // Shared is removed at the end of each round, so the second mask is tested on newly made
    // files, not on those of the first.
    for (mode_t mask : {mode_t(022), mode_t(077)}) {
        // The umask belongs to the whole process, so it also governs the housekeeping thread. It
        // is put back before the first ASSERT, which could otherwise leave the test with the mask
        // still changed.
        mode_t before = umask(mask);
        std::string en, presets;
        GetSharedFolderPath("en", en);
        GetSharedFolderPath("en/presets", presets);
        std::ofstream(std::string(presets) + "/Old Male.ecf") << "male";
        chmod((std::string(presets) + "/Old Male.ecf").c_str(), 0666);
        RunOnce();
        umask(before);

        std::string shared;
        GetAppSupportSubfolder("Shared", shared);
        std::vector<std::pair<std::string, unsigned>> modes;
        CollectModes(shared, &modes);
        ASSERT_GE(modes.size(), 6u); // Shared, en, presets, Old Man, readme, sounds, beat
        for (const auto& [path, mode] : modes) {
            struct stat st;
            ASSERT_EQ(lstat(path.c_str(), &st), 0);
            // limit holds the bits a mode may have and own the bits it must have. A file left at
            // 0666 fails the first check, as 0666 & ~0644 is 022; one left at 0444 fails the
            // second, as 0444 & 0600 is only 0400.
            unsigned limit = S_ISDIR(st.st_mode) ? 0755u : 0644u;
            unsigned own = S_ISDIR(st.st_mode) ? 0700u : 0600u;
            EXPECT_EQ(mode & ~limit, 0u) << path << " 0" << std::oct << mode;
            EXPECT_EQ(mode & own, own) << path << " 0" << std::oct << mode;
        }
        // What the housekeeping sets itself follows the user's umask.
        for (const char* name : {"readme.txt", "sounds/beat.wav", "en/presets/Old Man.ecf", "en/presets"}) {
            struct stat st;
            ASSERT_EQ(stat((std::string(shared) + "/" + name).c_str(), &st), 0) << name;
            // Under umask 022 this gives 0755 for folders and 0644 for files; under 077 it gives
            // 0700 and 0600.
            unsigned expected = (S_ISDIR(st.st_mode) ? 0755u : 0644u) & ~unsigned(mask);
            EXPECT_EQ(st.st_mode & 07777, expected) << name << " under umask 0" << std::oct << mask;
        }
        EXPECT_TRUE(nettest::FileExists(std::string(presets) + "/Old Man.ecf"));
        EXPECT_EQ(Slurp(std::string(shared) + "/sounds/beat.wav"), "RIFF");
        EXPECT_EQ(system(("rm -rf '" + std::string(shared) + "'").c_str()), 0);
    }
}

} // namespace
