/*
 * Covers values and objects attached to an Object under address keys, and notifications sent
 * through the shared center. Probe raises a flag from its destructor, so the tests can tell
 * exactly when the last reference has gone.
 */
#include "platform/ui/object.h"

#include <gtest/gtest.h>

namespace {

// The address is the key, not the content: both hold 0 and still name two separate associations.
const char kKeyA = 0;
const char kKeyB = 0;

struct Probe : platform::Object
{
    explicit Probe(bool* dead) : dead(dead) {}
    ~Probe() override { *dead = true; }
    // Not owned; the flag must outlive the probe, which writes to it while dying.
    bool* dead;
};

TEST(UiObject, AssociationsHoldValuesAndRetainObjectsUntilOwnerDies)
{
    bool ownerDead = false, valueDead = false;
    platform::Ref<Probe> owner = platform::MakeRef<Probe>(&ownerDead);
    {
        platform::Ref<Probe> value = platform::MakeRef<Probe>(&valueDead);
        // When the block ends the association holds the only reference left to the value.
        owner->SetAssociatedObject(&kKeyA, value.get());
    }
    EXPECT_FALSE(valueDead) << "an associated object is retained";
    owner->SetAssociatedValue(&kKeyB, 0);
    EXPECT_TRUE(owner->HasAssociation(&kKeyB)) << "a zero still stores a holder";
    EXPECT_EQ(owner->AssociatedValue(&kKeyB), 0u);
    owner->SetAssociatedValue(&kKeyB, 0x1234567890ull);
    EXPECT_EQ(owner->AssociatedValue(&kKeyB), 0x1234567890ull);
    // A key that holds an object reads as 0 through the value call.
    EXPECT_EQ(owner->AssociatedValue(&kKeyA), 0u) << "keys are distinct";

    // Storing the same object again must not free it on the way.
    owner->SetAssociatedObject(&kKeyA, owner->AssociatedObject(&kKeyA));
    EXPECT_FALSE(valueDead);
    owner = platform::Ref<Probe>();
    EXPECT_TRUE(ownerDead);
    EXPECT_TRUE(valueDead) << "associations drop with their owner";
}

TEST(UiObject, NotificationsFilterBySenderAndSurviveRemovalDuringPost)
{
    auto& center = platform::NotificationCenter::Default();
    bool dead = false;
    platform::Ref<Probe> a = platform::MakeRef<Probe>(&dead), b = platform::MakeRef<Probe>(&dead);
    int any = 0, onlyA = 0, second = 0;
    // Declared first because the first observer captures it by reference; it gets its real token
    // two registrations later.
    platform::NotificationCenter::Token t2 = 0;
    auto t1 = center.AddObserver("test.note", nullptr, [&](const platform::Notification&) {
        ++any;
        // Runs on both posts, so the second time the token is already gone and removal must do
        // nothing.
        center.RemoveObserver(t2);
    });
    auto t3 = center.AddObserver("test.note", a.get(), [&](const platform::Notification&) { ++onlyA; });
    t2 = center.AddObserver("test.note", nullptr, [&](const platform::Notification&) { ++second; });
    // A null sender filter hears both posts, while the one filtered on the first probe hears just
    // the next.
    center.Post({"test.note", b.get(), 0});
    center.Post({"test.note", a.get(), 0});
    EXPECT_EQ(any, 2);
    EXPECT_EQ(onlyA, 1);
    EXPECT_EQ(second, 0) << "an observer removed by an earlier one is skipped";
    center.RemoveObserver(t1);
    center.RemoveObserver(t3);
}

} // namespace
