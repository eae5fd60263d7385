#include "core/threads/single_instance.h"

#include "core/threads/main_thread_handoff.h"
#include "platform/runloop/run_loop.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr char kClientModeVariable[] = "KLANGOR_TEST_SINGLE_INSTANCE_CLIENT";

// Re-executed as a second instance: hand this process's arguments to the
// running one and exit (0 handed, 3 no instance found). Runs before main so
// the test framework never sees the arguments.
const bool gClientMode = [] {
    if (!std::getenv(kClientModeVariable))
        return false;
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    for (size_t start = 0; start < all.size();) {
        size_t end = all.find('\0', start);
        args.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    std::vector<const char*> argv;
    for (auto& a : args)
        argv.push_back(a.c_str());
    _exit(HandToRunningInstance(static_cast<int>(argv.size()), argv.data()) ? 0 : 3);
    return true;
}();

using Listener = LPipeListenerWithThreads<LMainWindowPipeListenerThread>;

class Collector : public LSingleInstanceReceiver
{
public:
    void OnSingleInstanceMessage(const SingleInstanceMessage& message) override
    {
        auto copy = std::make_unique<SingleInstanceMessage>();
        std::memcpy(copy.get(), &message, sizeof message);
        received.push_back(std::move(copy));
    }
    std::vector<std::unique_ptr<SingleInstanceMessage>> received;
};

// Drains the loop until everything posted so far has run.
void Settle()
{
    RunLoopWaitUntil([] { return platform::RunLoop::PendingPosts() == 0; }, 10000);
    DispatchPendingEvents();
}

class SingleInstanceSocket : public testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/klangor-single-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        const char* old = std::getenv("XDG_CACHE_HOME");
        hadCache_ = old != nullptr;
        if (old)
            oldCache_ = old;
        setenv("XDG_CACHE_HOME", root_.c_str(), 1);
        ASSERT_TRUE(GetSingleInstanceSocketPath(path_));
        SetSingleInstanceReceiver(&collector_);
    }
    void TearDown() override
    {
        listener_.reset();
        Settle();
        SetSingleInstanceReceiver(nullptr);
        if (hadCache_)
            setenv("XDG_CACHE_HOME", oldCache_.c_str(), 1);
        else
            unsetenv("XDG_CACHE_HOME");
        std::filesystem::remove_all(root_);
    }

    // Starts the listener and waits until its socket accepts connections.
    void StartListener()
    {
        listener_ = std::make_unique<Listener>();
        listener_->SetPath(path_);
        listener_->Start(kThreadPriorityNormal);
        // bind happens on the listener thread; a connect succeeds once it listens.
        for (int attempt = 0; attempt < 1000; ++attempt) {
            int fd = ConnectToSingleInstance(path_);
            if (fd >= 0) {
                close(fd); // an empty connection: dropped without effect
                return;
            }
            LNullTaskContext().Sleep(5);
        }
        FAIL() << "listener did not come up";
    }

    bool WaitForMessages(size_t count)
    {
        RunLoopWaitUntil([&] { return collector_.received.size() >= count; }, 20000);
        return collector_.received.size() >= count;
    }

    // Spawns the test binary as a second instance with extra arguments.
    pid_t SpawnClient(const std::vector<std::string>& extra)
    {
        std::string exe = std::filesystem::read_symlink("/proc/self/exe");
        std::vector<std::string> args = {exe};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env = {std::string(kClientModeVariable) + "=1", "XDG_CACHE_HOME=" + root_,
                                        "HOME=" + root_};
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        pid_t pid = -1;
        EXPECT_EQ(posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
        return pid;
    }

    // The child needs nothing of this thread's loop to finish.
    static int WaitForChild(pid_t pid)
    {
        int status = -1;
        if (waitpid(pid, &status, 0) != pid)
            return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string root_;
    std::string oldCache_;
    bool hadCache_ = false;
    char path_[260] = {};
    Collector collector_;
    std::unique_ptr<Listener> listener_;
};

} // namespace

TEST(SingleInstanceMessageLayout, RecordIs128EntriesOf260BytesAfterTheCount)
{
    EXPECT_EQ(sizeof(SingleInstanceMessage), 33284u);
    EXPECT_EQ(offsetof(SingleInstanceMessage, args), 4u);
    EXPECT_EQ(offsetof(SingleInstanceMessage, args[1]), 264u);
}

