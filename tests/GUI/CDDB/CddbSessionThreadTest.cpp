// The lookup's threads without its window: workers that hand every report to the main thread,
// a choice read on a worker, and a release that ends a waiting worker.

#include <gtest/gtest.h>

#include "GUI/CDDB/CddbNames.h"
#include "GUI/CDDB/CddbSession.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "tests/GUI/CDDB/FakeCddbServer.h"
#include "tests/support/Kit/KitTesting.h"

namespace {

using namespace std::chrono_literals;
using gui::cddb::CddbSession;
using testsupport::CddbReply;

// Runs sessions on detached workers against the scripted server. The lists and the counter have no
// lock, because the reports that change them run on the main thread, where the tests read them.
class CddbSessionThreads : public ::testing::Test {
  protected:
    std::shared_ptr<CddbSession> Session() {
        CddbSession::Reporter reporter{
            [](std::function<void()> work) {
                return platform::kit::performOnMainThread(std::move(work), true);
            },
            [this](const char* key) { statuses << QString::fromLatin1(key); },
            [this](const QString& name, const void*) { posts << name; },
            [this] { ++ended; },
        };
        return std::make_shared<CddbSession>(QStringLiteral("127.0.0.1"), server.port(),
                                             gui::SocketLimits{}, std::move(reporter));
    }
    void Start(const std::shared_ptr<CddbSession>& session) {
        // The lambda holds its own shared pointer, so the session lives until the worker ends even
        // if the test lets go first.
        platform::kit::detachThread([session] { session->lookup(0, nullptr); });
    }
    static bool WorkersEnded() {
        // Waiting has to pump the main thread, as the workers hand their reports to it; a plain
        // blocking wait would leave those reports unserved.
        return testsupport::pumpUntil([] { return platform::kit::liveWorkers() == 0; });
    }

    testsupport::ScopedTimeScale fast{0.01};
    testsupport::FakeCddbServer server;
    QStringList statuses;
    QStringList posts;
    int ended = 0;
};

// A 211 answer ends the lookup with a list and no entry read. The choice then runs on a second
// worker: index 1 is the "jazz 2" line, and the title "C / D" gives "D".
TEST_F(CddbSessionThreads, ALookupAndAChoiceReportOnTheMainThread) {
    server.Reply("cddb query", {{"211 close matches", "rock 1 A / B", "jazz 2 C / D", "."}});
    server.Reply("cddb read", {{"210 jazz 2", "DTITLE=C / D", "TTITLE0=x", "."}});
    auto session = Session();
    Start(session);
    ASSERT_TRUE(WorkersEnded());
    EXPECT_EQ(posts, QStringList{gui::PYQ_MultipleCDDBMatchesNotification});
    EXPECT_EQ(ended, 1);
    platform::kit::detachThread([session] { session->readChoice(1); });
    ASSERT_TRUE(WorkersEnded());
    EXPECT_EQ(posts.last(), gui::PYQ_CDDBInfoRetrievedNotification);
    EXPECT_EQ(session->discDict().value(gui::CD_TITLE_TAG).toString(), QStringLiteral("D"));
}

TEST_F(CddbSessionThreads, CancelEndsAWaitingWorker) {
    CddbReply silent;
    silent.silent = true;
    server.Reply("cddb query", silent);
    auto session = Session();
    Start(session);
    // The hello and the query have arrived, so the worker is now waiting for an answer that does
    // not come.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return server.Commands().size() == 2; }));
    session->cancel();
    // With the test's reference gone, the worker's copy is what keeps the session alive while it
    // winds down. The cancelled lookup still posts that it finished.
    session.reset();
    ASSERT_TRUE(WorkersEnded());
    EXPECT_EQ(posts, QStringList{gui::PYQ_CDDBQueryFinishedNotification});
}

}  // namespace
