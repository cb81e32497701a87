#pragma once
// The "other apps" the social kits hand requests to (WeChat, QQ, Weibo), as one stand-in: a
// request that leaves this app (an authorisation, a share) is recorded here, and its answer is
// decided by
//   1. the script of its app, when one is queued (tests: script(app, OtherAppAnswer::grant()));
//   2. else the responder, when one is set (the desktop's dialog), which is asked on the main run
//      loop and answers later through answer();
//   3. else nobody: the request waits in pending() until a test answers it.
// The answer becomes the URL the other app would open in this one (the kits' own forms, see
// SocialKits.h) and is handed, on the main run loop (posted, never inside the send or answer
// call), to the URL sink: by default platform::Application::shared().handleOpenURL, which calls
// the app delegate's openURL. Kit unit tests without an application set a sink of their own.
//
// A grant without values of its own carries the stand-in values below. The stand-in service's
// WeChat OAuth takes any code, but its QQ and Weibo grants and sign-ins take only tokens its own
// open platforms issued ("/qq/", "/weibo/"): the desktop's dialog gets those there, and tests
// script them.
//
// Main thread only.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Json.h"
#include "platform/kits/SocialKits.h"

namespace platform::kits {

// What a grant carries when the script does not say.
inline constexpr const char* kStandinWeChatCode = "standin-code";
inline constexpr const char* kStandinQQAccessToken = "standin-qq-token";
inline constexpr const char* kStandinQQOpenId = "standin-qq-openid";
inline constexpr const char* kStandinQQNickname = "沐柚QQ用户";
inline constexpr const char* kStandinWeiboAccessToken = "standin-weibo-token";
inline constexpr const char* kStandinWeiboUid = "standin-weibo-uid";
inline constexpr int kStandinExpiresIn = 7776000;   // seconds: ninety days

enum class OtherApp { WeChat, QQ, Weibo, Alipay };
// "wechat", "qq", "weibo", "alipay": also the source application of the answer URLs.
std::string_view otherAppName(OtherApp app);

enum class AnswerKind { Grant, Cancel, Fail, NoNetwork };

// One answer of another app. For the kits' codes: Grant is success; Cancel is the user's
// cancel (WeChat -2, Weibo -1, QQ didNotLogin(cancelled)); Fail is a refusal (WeChat auth -4,
// share -3; Weibo auth -3, share -2; QQ didNotLogin(not cancelled)); NoNetwork is QQ's
// didNotNetWork and a plain failure elsewhere. `code` overrides the code sent (WeChat errCode,
// Weibo statusCode, QQ share result).
struct OtherAppAnswer {
    AnswerKind kind = AnswerKind::Grant;
    std::optional<int> code;
    std::string errStr;                   // WeChat's error text
    // Grant values; empty ones take the stand-in values above.
    std::string authCode;                 // WeChat authorisation code
    std::optional<std::string> state;     // WeChat: sent instead of the request's own state
    std::string accessToken;              // QQ, Weibo
    std::string openId;                   // QQ open id, Weibo uid
    std::optional<int> expiresIn;         // seconds from the answer
    // QQ: what the granted auth object's getUserInfo answers (null: {"nickname":
    // kStandinQQNickname}); with userInfoRetCode not 0 that call fails instead.
    Json userInfo;
    int userInfoRetCode = 0;

    static OtherAppAnswer grant() { return {}; }
    static OtherAppAnswer cancel() { return withKind(AnswerKind::Cancel); }
    static OtherAppAnswer fail() { return withKind(AnswerKind::Fail); }
    static OtherAppAnswer noNetwork() { return withKind(AnswerKind::NoNetwork); }
    static OtherAppAnswer withCode(int code) {
        OtherAppAnswer a;
        a.kind = code == 0 ? AnswerKind::Grant : AnswerKind::Fail;
        a.code = code;
        return a;
    }

private:
    static OtherAppAnswer withKind(AnswerKind kind) {
        OtherAppAnswer a;
        a.kind = kind;
        return a;
    }
};

// A request that left the app.
struct OtherAppRequest {
    int id = 0;
    OtherApp app = OtherApp::WeChat;
    std::string kind;      // "auth" or "share"
    std::string summary;   // what a person is asked, e.g. "微信授权" or "分享网页到朋友圈: <title>"
};

class OtherApps {
public:
    static OtherApps& shared();

    // Queues an answer for the next request of `app` (scripts of one app are used in order).
    void script(OtherApp app, OtherAppAnswer answer);

    // Asked, on the main run loop, about each request no script answers.
    using Responder = std::function<void(const OtherAppRequest&)>;
    void setResponder(Responder responder) { responder_ = std::move(responder); }
    bool hasResponder() const { return static_cast<bool>(responder_); }

    // Every request sent, in order, and those still waiting for an answer.
    const std::vector<OtherAppRequest>& requests() const { return requests_; }
    std::vector<OtherAppRequest> pending() const;

    // Answers a waiting request (its answer URL is delivered posted). False when the request is
    // not waiting (unknown, or answered already).
    bool answer(int requestId, const OtherAppAnswer& answer);
    // Answers the oldest waiting request of `app`.
    bool answerOldest(OtherApp app, const OtherAppAnswer& answer);

    // Where answer URLs go; none: the application's handleOpenURL.
    using UrlSink = std::function<void(const std::string& url, const std::string& sourceApplication)>;
    void setUrlSink(UrlSink sink) { sink_ = std::move(sink); }
    // Hands a URL to the app as another app would: posted to the main run loop.
    void deliver(const std::string& url, std::string sourceApplication);
    // The URLs handed to the sink so far, in order.
    const std::vector<std::string>& deliveredURLs() const { return delivered_; }

    // The kits' side: records a request and has its answer decided as above; `makeURL` turns the
    // answer into the URL to deliver (an empty URL delivers nothing). Returns the request id.
    int send(OtherApp app, std::string kind, std::string summary,
             std::function<std::string(const OtherAppAnswer&)> makeURL);

    // Scripts, waiting requests, records, responder and sink gone. resetAllKits() calls it.
    void reset();

private:
    struct Waiting {
        OtherAppRequest request;
        std::function<std::string(const OtherAppAnswer&)> makeURL;
    };
    void settle(Waiting waiting, const OtherAppAnswer& answer);

    std::vector<std::pair<OtherApp, OtherAppAnswer>> scripts_;
    Responder responder_;
    UrlSink sink_;
    std::vector<OtherAppRequest> requests_;
    std::vector<Waiting> waiting_;
    std::vector<std::string> delivered_;
    int nextId_ = 1;
    unsigned generation_ = 0;   // posted work of an earlier generation (before a reset) is dropped
};

// The answer URLs of the kits, as the other apps build them: for tests that hand the app an
// answer no request asked for (a payment result, a stale answer).
std::string weChatAnswerURL(const wechat::Response& response);
std::string weiboAnswerURL(const weibo::Response& response);

}  // namespace platform::kits
