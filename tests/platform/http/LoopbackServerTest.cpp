/*
 * Checks the loopback server itself by sending it requests through the fixture's client: how
 * routes choose their answers and count what they received, and how fast the server stops while
 * answers are still in progress.
 */
#include <gtest/gtest.h>

#include "HttpTestSupport.h"

using namespace httptest;

class LoopbackServerTest : public HttpTest {};

TEST_F(LoopbackServerTest, routesAnswerInTurnRepeatingTheLastOrFromAHandler) {
    server.routeSequence("/seq", {Reply::json("1"), Reply::json("2")});
    server.routeHandler("echo", [](const platform::test::RecordedRequest& request) {
        return Reply::text(request.field("say").value_or("?"), "text/plain");
    });
    std::string bodies;
    // The sequence gives 1, then 2, then 2 again for the third post, and the handler returns the
    // field's value, so the bodies join up to 122hi after 3 + 1 requests.
    for (const char* path : {"seq", "seq", "seq", "echo"}) {
        auto request = Request::formPost(url(path));
        request->setField("say", "hi");
        const auto outcome = run(request);
        ASSERT_TRUE(waitFor({outcome}));
        bodies += outcome->response->bodyText();
    }
    EXPECT_EQ(bodies, "122hi");
    EXPECT_EQ(server.requestsTo("/seq").size(), 3u);
    EXPECT_EQ(server.requestCount(), 4u);
}

// Stopping wakes silent and trickling answers; the client sees their connections break.
TEST_F(LoopbackServerTest, stopsPromptlyWhileAnswersAreSilentOrTrickling) {
    auto stopping = std::make_unique<LoopbackServer>();
    Reply trickle = Reply::text(std::string(100, 'x'), "text/plain");
    trickle.trickleChunk = 1;
    trickle.trickleGap = Duration(0.2);
    stopping->route("trickle", trickle);
    stopping->route("silent", silentReply());
    const auto trickling = run(Request::formPost(stopping->baseUrl() + "trickle"));
    const auto silent = run(Request::formPost(stopping->baseUrl() + "silent"));
    // Both answers must be in progress before the stop, or the time limit below would prove
    // nothing about waking them.
    ASSERT_TRUE(runUntil([&] { return stopping->inFlight() == 2; }));

    const auto start = Steady::now();
    stopping.reset();
    EXPECT_LT(std::chrono::duration<double>(Steady::now() - start).count(), 0.5);

    ASSERT_TRUE(waitFor({trickling, silent}));
    EXPECT_TRUE(trickling->failedWith(FailureKind::Transport));
    EXPECT_TRUE(silent->failedWith(FailureKind::Transport));
}
