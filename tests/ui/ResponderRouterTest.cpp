/*
 * Sends named events from a plain view and notes who hears them, and in which order. The free
 * routerEventWithName goes up the responder chain from its view to the next EventRouter; a router
 * ends the trip by handling the event or sends it on through the base class's method. Both tests
 * share the list heard, so each clears it first.
 */
#include <gtest/gtest.h>

#include "platform/views/screens/ViewController.h"
#include "ui/base/ResponderRouter.h"

using namespace muyou;
using platform::View;

namespace {

std::vector<std::string> heard;

// Like the chat screen: the end of the chain for the events it knows.
struct RoutedScreen : platform::ViewController, EventRouter {
    // at and any_cast both throw on a mismatch, so the event must carry message as an int.
    void routerEventWithName(const std::string& name, const RouterUserInfo& userInfo) override {
        heard.push_back("screen " + name + " " + std::to_string(std::any_cast<int>(userInfo.at("message"))));
    }
};

// Like a message cell: notes the event and passes it on.
struct Cell : View, EventRouter {
    void routerEventWithName(const std::string& name, const RouterUserInfo& userInfo) override {
        heard.push_back("cell " + name);
        EventRouter::routerEventWithName(name, userInfo);
    }
};

}  // namespace

TEST(ResponderRouter, eventsTravelUpToTheFirstResponderThatWantsThem) {
    heard.clear();
    auto screen = platform::ViewController::make<RoutedScreen>();
    auto cell = View::make<Cell>();
    auto bubble = View::make();
    screen->view()->addSubview(cell);
    cell->addSubview(bubble);

    routerEventWithName(*bubble, "kRouterEventImageBubbleTapEventName", {{"message", 42}});
    EXPECT_EQ(heard, (std::vector<std::string>{"cell kRouterEventImageBubbleTapEventName",
                                               "screen kRouterEventImageBubbleTapEventName 42"}));
}

TEST(ResponderRouter, anEventNobodyWantsIsDropped) {
    heard.clear();
    auto top = View::make<Cell>();
    auto bubble = View::make();
    top->addSubview(bubble);
    routerEventWithName(*bubble, "tap", {});
    EXPECT_EQ(heard, (std::vector<std::string>{"cell tap"}));
    // A view with no superview has nowhere to send the event, so heard still has its one entry.
    routerEventWithName(*View::make(), "tap", {});
    EXPECT_EQ(heard.size(), 1u);
}
