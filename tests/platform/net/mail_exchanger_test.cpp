// The MX question against a small DNS responder on 127.0.0.1, and the answer
// walk over well-formed and broken answers.

#include "platform/net/mail_exchanger.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string Name(const std::string& dotted)
{
    std::string out;
    size_t at = 0;
    while (at < dotted.size()) {
        size_t dot = dotted.find('.', at);
        if (dot == std::string::npos)
            dot = dotted.size();
        out += char(dot - at);
        out += dotted.substr(at, dot - at);
        at = dot + 1;
    }
    return out + '\0';
}

std::string U16(unsigned v)
{
    return std::string{char(v >> 8), char(v & 255)};
}

struct Record
{
    unsigned type;
    unsigned preference;
    std::string name;
};

// The answer to a query: its id and question, then the records, each owner
// name a pointer to the question's name.
std::string Answer(const std::string& query, const std::vector<Record>& records)
{
    size_t questionEnd = 12;
    while (questionEnd < query.size() && query[questionEnd])
        questionEnd += size_t(uint8_t(query[questionEnd])) + 1;
    questionEnd += 5;
    std::string out =
        query.substr(0, 2) + U16(0x8180) + U16(1) + U16(unsigned(records.size())) + U16(0) + U16(0);
    out += query.substr(12, questionEnd - 12);
    for (const Record& r : records) {
        std::string data = r.type == 15 ? U16(r.preference) + Name(r.name) : std::string("\x7f\0\0\1", 4);
        out += U16(0xC00C) + U16(r.type) + U16(1) + U16(0) + U16(60) + U16(unsigned(data.size())) + data;
    }
    return out;
}

class DnsResponder
{
public:
    explicit DnsResponder(std::vector<Record> records) : records_(std::move(records))
    {
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] {
            while (!stop_) {
                pollfd p{fd_, POLLIN, 0};
                if (poll(&p, 1, 50) <= 0)
                    continue;
                char buffer[512];
                sockaddr_in from{};
                socklen_t fromLength = sizeof from;
                ssize_t n =
                    recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
                if (n < 12)
                    continue;
                std::string query(buffer, size_t(n));
                questions.push_back(query);
                std::string answer = Answer(query, records_);
                sendto(fd_, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), fromLength);
            }
        });
        platform::SetMailExchangerNameServer(htonl(INADDR_LOOPBACK), port_);
    }
    ~DnsResponder()
    {
        platform::SetMailExchangerNameServer(0, 0);
        stop_ = true;
        thread_.join();
        close(fd_);
    }
    std::vector<std::string> questions;

private:
    std::vector<Record> records_;
    int fd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST(MailExchangerLookUp, FirstMxRecordOfTheAnswerWhateverItsPreference)
{
    DnsResponder responder({{1, 0, ""}, {15, 20, "second.mx.example.test"}, {15, 5, "best.mx.example.test"}});
    char host[260] = {};
    ASSERT_TRUE(platform::LookUpFirstMailExchanger("example.test", host));
    EXPECT_STREQ(host, "second.mx.example.test");
    ASSERT_FALSE(responder.questions.empty());
    const std::string& q = responder.questions[0];
    // Class IN, type MX.
    EXPECT_EQ(q.substr(q.size() - 4), U16(15) + U16(1));
    EXPECT_NE(q.find(Name("example.test")), std::string::npos);
}

TEST(MailExchangerLookUp, AnswerWithoutMxGivesNothing)
{
    DnsResponder responder({{1, 0, ""}});
    char host[260] = "unchanged";
    EXPECT_FALSE(platform::LookUpFirstMailExchanger("example.test", host));
}

TEST(MailExchangerAnswer, BrokenAnswersStayWithinTheirBytes)
{
    std::string query = std::string("\x12\x34\x01\x00", 4) + U16(1) + U16(0) + U16(0) + U16(0) +
                        Name("x.test") + U16(15) + U16(1);
    std::string good = Answer(query, {{15, 10, "mx.x.test"}});
    char host[260];
    ASSERT_TRUE(platform::FirstMailExchangerInAnswer(reinterpret_cast<const unsigned char*>(good.data()),
                                                     good.size(), host));
    EXPECT_STREQ(host, "mx.x.test");
    // Every cut of the answer short of its end is refused without reading past it.
    for (size_t n = 0; n < good.size(); ++n) {
        std::vector<unsigned char> cut(good.begin(), good.begin() + long(n));
        EXPECT_FALSE(platform::FirstMailExchangerInAnswer(cut.data(), cut.size(), host)) << n;
    }
    // A name that points at itself.
    std::string loop = good;
    size_t exchange = loop.size() - Name("mx.x.test").size();
    loop.replace(exchange, 2, U16(0xC000 | unsigned(exchange)));
    EXPECT_FALSE(platform::FirstMailExchangerInAnswer(reinterpret_cast<const unsigned char*>(loop.data()),
                                                      loop.size(), host));
    // A record length past the end.
    std::string longer = good;
    size_t rdlength = exchange - 4;
    longer.replace(rdlength, 2, U16(500));
    EXPECT_FALSE(platform::FirstMailExchangerInAnswer(reinterpret_cast<const unsigned char*>(longer.data()),
                                                      longer.size(), host));
}

} // namespace
