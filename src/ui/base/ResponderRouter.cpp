/*
 * Walks up the responder chain by mutual recursion: the free function steps over plain responders
 * until it meets an EventRouter, whose default method resumes from the next responder.
 */
#include "ui/base/ResponderRouter.h"

namespace muyou {

void routerEventWithName(platform::Responder& receiver, const std::string& name, const RouterUserInfo& userInfo) {
    if (auto* router = dynamic_cast<EventRouter*>(&receiver))
        router->routerEventWithName(name, userInfo);
    else if (platform::Responder* next = receiver.nextResponder())
        muyou::routerEventWithName(*next, name, userInfo);
}

void EventRouter::routerEventWithName(const std::string& name, const RouterUserInfo& userInfo) {
    // EventRouter does not derive from Responder, so a cross-cast finds the object's responder
    // side.
    auto* self = dynamic_cast<platform::Responder*>(this);
    if (platform::Responder* next = self ? self->nextResponder() : nullptr) muyou::routerEventWithName(*next, name, userInfo);
}

}  // namespace muyou
