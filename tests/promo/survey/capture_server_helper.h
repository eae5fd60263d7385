#pragma once

// A server on 127.0.0.1 that accepts connections and keeps what each sent
// until it closed (the feedback form's report).

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Accepts connections on 127.0.0.1 and keeps what each sent until it closed.
class CaptureServer
{
public:
    CaptureServer();
    ~CaptureServer();
    // Waits (up to 2 s) until at least `atLeast` connections have ended.
    std::vector<std::string> Requests(size_t atLeast = 1);
    int Accepted() const { return accepted_; }
    uint16_t port = 0;

private:
    void Serve();
    int fd_ = -1;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> accepted_{0}, done_{0};
    std::mutex mutex_;
    std::vector<std::string> requests_;
};
