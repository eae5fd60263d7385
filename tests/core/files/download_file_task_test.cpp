/*
 * Runs downloads against a local test server and checks the result code, the stored file and the
 * playlist. The fixture points XDG_CACHE_HOME into a temporary folder before each test and
 * restores it afterwards, so the caches folder under test starts out empty. The results seen here
 * are 0 for success, 1 for a cancelled context and 2 for a failed download.
 */
#include "core/files/download_file_task.h"

#include "core/files/playlist_paths.h"
#include "core/net/net_test_helper.h"
#include "tests/core/files/temp_folder_helper.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using nettest::TestPeer;
using nettest::TestRequest;
using nettest::TestServer;
using nettest::TestTaskContext;

// The caches folder inside a temporary folder.
class DownloadFileTask : public testing::Test
{
protected:
    void SetUp() override
    {
        // The old value is copied into a string, because setenv may invalidate the pointer that
        // getenv returned.
        const char* old = std::getenv("XDG_CACHE_HOME");
        hadCache_ = old != nullptr;
        oldCache_ = old ? old : "";
        setenv("XDG_CACHE_HOME", (folder_ + "/cache").c_str(), 1);
    }
    void TearDown() override
    {
        // A variable that was unset is removed again rather than set to an empty string.
        if (hadCache_)
            setenv("XDG_CACHE_HOME", oldCache_.c_str(), 1);
        else
            unsetenv("XDG_CACHE_HOME");
    }
    TempFolder temp_;
    // Initialised from temp_, so it must stay declared after it.
    std::string folder_ = temp_.Path();

private:
    std::string oldCache_;
    bool hadCache_ = false;
};

TEST_F(DownloadFileTask, DownloadedEntryJoinsThePlaylist)
{
    TestServer server([](TestPeer& peer, const TestRequest& request) {
        if (request.target == "/song.mp3?x=1")
            peer.Write("HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nAUDIO");
        else
            peer.Write("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
    });
    std::string caches = folder_ + "/cache/klangor";
    PlaylistEntry* list = nullptr;
    TestTaskContext context;
    EXPECT_EQ(AppendDownloadedPlaylistEntry(&list, server.Url("/song.mp3?x=1").c_str(), &context), 0);
    ASSERT_NE(list, nullptr);
    std::string path = list->path;
    EXPECT_EQ(path.rfind(caches + "/0", 0), 0u) << path;
    // The extension comes from the URL without its query: "/song.mp3?x=1" gives ".mp3".
    EXPECT_EQ(path.substr(path.size() - 4), ".mp3");
    EXPECT_EQ(nettest::ReadWholeFile(path), "AUDIO");

    EXPECT_EQ(AppendDownloadedPlaylistEntry(&list, server.Url("/missing.mp3").c_str(), &context), 2);
    EXPECT_EQ(list->next, nullptr);
    EXPECT_EQ(nettest::FolderEntries(caches).size(), 1u); // the failed download left nothing
    FreePlaylist(&list);
}

TEST_F(DownloadFileTask, RunShowsTheUrlAndStoresTheResult)
{
    TestServer server([](TestPeer& peer, const TestRequest&) {
        peer.Write("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok");
    });
    DownloadFileRequest request;
    std::string url = server.Url("/f.txt");
    request.url = url;
    request.path = folder_ + "/f.txt";
    LDownloadFileTask task(&request);
    TestTaskContext context;
    EXPECT_TRUE(task.Run(&context));
    EXPECT_EQ(task.result(), 0);
    EXPECT_EQ(nettest::ReadWholeFile(request.path), "ok");
    // The same context is used again, now reporting cancellation, so the second task ends with 1.
    context.cancel = true;
    LDownloadFileTask cancelled(&request);
    cancelled.Run(&context);
    EXPECT_EQ(cancelled.result(), 1);
}

} // namespace
