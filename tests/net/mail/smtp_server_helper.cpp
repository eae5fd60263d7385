#include "tests/net/mail/smtp_server_helper.h"

#include "platform/net/tls_client.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace mailtest {

std::string SourceFile(const std::string& relative)
{
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string path = n > 0 ? std::string(exe, size_t(n)) : std::string();
    path = path.substr(0, path.rfind('/')); // the build folder
    path = path.substr(0, path.rfind('/')); // the source folder
    return path + "/tests/" + relative;
}

bool ScriptedPeer::ReadLine(std::string* line)
{
    for (;;) {
        size_t lf = pending_.find('\n');
        if (lf != std::string::npos) {
            *line = pending_.substr(0, lf);
            if (!line->empty() && line->back() == '\r')
                line->pop_back();
            pending_.erase(0, lf + 1);
            commands.push_back(*line);
            return true;
        }
        char buffer[4096];
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 20000) <= 0)
            return false;
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0)
            return false;
        pending_.append(buffer, size_t(got));
    }
}

bool ScriptedPeer::ReadData(std::string* data)
{
    data->clear();
    std::string line;
    size_t before = commands.size();
    while (ReadLine(&line)) {
        if (line == ".") {
            // The message lines are kept apart from the commands.
            commands.resize(before);
            commands.push_back(".");
            return true;
        }
        *data += line + "\r\n";
    }
    return false;
}

void ScriptedPeer::Write(const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        done += size_t(n);
    }
}

ScriptedSmtpServer::ScriptedSmtpServer(Script script) : script_(std::move(script))
{
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listenFd_, 16);
    socklen_t length = sizeof address;
    getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    acceptThread_ = std::thread([this] {
        while (!stopping_) {
            pollfd p{listenFd_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0)
                continue;
            int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            int index = connections_++;
            std::lock_guard<std::mutex> lock(mutex_);
            commands_.emplace_back();
            workers_.emplace_back([this, fd, index] { Serve(fd, index); });
        }
    });
}

ScriptedSmtpServer::~ScriptedSmtpServer()
{
    stopping_ = true;
    acceptThread_.join();
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        workers.swap(workers_);
    }
    for (auto& worker : workers)
        worker.join();
    close(listenFd_);
}

void ScriptedSmtpServer::Serve(int fd, int index)
{
    ScriptedPeer peer;
    peer.fd = fd;
    script_(peer, index);
    // Read what the client still sends until it closes, so it never meets a reset.
    std::string line;
    while (peer.ReadLine(&line)) {
    }
    close(fd);
    std::lock_guard<std::mutex> lock(mutex_);
    commands_[size_t(index)] = peer.commands;
    ++finished_;
}

std::vector<std::vector<std::string>> ScriptedSmtpServer::Commands()
{
    for (int i = 0; i < 200 && finished_.load() < connections_.load(); ++i)
        usleep(50000);
    std::lock_guard<std::mutex> lock(mutex_);
    return commands_;
}

int MailTaskContext::Sleep(uint32_t ms)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        sleeps.push_back(ms);
    }
    return IsCancelled() ? 1 : 0;
}

void MailTaskContext::SetStatusText(const char* text, int line)
{
    std::lock_guard<std::mutex> lock(mutex);
    lines.push_back(std::to_string(line) + ":" + text);
}

namespace {

bool WritePemFiles(SSL_CTX* context, const std::string& certPath, const std::string& keyPath)
{
    X509* cert = SSL_CTX_get0_certificate(context);
    EVP_PKEY* key = SSL_CTX_get0_privatekey(context);
    if (!cert || !key)
        return false;
    FILE* c = std::fopen(certPath.c_str(), "w");
    FILE* k = std::fopen(keyPath.c_str(), "w");
    bool ok = c && k && PEM_write_X509(c, cert) == 1 &&
              PEM_write_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    if (c)
        std::fclose(c);
    if (k)
        std::fclose(k);
    return ok;
}

} // namespace

AiosmtpdServer::AiosmtpdServer(const std::string& user, const std::string& password)
{
    nettest::TestAuthority authority("Klangor mail test authority");
    std::string caPath = authority.WritePem(folder_.path(), "ca.pem");
    SSL_CTX* context = authority.MakeServerContext("DNS:localhost,IP:127.0.0.1");
    std::string certPath = folder_.File("server.pem"), keyPath = folder_.File("server.key");
    bool written = WritePemFiles(context, certPath, keyPath);
    SSL_CTX_free(context);
    if (!written) {
        error_ = "cannot write the server's certificate";
        return;
    }
    platform::SetTlsExtraTrustFile(caPath.c_str());
    mailFolder_ = mail_.path();

    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
        error_ = "pipe";
        return;
    }
    std::string script = SourceFile("net/mail/aiosmtpd_server.py");
    pid_ = fork();
    if (pid_ == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        execl("/usr/bin/python3", "python3", script.c_str(), certPath.c_str(), keyPath.c_str(),
              mailFolder_.c_str(), user.c_str(), password.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    stdinFd_ = in[1];
    // The script prints the port once it listens.
    std::string text;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, 200) <= 0)
            continue;
        char buffer[256];
        ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, size_t(n));
    }
    close(out[0]);
    port_ = uint16_t(std::atoi(text.c_str()));
    if (!port_)
        error_ = "aiosmtpd did not start (python3-aiosmtpd missing?): " + text;
}

AiosmtpdServer::~AiosmtpdServer()
{
    if (stdinFd_ >= 0)
        close(stdinFd_); // the script stops its server at the end of its input
    if (pid_ > 0) {
        int status = 0;
        for (int i = 0; i < 100 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
            usleep(50000);
        if (waitpid(pid_, &status, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
    }
    platform::SetTlsExtraTrustFile(nullptr);
}

std::vector<std::string> AiosmtpdServer::Messages(size_t count)
{
    std::vector<std::string> messages;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        std::vector<std::string> names;
        for (const std::string& name : nettest::FolderEntries(mailFolder_))
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".eml") == 0)
                names.push_back(name);
        if (names.size() >= count || std::chrono::steady_clock::now() >= deadline) {
            std::sort(names.begin(), names.end());
            for (const std::string& name : names)
                messages.push_back(nettest::ReadWholeFile(mailFolder_ + "/" + name));
            return messages;
        }
        usleep(50000);
    }
}

} // namespace mailtest
