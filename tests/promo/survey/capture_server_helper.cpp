#include "promo/survey/capture_server_helper.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

CaptureServer::CaptureServer()
{
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
    port = ntohs(a.sin_port);
    listen(fd_, 4);
    thread_ = std::thread([this] { Serve(); });
}

CaptureServer::~CaptureServer()
{
    stop_ = true;
    thread_.join();
    close(fd_);
}

std::vector<std::string> CaptureServer::Requests(size_t atLeast)
{
    for (int i = 0; i < 200 && (done_ < accepted_ || size_t(done_) < atLeast); ++i)
        usleep(10000);
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

void CaptureServer::Serve()
{
    while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0)
            continue;
        const int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0)
            continue;
        ++accepted_;
        std::string got;
        char buffer[4096];
        for (ssize_t r; (r = read(c, buffer, sizeof buffer)) > 0;)
            got.append(buffer, size_t(r));
        close(c);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(got);
        }
        ++done_;
    }
}
