/*
 * Gives FTP client tests something to talk to: a scripted peer on its own thread or a Python
 * server in a child process. ScriptedFtpServer listens before it starts the thread, which accepts
 * one client, runs the script on a ScriptedFtpPeer and closes the peer's sockets. Commands reach
 * the test through a list guarded by the server's mutex. For a transfer the script calls
 * OpenPassive, sends the reply it returns, then calls AcceptData before using the data connection.
 * Waits for connections and incoming bytes have a time limit.
 */
#include "tests/net/ftp/ftp_server_helper.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ftptest {

namespace {

// Milliseconds, as poll takes them. Join can also last this long when no client ever connects.
constexpr int kWaitMs = 10000;

// Binds to port 0 so that the kernel picks a free port, then reads the choice back with
// getsockname. On failure it returns -1 and leaves *port alone.
int Listen(uint16_t* port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(fd, 4) != 0) {
        close(fd);
        return -1;
    }
    socklen_t length = sizeof(address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    *port = ntohs(address.sin_port);
    return fd;
}

bool WaitReadable(int fd, int ms)
{
    pollfd entry{fd, POLLIN, 0};
    // A timeout (0) and an error (-1) both count as not readable. A closed connection counts as
    // readable, and the recv that follows then returns 0.
    return poll(&entry, 1, ms) > 0;
}

int AcceptWithin(int listenFd, int ms)
{
    // poll ignores negative descriptors and would sit out the full time, so a failed listener is
    // turned away first.
    if (listenFd < 0 || !WaitReadable(listenFd, ms))
        return -1;
    return accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
}

// Setting the descriptor to -1 makes a second call harmless.
void CloseFd(int* fd)
{
    if (*fd >= 0)
        close(*fd);
    *fd = -1;
}

} // namespace

bool ScriptedFtpPeer::Send(const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed client
        // into an error instead of a SIGPIPE that would end the test process.
        ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string ScriptedFtpPeer::ReadCommand()
{
    for (;;) {
        // One recv may bring half a line or several. After "USER a\r\nPASS b\r\n" this returns
        // "USER a" and keeps the rest in pending for the next call.
        size_t end = pending.find('\n');
        if (end != std::string::npos) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            std::lock_guard<std::mutex> lock(*mutex);
            commands->push_back(line);
            return line;
        }
        if (!WaitReadable(fd, kWaitMs))
            return "";
        char buffer[512];
        ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0)
            return "";
        pending.append(buffer, static_cast<size_t>(n));
    }
}

std::string ScriptedFtpPeer::OpenPassive(const std::string& hostNumbers)
{
    CloseFd(&passiveFd);
    uint16_t port = 0;
    passiveFd = Listen(&port);
    // The port goes out as two bytes: 50000 becomes "195,80", since 195 * 256 + 80 = 50000. The
    // reply is only returned; the script has to send it.
    return "227 Entering Passive Mode (" + hostNumbers + "," + std::to_string(port >> 8) + "," +
           std::to_string(port & 0xFF) + ")\r\n";
}

bool ScriptedFtpPeer::AcceptData()
{
    CloseFd(&dataFd);
    dataFd = AcceptWithin(passiveFd, kWaitMs);
    // The listener serves one connection, so the next transfer needs a new OpenPassive.
    CloseFd(&passiveFd);
    return dataFd >= 0;
}

