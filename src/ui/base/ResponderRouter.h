#pragma once
// Named events passed up the responder chain: a view raises an event on itself, and it travels
// through its superviews (and screens) to the first responder that wants it.

#include <any>
#include <map>
#include <string>

#include "platform/views/core/View.h"

namespace muyou {

// The details of an event, by key ("message", "url", ...).
using RouterUserInfo = std::map<std::string, std::any>;

// Sends the event to `receiver`: a receiver that is an EventRouter handles it; any other passes
// it to its next responder. At the end of the chain the event is dropped.
void routerEventWithName(platform::Responder& receiver, const std::string& name, const RouterUserInfo& userInfo);

// Mixed into a responder class (a view, a screen) that wants routed events. Override, act on
// the names you know and hand the others to EventRouter::routerEventWithName, which passes them
// on to the next responder.
class EventRouter {
public:
    virtual ~EventRouter() = default;
    virtual void routerEventWithName(const std::string& name, const RouterUserInfo& userInfo);
};

}  // namespace muyou
