/*
 * Takes a WeChat sign-in from the tokens at hand to a profile passed to `grant`. begin() picks the
 * entry; checkToken(), refresh() and exchangeCode() lead on to userInfo(), and refresh() can fall
 * back to a new authorisation. The steps share state through `values` and the credential store,
 * and userInfo() sends what the store holds, so store() has to run before it. The free functions
 * build requests and read replies for the screens that use these steps.
 */
#include "account/WeChatSignInSteps.h"

#include "account/SocialCredentials.h"
#include "account/WeChatOAuth.h"
#include "frame/AppFrame.h"
#include "platform/kits/SocialKits.h"

namespace muyou {

using platform::Json;

void WeChatSignInSteps::begin() const {
    values->WXaccessToken = social::value("WXAccessToken");
    values->WXopenId = social::value("WXOpenId");
    values->WXrefreshToken = social::value("WXRefreshToken");
    // A stored but empty token is treated like a missing one.
    if (values->WXaccessToken && !values->WXaccessToken->empty()) {
        checkToken();
    } else if (sendAuthRequest) {
        sendAuthRequest();
    }
}

void WeChatSignInSteps::checkToken() const {
    // The callback holds a copy instead of `this`, because the steps may be a temporary that is
    // gone when the answer comes. The copy's keepAlive also holds the screen that `values` points
    // into.
    auto self = *this;
    WeChatOAuth::checkToken(values->WXaccessToken.value_or(""), values->WXopenId.value_or(""),
                            [self](const WeChatOAuth::Answer& answer) {
                                if (!answer) return;
                                if (WeChatOAuth::errcodeOf(*answer) != 0) {
                                    self.refresh();
                                } else {
                                    self.userInfo();
                                }
                            });
}

void WeChatSignInSteps::exchangeCode(const std::string& code) const {
    values->code = code;
    auto self = *this;
    WeChatOAuth::accessToken(code, [self](const WeChatOAuth::Answer& answer) {
        if (!answer) return;
        const auto tokens = WeChatOAuth::tokensOf(*answer);
        if (!tokens.accessToken) return;  // a refused code: nothing to keep
        self.values->WXaccessToken = tokens.accessToken;
        self.values->WXopenId = tokens.openid;
        self.values->WXrefreshToken = tokens.refreshToken;
        self.store();
        self.userInfo();
    });
}

void WeChatSignInSteps::refresh() const {
    auto self = *this;
    WeChatOAuth::refreshToken(values->WXrefreshToken.value_or(""), [self](const WeChatOAuth::Answer& answer) {
        if (!answer) return;
        const auto tokens = WeChatOAuth::tokensOf(*answer);
        // Unlike exchangeCode(), this takes the answer as it is before looking at the token: one
        // holding only "errcode" empties all three values, and store() then removes their keys.
        self.values->WXaccessToken = tokens.accessToken;
        self.values->WXopenId = tokens.openid;
        self.values->WXrefreshToken = tokens.refreshToken;
        self.store();
        if (!tokens.accessToken) {
            // Nothing to ask with: a new authorisation, whose answer resumes at exchangeCode().
            if (self.sendAuthRequest) self.sendAuthRequest();
            return;
        }
        self.userInfo();
    });
}

void WeChatSignInSteps::userInfo() const {
    auto self = *this;
    WeChatOAuth::userInfo(social::value("WXAccessToken").value_or(""), social::value("WXOpenId").value_or(""),
                          [self](const WeChatOAuth::Answer& answer) {
                              if (!answer) return;
                              // The answer is const, so the profile is a copy. Members already
                              // named "access_token" or "openid" are overwritten, and an absent
                              // value becomes an empty text.
                              Json profile = *answer;
                              profile["access_token"] = self.values->WXaccessToken.value_or("");
                              profile["openid"] = self.values->WXopenId.value_or("");
                              if (self.grant) self.grant(std::move(profile));
                          });
}

void WeChatSignInSteps::store() const {
    social::setValue("WXAccessToken", values->WXaccessToken);
    social::setValue("WXOpenId", values->WXopenId);
    social::setValue("WXRefreshToken", values->WXrefreshToken);
}

std::optional<std::string> dictionaryToJson(const Json& object) {
    if (!object.is_object()) return std::nullopt;
    // Invalid UTF-8 is replaced, since dump() would otherwise throw on it; a nickname with broken
    // bytes still yields text.
    return object.dump(2, ' ', false, Json::error_handler_t::replace);
}

std::string sendWeChatAuthRequest() {
    auto state = newOAuthState();
    // The application frame drops a granted answer that carries another state.
    if (auto app = AppFrame::shared()) app->expectWeChatAuthState(state);
    // Sent only after the frame has been told the state, so the answer cannot arrive before it is
    // expected.
    platform::kits::WeChatKit::sendReq(
        platform::kits::wechat::AuthRequest{.scope = "snsapi_userinfo,snsapi_base", .state = state});
    return state;
}

std::optional<std::string> takeWeChatAnswerCode(std::string& state) {
    // Only the screen that asked takes the answer (the app delegate has checked its state).
    if (state.empty()) return std::nullopt;
    // Cleared before the code is read, so the request is used up even when no code is stored.
    state.clear();
    return social::value("WXCode");
}

platform::Json weiboRequestUserInfo(const char* from) {
    return {{"SSO_From", from},
            {"Other_Info_1", 123},
            {"Other_Info_2", {"obj1", "obj2"}},
            {"Other_Info_3", {{"key1", "obj1"}, {"key2", "obj2"}}}};
}

bool socialReplyAccepted(const std::optional<platform::Json>& reply) {
    if (!reply || !reply->is_object()) return false;
    const auto code = reply->find("errorCode");
    if (code == reply->end()) return true;
    // 0, 0.0 and "0" pass; "00", null and true do not.
    return (code->is_number() && code->get<double>() == 0) || (code->is_string() && *code == "0");
}

std::optional<std::string> jsonText(const platform::Json& object, const char* key) {
    if (!object.is_object()) return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    if (it->is_string()) return it->get<std::string>();
    // An id sent as a number is kept as text: 12345 becomes "12345". Fractions and booleans give
    // none.
    if (it->is_number_integer()) return std::to_string(it->get<long long>());
    return std::nullopt;
}

}  // namespace muyou
