// libFuzzer target for the notice list the poller downloads: the input is
// the list file. Records never outnumber the lines, every text kept from a
// line stays within its 259 bytes, the tables' answers stay in range, keys
// come out once each, and the first record is what its line alone gives.
// The filters run on each record with its stored state left out (an empty
// id), so no settings are touched. Built like wave_file_fuzz (see
// fuzz/CMakeLists.txt).

#include "fuzz/fuzz_support.h"
#include "net/notify/notification_poller.h"

#include <set>
#include <string>

namespace {

void CheckRecord(const PushNotification& r)
{
    for (const std::string* text : {&r.id, &r.datemin, &r.datemax, &r.body})
        FUZZ_CHECK(text->size() <= 259);
    FUZZ_CHECK(r.os >= -1 && r.os <= 3);
    for (const PushNotificationButton& b : r.buttons) {
        FUZZ_CHECK(b.action >= -1 && b.action <= 3);
        FUZZ_CHECK(b.label.size() <= 259 && b.component.size() <= 259 && b.key.size() <= 259);
        if (b.action != kNoticeActionInstall)
            FUZZ_CHECK(b.component.empty() && b.key.empty() && !b.installFlag);
    }
    std::set<std::string> seen;
    for (const std::string& key : r.unrecognised)
        FUZZ_CHECK(!key.empty() && seen.insert(key).second);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes = fuzz::Text(data, size);
    const std::vector<PushNotification> records = ParseNotificationList(bytes, nullptr);
    size_t lineEnds = 0;
    for (char c : bytes)
        lineEnds += c == '\r' || c == '\n';
    FUZZ_CHECK(records.size() <= lineEnds + 1);

    NoticeEnvironment env;
    env.now = 1700000000;
    env.systemMajor = 6;
    env.systemMinor = 1;
    for (const PushNotification& r : records) {
        CheckRecord(r);
        LacksVitalKey(r);
        PushNotification stateless = r;
        stateless.id.clear();
        NotificationApplies(stateless, env);
    }

    if (!records.empty()) {
        const std::string first = bytes.substr(0, bytes.find_first_of("\r\n"));
        const PushNotification alone = ParseNotificationLine(first);
        FUZZ_CHECK(alone.id == records[0].id && alone.body == records[0].body &&
                   alone.vital == records[0].vital);
        FUZZ_CHECK(alone.unrecognised == records[0].unrecognised);

        std::set<std::string> keys;
        for (const auto& [key, value] : ParseQueryPairs(first)) {
            FUZZ_CHECK(!key.empty() && keys.insert(key).second);
            FUZZ_CHECK(key.size() + value.size() <= first.size());
        }
        FUZZ_CHECK(DecodeQueryText(first).size() <= first.size());
    }

    // A stop asked after the first record ends the list there.
    int asked = 0;
    const std::vector<PushNotification> stopped =
        ParseNotificationList(bytes, [&asked] { return ++asked >= 1; });
    FUZZ_CHECK(stopped.size() == (records.empty() ? 0u : 1u));
    return 0;
}
