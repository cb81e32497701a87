/*
 * Routes each outgoing request from send to settle, either at once with a queued script or later
 * through answer, and from there to deliver. settle builds the URL inside the caller's own call,
 * while the hand-over to the sink or the application is posted. Work posted to the run loop
 * captures the generation and drops itself if reset has run since.
 */
#include "platform/kits/OtherApps.h"

#include <algorithm>

#include "platform/core/RunLoop.h"
#include "platform/views/core/Application.h"

namespace platform::kits {

std::string_view otherAppName(OtherApp app) {
    switch (app) {
    case OtherApp::WeChat: return "wechat";
    case OtherApp::QQ: return "qq";
    case OtherApp::Weibo: return "weibo";
    case OtherApp::Alipay: return "alipay";
    }
    // Reached only by a value outside the enumerators, which gets an empty name.
    return "";
}

OtherApps& OtherApps::shared() {
    // Lives for the process and is never destroyed, as the other kits.
    static auto* apps = new OtherApps;
    return *apps;
}

void OtherApps::script(OtherApp app, OtherAppAnswer answer) { scripts_.emplace_back(app, std::move(answer)); }

std::vector<OtherAppRequest> OtherApps::pending() const {
    std::vector<OtherAppRequest> out;
    out.reserve(waiting_.size());
    for (const auto& w : waiting_) out.push_back(w.request);
    return out;
}

int OtherApps::send(OtherApp app, std::string kind, std::string summary,
                    std::function<std::string(const OtherAppAnswer&)> makeURL) {
    Waiting waiting{OtherAppRequest{nextId_++, app, std::move(kind), std::move(summary)}, std::move(makeURL)};
    requests_.push_back(waiting.request);
    // The first match is the oldest script of this app; scripts of other apps keep their places.
    const auto scripted = std::find_if(scripts_.begin(), scripts_.end(), [app](const auto& s) { return s.first == app; });
    if (scripted != scripts_.end()) {
        // Copied first, because erase destroys or overwrites the element it came from.
        const OtherAppAnswer answer = scripted->second;
        scripts_.erase(scripted);
        settle(std::move(waiting), answer);
        return requests_.back().id;
    }
    // Copied before the move below empties waiting; the posted call and the return value use it.
    const auto request = waiting.request;
    waiting_.push_back(std::move(waiting));
    // A responder set after this point is not asked about this request, which then waits for
    // answer.
    if (responder_) {
        RunLoop::main().post([this, request, generation = generation_] {
            // Ids restart at 1 after reset, so without the generation check an old post for
            // request 1 could match a new request 1.
            if (generation != generation_ || !responder_) return;
            // Asked only while the request still waits (a test may have answered it already).
            const bool stillWaiting = std::any_of(waiting_.begin(), waiting_.end(),
                                                  [&](const Waiting& w) { return w.request.id == request.id; });
            if (stillWaiting) responder_(request);
        });
    }
    return request.id;
}

bool OtherApps::answer(int requestId, const OtherAppAnswer& answer) {
    const auto found = std::find_if(waiting_.begin(), waiting_.end(),
                                    [requestId](const Waiting& w) { return w.request.id == requestId; });
    if (found == waiting_.end()) return false;
    Waiting waiting = std::move(*found);
    // Removed before settling, so a second answer to the same id, even from within makeURL,
    // returns false.
    waiting_.erase(found);
    settle(std::move(waiting), answer);
    return true;
}

bool OtherApps::answerOldest(OtherApp app, const OtherAppAnswer& answer) {
    const auto found = std::find_if(waiting_.begin(), waiting_.end(), [app](const Waiting& w) { return w.request.app == app; });
    return found != waiting_.end() && this->answer(found->request.id, answer);
}

void OtherApps::settle(Waiting waiting, const OtherAppAnswer& answer) {
    // The URL is made when the other app answers (a QQ grant keeps its user information then)
    // and arrives in this app afterwards, from the run loop.
    const std::string url = waiting.makeURL ? waiting.makeURL(answer) : std::string();
    // With an empty URL nothing is posted, yet the request is settled and answer still returns
    // true.
    if (!url.empty()) deliver(url, std::string(otherAppName(waiting.request.app)));
}

void OtherApps::deliver(const std::string& url, std::string sourceApplication) {
    RunLoop::main().post([this, url, source = std::move(sourceApplication), generation = generation_] {
        if (generation != generation_) return;
        delivered_.push_back(url);
        // The sink is looked up when the post runs, so one set after deliver was called still
        // receives the URL.
        if (sink_) sink_(url, source);
        else Application::shared().handleOpenURL(url, source);
    });
}

void OtherApps::reset() {
    scripts_.clear();
    responder_ = nullptr;
    sink_ = nullptr;
    requests_.clear();
    waiting_.clear();
    delivered_.clear();
    nextId_ = 1;
    ++generation_;
}

}  // namespace platform::kits
