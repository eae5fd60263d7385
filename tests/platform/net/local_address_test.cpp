// The name the mail greeting carries.

#include "platform/net/local_address.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>

namespace {

TEST(MailGreetingName, HostNameCharactersOnlyAndNeverEmpty)
{
    char name[260];
    std::memset(name, 'x', sizeof name);
    GetMailGreetingName(name);
    std::string text = name;
    ASSERT_FALSE(text.empty());
    ASSERT_LT(text.size(), 260u);
    for (char c : text)
        EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_') << text;
    // Without a private address the machine's own name (or the loopback text) is used.
    uint32_t address = 0;
    GetPrivateIPv4Address(&address);
    if (!address) {
        char host[256] = {};
        gethostname(host, sizeof host - 1);
        EXPECT_TRUE(text == "127.0.0.1" || text.rfind(host, 0) == 0) << text << " / " << host;
    }
}

} // namespace