bool ScriptedFtpPeer::SendData(const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = send(dataFd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string ScriptedFtpPeer::ReadAllData()
{
    std::string all;
    while (WaitReadable(dataFd, kWaitMs)) {
        char buffer[4096];
        ssize_t n = recv(dataFd, buffer, sizeof(buffer), 0);
        if (n <= 0)
            break;
        all.append(buffer, static_cast<size_t>(n));
    }
    return all;
}

std::string ScriptedFtpPeer::ReadSomeData()
{
    if (!WaitReadable(dataFd, kWaitMs))
        return "";
    char buffer[4096];
    ssize_t n = recv(dataFd, buffer, sizeof(buffer), 0);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

void ScriptedFtpPeer::CloseData()
{
    CloseFd(&dataFd);
}

bool ScriptedFtpPeer::QuietFor(int ms)
{
    if (!pending.empty())
        return false;
    if (!WaitReadable(fd, ms))
        return true;
    char byte;
    // MSG_PEEK leaves the byte in the socket for a later ReadCommand.
    return recv(fd, &byte, 1, MSG_PEEK) <= 0;
}

ScriptedFtpServer::ScriptedFtpServer(Script script) : script_(std::move(script))
{
    listenFd_ = Listen(&port_);
    // Started in the body, not in the initialiser list, because mutex_ and commands_ are declared
    // after thread_ and must exist before the thread uses them.
    thread_ = std::thread([this] {
        ScriptedFtpPeer peer;
        peer.mutex = &mutex_;
        peer.commands = &commands_;
        peer.fd = AcceptWithin(listenFd_, kWaitMs);
        if (peer.fd < 0)
            return;
        script_(peer);
        CloseFd(&peer.dataFd);
        CloseFd(&peer.passiveFd);
        CloseFd(&peer.fd);
    });
}

ScriptedFtpServer::~ScriptedFtpServer()
{
    // The thread may still be polling listenFd_, so it has to end before the descriptor is closed.
    Join();
    CloseFd(&listenFd_);
}

void ScriptedFtpServer::Join()
{
    if (thread_.joinable())
        thread_.join();
}

std::vector<std::string> ScriptedFtpServer::Commands()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return commands_;
}

PyFtpServer::PyFtpServer(const std::string& root)
{
    // The server picks its own port and reports it on a pipe.
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return;
    const char* program = "import sys, os\n"
                          "from pyftpdlib.authorizers import DummyAuthorizer\n"
                          "from pyftpdlib.handlers import FTPHandler\n"
                          "from pyftpdlib.servers import FTPServer\n"
                          "import logging\n"
                          "logging.basicConfig(level=logging.CRITICAL)\n"
                          "a = DummyAuthorizer()\n"
                          "a.add_user('klangor', 'secret', sys.argv[1], perm='elradfmwMT')\n"
                          "h = FTPHandler\n"
                          "h.authorizer = a\n"
                          "h.passive_ports = range(42000, 42400)\n"
                          "h.masquerade_address = '127.0.0.1'\n"
                          "s = FTPServer(('127.0.0.1', 0), h)\n"
                          "out = os.fdopen(int(sys.argv[2]), 'w')\n"
                          "out.write(str(s.socket.getsockname()[1]) + '\\n')\n"
                          "out.close()\n"
                          "s.serve_forever()\n";
    pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        // Clears close-on-exec on the write end so that it survives execl; the script finds its
        // number in sys.argv[2].
        fcntl(pipeFds[1], F_SETFD, 0);
        std::string fdText = std::to_string(pipeFds[1]);
        execl("/usr/bin/python3", "python3", "-c", program, root.c_str(), fdText.c_str(),
              static_cast<char*>(nullptr));
        // Reached only when execl fails; _exit skips the exit handlers copied from the test
        // process.
        _exit(127);
    }
    // With the parent's copy closed, a child that dies early ends the wait at once, and port_
    // stays 0.
    close(pipeFds[1]);
    pid_ = child;
    char buffer[32] = {};
    if (child > 0 && WaitReadable(pipeFds[0], kWaitMs)) {
        ssize_t n = read(pipeFds[0], buffer, sizeof(buffer) - 1);
        if (n > 0)
            port_ = static_cast<uint16_t>(std::atoi(buffer));
    }
    close(pipeFds[0]);
}

PyFtpServer::~PyFtpServer()
{
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        // Reaps the child, so no zombie is left behind.
        waitpid(pid_, &status, 0);
    }
}

} // namespace ftptest
