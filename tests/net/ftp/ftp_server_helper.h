#pragma once

// Peers for the FTP client's tests on 127.0.0.1: a scripted line server that
// accepts one control connection and runs a test's script on its own thread
// (every command line it reads is recorded), with passive data listeners; and
// the real pyftpdlib server with passive ports, run as a child process over a
// folder of its own.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ftptest {

class ScriptedFtpPeer
{
public:
    bool Send(const std::string& bytes);
    // The next command line without its line end; "" when the client closed
    // or nothing came within 10 s.
    std::string ReadCommand();
    // Listens on a fresh port; answers the 227 reply naming it after the host
    // numbers given (which the client must not follow).
    std::string OpenPassive(const std::string& hostNumbers = "127,0,0,1");
    // Accepts the client's data connection (10 s); false when none came.
    bool AcceptData();
    bool SendData(const std::string& bytes);
    // Everything the client sends until it closes the data connection.
    std::string ReadAllData();
    // Waits for the first bytes on the data connection and reads what is there.
    std::string ReadSomeData();
    void CloseData();
    // True when the client closed the control connection or sent nothing for ms.
    bool QuietFor(int ms);

    int fd = -1;
    int passiveFd = -1;
    int dataFd = -1;
    std::mutex* mutex = nullptr;
    std::vector<std::string>* commands = nullptr;
    std::string pending;
};

class ScriptedFtpServer
{
public:
    using Script = std::function<void(ScriptedFtpPeer& peer)>;
    explicit ScriptedFtpServer(Script script);
    ~ScriptedFtpServer();

    uint16_t port() const { return port_; }
    // Waits for the script to end.
    void Join();
    std::vector<std::string> Commands();

private:
    Script script_;
    int listenFd_ = -1;
    uint16_t port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> commands_;
};

// pyftpdlib on 127.0.0.1 with passive ports, user "klangor" / "secret" with
// full rights over root. Started in the constructor, stopped in the destructor.
class PyFtpServer
{
public:
    explicit PyFtpServer(const std::string& root);
    ~PyFtpServer();
    bool Running() const { return port_ != 0; }
    std::string HostPort() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    int pid_ = -1;
    uint16_t port_ = 0;
};

} // namespace ftptest
