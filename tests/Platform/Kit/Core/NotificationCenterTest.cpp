/*
 * Checks who is called by a NotificationCenter, in which order, and how removal narrows that.
 * Callbacks run inside post(), so `calls` can be compared right after it without pumping a loop.
 * Most tests use a center of their own; the recorder and the death test use the shared default
 * center, which must be posted to from the main thread.
 */
#include "Platform/Kit/Core/Notifications/NotificationCenter.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "tests/support/Kit/KitTesting.h"

namespace {

using platform::kit::Notification;
using platform::kit::NotificationCenter;

class NotificationCenterTest : public ::testing::Test {
  protected:
    NotificationCenter center;
    std::vector<std::string> calls;
    // Their values are never read: the addresses serve as the identities of observers and posting
    // objects.
    int observerA = 0, observerB = 0, objectA = 0, objectB = 0;

    NotificationCenter::Callback Record(const std::string& who) {
        return [this, who](const Notification& n) {
            calls.push_back(who + ":" + n.name.toStdString());
        };
    }
};

TEST_F(NotificationCenterTest, DeliversAtOnceInRegistrationOrderWithUserInfo) {
    QVariantMap seen;
    center.addObserver(&observerB, "Done", nullptr, Record("B"));
    // A is registered after B, so "B:Done" before "A:Done" shows the order of registration.
    center.addObserver(&observerA, "Done", nullptr, [&](const Notification& n) {
        calls.push_back("A:" + n.name.toStdString());
        seen = n.userInfo;
    });
    center.post("Done", &objectA, {{"NumEncodedKey", 3}, {"CancelKey", false}});
    EXPECT_EQ(calls, (std::vector<std::string>{"B:Done", "A:Done"}));
    EXPECT_EQ(seen.value("NumEncodedKey").toInt(), 3);
    center.post("Other");
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(NotificationCenterTest, AnObserverOfOneObjectNeverSeesAnothersPosts) {
    // A registration with an object hears posts of that object alone, while one with a null object
    // hears them all. Of the three posts, A gets the last one and "any" gets all three.
    center.addObserver(&observerA, "Changed", &objectA, Record("A"));
    center.addObserver(&observerB, "Changed", nullptr, Record("any"));
    center.post("Changed", &objectB);
    center.post("Changed", nullptr);
    center.post("Changed", &objectA);
    EXPECT_EQ(calls,
              (std::vector<std::string>{"any:Changed", "any:Changed", "A:Changed", "any:Changed"}));
}

TEST_F(NotificationCenterTest, RemovalDuringAPostStopsLaterCallsAndAdditionWaitsForTheNext) {
    // This callback changes the registrations while the center is going through them. B has not
    // been called yet and must now be skipped, and the observer added here must wait. The second
    // post finds A and B gone, which leaves "late:N" alone.
    center.addObserver(&observerA, "N", nullptr, [&](const Notification&) {
        calls.push_back("A");
        center.removeObserver(&observerB);
        center.removeObserver(&observerA);  // removing itself while it runs
        center.addObserver(&objectA, "N", nullptr, Record("late"));
    });
    center.addObserver(&observerB, "N", nullptr, Record("B"));
    center.post("N");
    EXPECT_EQ(calls, (std::vector<std::string>{"A"}));
    center.post("N");
    EXPECT_EQ(calls, (std::vector<std::string>{"A", "late:N"}));
}

TEST_F(NotificationCenterTest, RemovalByNameAndObjectLeavesOtherRegistrations) {
    center.addObserver(&observerA, "X", &objectA, Record("XA"));
    center.addObserver(&observerA, "X", &objectB, Record("XB"));
    center.addObserver(&observerA, "Y", nullptr, Record("Y"));
    // Name and object must both match, so XB, registered for the other object, stays.
    center.removeObserver(&observerA, "X", &objectA);
    center.post("X", &objectA);
    center.post("X", &objectB);
    // An empty name matches any name, but the object still has to match. XB goes, while Y,
    // registered with a null object, stays.
    center.removeObserver(&observerA, "", &objectB);
    center.post("X", &objectB);
    center.post("Y");
    EXPECT_EQ(calls, (std::vector<std::string>{"XB:X", "Y:Y"}));
}

TEST(NotificationCenterRecorder, RecordsPostsOnTheDefaultCenter) {
    testsupport::NotificationRecorder recorder({"PYQ_DeviceListUpdated"});
    NotificationCenter::defaultCenter().post("PYQ_DeviceListUpdated");
    NotificationCenter::defaultCenter().post("Unrelated");
    EXPECT_EQ(recorder.count("PYQ_DeviceListUpdated"), 1);
    EXPECT_EQ(recorder.received().size(), 1u);
}

#ifndef NDEBUG
TEST(NotificationCenterDeathTest, APostFromAWorkerAbortsInADebugBuild) {
    // The threadsafe style runs the statement in a freshly started copy of the program, which
    // suits a statement that starts a thread of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            std::thread worker([] { NotificationCenter::defaultCenter().post("FromWorker"); });
            worker.join();
        },
        "posted off the main thread");
}
#endif

}  // namespace