TEST_F(SingleInstanceSocket, SocketIsPrivateToTheUser)
{
    StartListener();
    struct stat info
    {
    };
    ASSERT_EQ(stat(path_, &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(stat((root_ + "/klangor").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(std::string(path_), root_ + "/klangor/.spipe.Klangor");
}

TEST_F(SingleInstanceSocket, SecondProcessHands128Of200Arguments)
{
    StartListener();
    std::vector<std::string> extra;
    for (int i = 1; i < 200; ++i)
        extra.push_back("arg" + std::to_string(i));
    pid_t child = SpawnClient(extra);
    ASSERT_GT(child, 0);
    ASSERT_TRUE(WaitForMessages(1));
    EXPECT_EQ(WaitForChild(child), 0);

    const SingleInstanceMessage& m = *collector_.received[0];
    EXPECT_EQ(m.count, 128);
    EXPECT_EQ(std::string(m.args[0]), std::filesystem::read_symlink("/proc/self/exe").string());
    EXPECT_EQ(std::string(m.args[1]), "arg1");
    EXPECT_EQ(std::string(m.args[127]), "arg127");
}

// A path longer than its slot would arrive cut and name another file: it is
// left out, and the arguments after it move up.
TEST_F(SingleInstanceSocket, ArgumentTooLongForItsSlotIsLeftOutNotCut)
{
    StartListener();
    const std::string fits(259, 'F');
    pid_t child = SpawnClient({"a.wav", std::string(260, 'L'), fits, "b.wav"});
    ASSERT_GT(child, 0);
    ASSERT_TRUE(WaitForMessages(1));
    EXPECT_EQ(WaitForChild(child), 0);

    const SingleInstanceMessage& m = *collector_.received[0];
    ASSERT_EQ(m.count, 4);
    EXPECT_EQ(std::string(m.args[1]), "a.wav");
    EXPECT_EQ(std::string(m.args[2]), fits);
    EXPECT_EQ(std::string(m.args[3]), "b.wav");
}

TEST_F(SingleInstanceSocket, SecondProcessWithoutArgumentsSendsItsPathOnly)
{
    StartListener();
    pid_t child = SpawnClient({});
    ASSERT_TRUE(WaitForMessages(1));
    EXPECT_EQ(WaitForChild(child), 0);
    EXPECT_EQ(collector_.received[0]->count, 1);
}

TEST_F(SingleInstanceSocket, NoInstanceRunningMeansNothingIsHandedOver)
{
    pid_t child = SpawnClient({"x"});
    EXPECT_EQ(WaitForChild(child), 3);
    EXPECT_TRUE(collector_.received.empty());
}

TEST_F(SingleInstanceSocket, StaleSocketFileIsReplaced)
{
    // A crashed instance leaves its bound socket file behind.
    int stale = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path_);
    ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(stale);
    const char* argv[] = {"klangor", "song.wav"};
    EXPECT_FALSE(HandToRunningInstance(2, argv)); // connect refused: become the first instance
    StartListener();
    pid_t child = SpawnClient({"song.wav"});
    ASSERT_TRUE(WaitForMessages(1));
    EXPECT_EQ(WaitForChild(child), 0);
    EXPECT_EQ(std::string(collector_.received[0]->args[1]), "song.wav");
    listener_.reset();
    EXPECT_NE(access(path_, F_OK), 0) << "the listener removes its socket when it ends";
}

TEST_F(SingleInstanceSocket, PartialSendsArriveWhole)
{
    StartListener();
    int fd = ConnectToSingleInstance(path_);
    ASSERT_GE(fd, 0);
    int small = 2048;
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    std::vector<std::string> args(40, std::string(250, 'p'));
    std::vector<const char*> argv;
    for (auto& a : args)
        argv.push_back(a.c_str());
    LSingleInstanceClientThread client(&fd, static_cast<int>(argv.size()), argv.data());
    client.Start(kThreadPriorityNormal);
    ASSERT_TRUE(WaitForMessages(1));
    ASSERT_EQ(LNullTaskContext().Wait(client.FinishedSignal(), 10000), kWaitReady);
    EXPECT_TRUE(client.Sent());
    close(fd);
    EXPECT_EQ(collector_.received[0]->count, 40);
    EXPECT_EQ(std::string(collector_.received[0]->args[39]), args[39]);
}

TEST_F(SingleInstanceSocket, HostileRecordIsBoundedAndShortRecordDropped)
{
    StartListener();
    {
        int fd = ConnectToSingleInstance(path_);
        ASSERT_GE(fd, 0);
        char part[100] = {};
        ASSERT_EQ(send(fd, part, sizeof part, 0), 100);
        close(fd); // closed early: dropped
    }
    auto raw = std::make_unique<SingleInstanceMessage>();
    std::memset(raw.get(), 'Z', sizeof *raw); // no terminators anywhere
    raw->count = 100000;
    int fd = ConnectToSingleInstance(path_);
    ASSERT_GE(fd, 0);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    ASSERT_EQ(send(fd, raw.get(), sizeof *raw, MSG_NOSIGNAL), static_cast<ssize_t>(sizeof *raw));
    ASSERT_TRUE(WaitForMessages(1));
    close(fd);
    Settle();
    ASSERT_EQ(collector_.received.size(), 1u);
    EXPECT_EQ(collector_.received[0]->count, 128);
    EXPECT_EQ(std::strlen(collector_.received[0]->args[127]), 259u);
}

TEST_F(SingleInstanceSocket, StoppingListenerEndsWaitingConnectionWithoutDelivery)
{
    StartListener();
    int fd = ConnectToSingleInstance(path_);
    ASSERT_GE(fd, 0);
    char part[10] = {};
    ASSERT_EQ(send(fd, part, sizeof part, 0), 10);
    // The accept happens on the listener thread; nothing signals it here.
    for (int i = 0; i < 2000 && !listener_->HasConnections(); ++i)
        LNullTaskContext().Sleep(5);
    ASSERT_TRUE(listener_->HasConnections());
    listener_.reset(); // must not hang on the connection thread
    // A connection thread that saw the stop itself may still be closing its end.
    pollfd entry{fd, POLLIN, 0};
    ASSERT_EQ(poll(&entry, 1, 10000), 1);
    char byte;
    ssize_t n = recv(fd, &byte, 1, 0);
    // Closed with our bytes unread shows as a reset rather than an end.
    EXPECT_TRUE(n == 0 || (n < 0 && errno == ECONNRESET)) << "the connection was closed";
    close(fd);
    Settle();
    EXPECT_TRUE(collector_.received.empty());
}

namespace {

// In a forked child: become "nobody" and try to hand over a record. Exit codes:
// 10 connect refused, 11 connected and closed by the peer, 12 could not setuid,
// 13 other failure.
int NobodyClient(const char* path)
{
    if (setgid(65534) != 0 || setuid(65534) != 0)
        return 12;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path, sizeof address.sun_path - 1);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return 10;
    static SingleInstanceMessage message;
    message.count = 2;
    std::strcpy(message.args[1], "intruder");
    send(fd, &message, sizeof message, MSG_NOSIGNAL);
    char byte;
    ssize_t n = recv(fd, &byte, 1, 0);
    return n <= 0 ? 11 : 13;
}

int RunAsNobody(const char* path)
{
    pid_t child = fork();
    if (child == 0)
        _exit(NobodyClient(path));
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST_F(SingleInstanceSocket, ProcessOfAnotherUserIsRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "switching to another user needs root";
    StartListener();
    // The private folder keeps the other user from the socket file.
    EXPECT_EQ(RunAsNobody(path_), 10);
    // With the folder and socket opened up, the peer check still refuses.
    chmod((root_ + "/klangor").c_str(), 0777);
    chmod(root_.c_str(), 0777);
    chmod(path_, 0777);
    EXPECT_EQ(RunAsNobody(path_), 11);
    Settle();
    EXPECT_TRUE(collector_.received.empty());
    // The listener is still there for the user (whose own start refuses an
    // open caches folder, so it is closed again first).
    chmod((root_ + "/klangor").c_str(), 0700);
    pid_t child = SpawnClient({"mine"});
    ASSERT_TRUE(WaitForMessages(1));
    EXPECT_EQ(WaitForChild(child), 0);
    ASSERT_EQ(collector_.received.size(), 1u);
    EXPECT_EQ(std::string(collector_.received[0]->args[1]), "mine");
}

TEST(SingleInstanceClient, ListenerOfAnotherUserIsNotHandedAnything)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "switching to another user needs root";
    // A folder the other user can write, as a hostile caches folder would be.
    char pattern[] = "/tmp/klangor-other-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string folder = pattern;
    ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
    std::string path = folder + "/.spipe.Klangor";
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Exit codes: 0 nothing arrived, 1 a record arrived, 2 set-up failed.
        close(ready[0]);
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(2);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        int listening = socket(AF_UNIX, SOCK_STREAM, 0);
        if (bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            chmod(path.c_str(), 0777) != 0 || listen(listening, 4) != 0)
            _exit(2);
        (void)!write(ready[1], "r", 1);
        pollfd entry{listening, POLLIN, 0};
        if (poll(&entry, 1, 3000) != 1)
            _exit(0);
        int connection = accept(listening, nullptr, nullptr);
        char byte;
        entry = {connection, POLLIN, 0};
        bool got = poll(&entry, 1, 3000) == 1 && recv(connection, &byte, 1, 0) == 1;
        _exit(got ? 1 : 0);
    }
    close(ready[1]);
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    int fd = ConnectToSingleInstance(path.c_str());
    EXPECT_EQ(fd, -1) << "connected to another user's listener";
    if (fd >= 0) {
        LSingleInstanceClientThread client(&fd, 2, std::vector<const char*>{"klangor", "secret.wav"}.data());
        client.Start(kThreadPriorityNormal);
        LNullTaskContext().Wait(client.FinishedSignal(), 5000);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the other user's process received a record";
    if (fd >= 0)
        close(fd);
    std::filesystem::remove_all(folder);
}
