#include "core/threads/single_instance.h"

#include "core/files/app_folders.h"
#include "core/text/paths.h"
#include "platform/runloop/run_loop.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr char kSocketName[] = ".spipe.Klangor";
constexpr int kBacklog = 5;
constexpr uint32_t kSendWaitMs = 200;
constexpr uint32_t kClientFinishMs = 50000;

LSingleInstanceReceiver* gReceiver = nullptr; // main thread only

void MakeNonBlockingCloseOnExec(int fd)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
}

// The whole path or nothing: a cut path would name another file.
bool FillAddress(sockaddr_un* address, const char* path)
{
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    size_t length = std::strlen(path);
    if (length == 0 || length >= sizeof address->sun_path)
        return false;
    std::memcpy(address->sun_path, path, length);
    return true;
}

bool PeerIsSameUser(int fd)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == geteuid();
}

// A record from outside is only trusted as far as its layout.
void SanitiseMessage(SingleInstanceMessage* message)
{
    if (message->count < 0)
        message->count = 0;
    if (message->count > kSingleInstanceMaxArgs)
        message->count = kSingleInstanceMaxArgs;
    for (auto& arg : message->args)
        arg[kSingleInstanceArgBytes - 1] = '\0';
}

} // namespace

bool GetSingleInstanceSocketPath(char out[260])
{
    std::string folder;
    // A folder standing in for a refused one is this run's alone: no other
    // instance could find a socket there.
    if (!GetCachesFolder(folder)) {
        out[0] = '\0';
        return false;
    }
    // The socket address is a fixed field: a path that does not fit is refused whole.
    const std::string path = folder + "/" + kSocketName;
    sockaddr_un address;
    if (!FillAddress(&address, path.c_str())) {
        out[0] = '\0';
        return false;
    }
    std::memcpy(out, path.c_str(), path.size() + 1);
    return true;
}

void SetSingleInstanceReceiver(LSingleInstanceReceiver* receiver)
{
    gReceiver = receiver;
}

// Listener -------------------------------------------------------------------------

LPipeListener::~LPipeListener()
{
    StopAndWait();
}

void LPipeListener::SetPath(const char* path)
{
    std::strncpy(path_, path, sizeof path_ - 1);
    path_[sizeof path_ - 1] = '\0';
}

void LPipeListener::Run()
{
    sockaddr_un address;
    if (!FillAddress(&address, path_))
        return;
    // A socket file left by a crashed instance.
    unlink(path_);
    int listening = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listening < 0)
        return;
    if (bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(listening);
        return;
    }
    struct stat bound
    {
    };
    stat(path_, &bound);
    // Only the user may connect (the folder is private as well); the peer's
    // uid is checked on every connection besides.
    chmod(path_, 0600);
    if (listen(listening, kBacklog) == 0) {
        MakeNonBlockingCloseOnExec(listening);
        for (;;) {
            pollfd entries[2] = {{listening, POLLIN, 0}, {StopSignal().ReadFd(), POLLIN, 0}};
            int n = poll(entries, 2, -1);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            if (entries[1].revents == POLLIN)
                break;
            if (entries[0].revents != POLLIN)
                continue;
            int connection = accept4(listening, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (connection < 0) {
                // A peer that gave up, a signal, or another thread was quicker.
                if (errno == EINTR || errno == ECONNABORTED || errno == EAGAIN || errno == EWOULDBLOCK)
                    continue;
                break;
            }
            if (!PeerIsSameUser(connection)) {
                close(connection);
                continue;
            }
            OnConnection(&connection);
            if (connection >= 0)
                close(connection);
        }
    }
    close(listening);
    // Leave a socket that another instance has put there since alone.
    struct stat now
    {
    };
    if (stat(path_, &now) == 0 && now.st_ino == bound.st_ino && now.st_dev == bound.st_dev)
        unlink(path_);
}

// Connection threads -------------------------------------------------------------------

