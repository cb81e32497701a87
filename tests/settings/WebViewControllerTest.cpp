// The web page screen: a white web view filling the screen loads the address it was given.

#include <gtest/gtest.h>

#include <memory>

#include "platform/testing/LoopbackServer.h"
#include "platform/testing/ui/UIFixture.h"
#include "platform/views/render/Render.h"
#include "platform/views/web/WebView.h"
#include "settings/WebViewController.h"
#include "ui/base/BaseNavigationViewController.h"
#include "ui/base/BaseViewController.h"

using namespace muyou;
using namespace platform;
using platform::test::Reply;

namespace {

// Pushes the web page screen on a navigation stack with a good, a malformed and an unset address,
// and checks what its web view requested and how the load ended. The good page comes from a
// loopback server owned by the fixture, so that load crosses a real connection and has to be
// waited for. Both failing cases must stay silent, with no alert or toast.
class WebPage : public platform::test::UIFixture {
protected:
    platform::test::LoopbackServer server;
};

TEST_F(WebPage, pushedWithATitleAndAnAddressItLoadsThePageInAWhiteFullView) {
    // The route has to exist before the push, because the screen starts loading without any
    // further call.
    server.route("agreement", Reply::text("<html><head><title>用户协议</title></head></html>", "text/html"));
    auto root = std::make_shared<BaseViewController>();
    auto stack = show(std::make_shared<BaseNavigationViewController>(root));
    auto page = std::make_shared<WebViewController>();
    page->setTitle("用户协议");
    page->urlString = server.baseUrl() + "agreement";
    stack->pushViewController(page, true);
    ui.settle();

    WebView* web = page->webView();
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->frame(), page->view()->bounds());
    EXPECT_EQ(web->backgroundColor(), std::optional(Color::whiteColor()));
    EXPECT_TRUE(web->scalesPageToFit());
    EXPECT_EQ(web->requestedURLs(), (std::vector<std::string>{server.baseUrl() + "agreement"}));
    // The reply arrives over the connection in its own time, so settling the screen is not enough
    // to see the page loaded.
    EXPECT_TRUE(runUntil([&] { return web->loadState() == WebView::LoadState::Loaded; }));
    // One request only: the screen must not load its page twice.
    EXPECT_EQ(server.requestsTo("agreement").size(), 1u);
    EXPECT_TRUE(ui.shows("用户协议"));
    EXPECT_TRUE(ui.tapBack());
}

TEST_F(WebPage, aBadAddressShowsNothingMore) {
    auto stack = show(std::make_shared<BaseNavigationViewController>(std::make_shared<BaseViewController>()));
    auto page = std::make_shared<WebViewController>();
    page->urlString = "not an address";
    stack->pushViewController(page, false);
    ui.settle();
    ASSERT_NE(page->webView(), nullptr);
    loop().runUntilIdle();
    EXPECT_EQ(page->webView()->loadState(), WebView::LoadState::Failed);
    EXPECT_TRUE(ui.alerts().empty());
    EXPECT_TRUE(ui.toasts().empty());
    EXPECT_EQ(ui.top<WebViewController>(), page.get());
}

TEST_F(WebPage, anEmptyAddressLeavesAWhitePageAndBackStillReturns) {
    auto root = std::make_shared<BaseViewController>();
    auto stack = show(std::make_shared<BaseNavigationViewController>(root));
    auto page = std::make_shared<WebViewController>();
    page->setTitle("用户使用协议");
    stack->pushViewController(page, true);
    ui.settle();
    ASSERT_NE(page->webView(), nullptr);
    loop().runUntilIdle();
    // `urlString` was never set, yet one load of the empty address is still attempted, and it ends
    // as Failed.
    EXPECT_EQ(page->webView()->requestedURLs(), (std::vector<std::string>{""}));
    EXPECT_EQ(page->webView()->loadState(), WebView::LoadState::Failed);
    // The screen is the web view's delegate, so its silence about the failure is its own
    // behaviour.
    EXPECT_EQ(page->webView()->delegate().get(), page.get());
    const ImageRef drawn = renderToImage(*page->webView(), 1);
    const Rect bounds = page->webView()->bounds();
    // A point near the corner and the centre both have to be white, which would catch an error
    // text drawn mid-page. At scale 1, points and pixels coincide.
    for (const Point at : {Point{5, 5}, Point{bounds.midX(), bounds.midY()}}) {
        EXPECT_EQ(pixelAt(*drawn, at), Color::whiteColor());
    }
    EXPECT_TRUE(ui.alerts().empty());
    EXPECT_TRUE(ui.toasts().empty());
    EXPECT_TRUE(ui.tapBack());
    ui.settle();
    EXPECT_EQ(ui.topController(), root.get());
}

}  // namespace
