#pragma once

// Mail peers for the SMTP tests: a scripted line server on 127.0.0.1 whose
// script answers each connection, a real SMTP server (aiosmtpd with STARTTLS
// and AUTH LOGIN over a certificate of a test authority) run as a child
// process, and a task context that records its pauses and status lines.

#include "core/net/net_test_helper.h"

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mailtest {

// One accepted connection as the script sees it.
class ScriptedPeer
{
public:
    // The next line without its CR LF; false when the client closed.
    bool ReadLine(std::string* line);
    // Reads lines up to and with the one that is only "."; the lines come back joined by CR LF.
    bool ReadData(std::string* data);
    void Write(const std::string& bytes);

    int fd = -1;
    std::vector<std::string> commands; // every line read, in order

private:
    std::string pending_;
};

class ScriptedSmtpServer
{
public:
    using Script = std::function<void(ScriptedPeer& peer, int connection)>;
    explicit ScriptedSmtpServer(Script script);
    ~ScriptedSmtpServer();
    uint16_t port() const { return port_; }
    std::string HostPort() const { return "127.0.0.1:" + std::to_string(port_); }
    int connections() const { return connections_.load(); }
    // The lines each connection sent, in the order the connections were
    // accepted; waits (up to 10 s) until every connection has ended.
    std::vector<std::vector<std::string>> Commands();

private:
    void Serve(int fd, int index);
    Script script_;
    int listenFd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    std::atomic<int> finished_{0};
    std::thread acceptThread_;
    std::mutex mutex_;
    std::vector<std::thread> workers_;
    std::vector<std::vector<std::string>> commands_;
};

// A task context whose pauses are recorded instead of waited out.
class MailTaskContext : public nettest::TestTaskContext
{
public:
    int Sleep(uint32_t ms) override;
    void SetStatusText(const char* text, int line) override;
    std::vector<uint32_t> sleeps;
    std::vector<std::string> lines; // "<line>:<text>"
};

// aiosmtpd on 127.0.0.1 with STARTTLS (certificate for 127.0.0.1 from its
// own authority) and AUTH LOGIN allowed only after TLS, accepting one user.
// Each message is stored whole as the server received it in folder/N.eml.
class AiosmtpdServer
{
public:
    AiosmtpdServer(const std::string& user, const std::string& password);
    ~AiosmtpdServer();
    bool Started() const { return port_ != 0; }
    std::string HostPort() const { return "127.0.0.1:" + std::to_string(port_); }
    // The stored messages in arrival order (waits up to 10 s for count of them).
    std::vector<std::string> Messages(size_t count);
    const std::string& error() const { return error_; }

private:
    nettest::TempFolder folder_;
    nettest::TempFolder mail_;
    std::string mailFolder_;
    pid_t pid_ = -1;
    int stdinFd_ = -1;
    uint16_t port_ = 0;
    std::string error_;
};

// The source folder's file (tests/net/mail/<name>, tests/golden/<name>).
std::string SourceFile(const std::string& relative);

} // namespace mailtest