LPipeConnectionThread::~LPipeConnectionThread()
{
    StopAndWait();
    if (socket_ >= 0)
        close(socket_);
}

void LMainWindowPipeListenerThread::Run()
{
    auto message = std::make_shared<SingleInstanceMessage>();
    auto* buffer = reinterpret_cast<char*>(message.get());
    const size_t wanted = sizeof(SingleInstanceMessage);
    size_t received = 0;
    LSignalObject socket = LSignalObject::Borrow(socket_);
    while (received < wanted) {
        int waited = WaitSignal(socket);
        if (IsCancelled() || waited != kWaitReady)
            return;
        ssize_t n = recv(socket_, buffer + received, wanted - received, 0);
        if (IsCancelled())
            return;
        if (n == 0)
            return; // the sender closed early: nothing is delivered
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                continue;
            return;
        }
        received += static_cast<size_t>(n);
    }
    SanitiseMessage(message.get());
    platform::RunLoop::Post([message] {
        if (gReceiver)
            gReceiver->OnSingleInstanceMessage(*message);
    });
}

// Client ---------------------------------------------------------------------------------

LSingleInstanceClientThread::LSingleInstanceClientThread(const int* socketDescriptor, int argc,
                                                         const char* const* argv)
    : socket_(socketDescriptor)
{
    std::memset(&message_, 0, sizeof message_);
    // An argument too long for its slot is left out, never cut: a cut path
    // names another file.
    int count = 0;
    for (int i = 0; i < argc && count < kSingleInstanceMaxArgs; ++i) {
        const char* arg = argv[i] ? argv[i] : "";
        if (std::strlen(arg) >= static_cast<size_t>(kSingleInstanceArgBytes)) {
            std::fprintf(stderr,
                         "klangor: not handed to the running instance, longer than %d bytes: %s\n",
                         kSingleInstanceArgBytes - 1, arg);
            continue;
        }
        std::memcpy(message_.args[count++], arg, std::strlen(arg));
    }
    message_.count = count;
}

void LSingleInstanceClientThread::Run()
{
    const int fd = *socket_;
    if (fd < 0 || IsCancelled())
        return;
    const auto* bytes = reinterpret_cast<const char*>(&message_);
    const size_t total = sizeof message_;
    size_t sent = 0;
    // About 2,500 empty 200 ms waits before giving up.
    int budget = 5000;
    for (;;) {
        ssize_t n = send(fd, bytes + sent, total - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0)
            sent += static_cast<size_t>(n);
        if (sent == total) {
            sent_ = true;
            return;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return;
        pollfd entry{fd, POLLOUT, 0};
        int ready = poll(&entry, 1, static_cast<int>(kSendWaitMs));
        if (ready == 0) {
            if (budget < 3)
                return;
            budget -= 2;
        } else if (ready < 0 && errno != EINTR) {
            return;
        }
        if (IsCancelled())
            return;
    }
}

int ConnectToSingleInstance(const char* path)
{
    sockaddr_un address;
    if (!FillAddress(&address, path))
        return -1;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // Our arguments name our files: they go only to a process of this user.
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || !PeerIsSameUser(fd)) {
        close(fd);
        return -1;
    }
    MakeNonBlockingCloseOnExec(fd);
    return fd;
}

bool HandToRunningInstance(int argc, const char* const* argv)
{
    char path[260];
    if (!GetSingleInstanceSocketPath(path) || access(path, F_OK) != 0)
        return false;
    int fd = ConnectToSingleInstance(path);
    if (fd < 0)
        return false;
    {
        LSingleInstanceClientThread client(&fd, argc, argv);
        client.Start(kThreadPriorityNormal);
        if (client.StartedSignal().IsSet()) {
            LNullTaskContext waiter;
            waiter.Wait(client.FinishedSignal(), kClientFinishMs);
        }
    } // destroying the client stops it
    close(fd);
    return true;
}
