#pragma once
// The social sign-in and binding tests: the whole app, the other apps scripted through the kits'
// stand-in (platform/kits/OtherApps.h), and a stand-in service behind the loopback server `api`,
// which passes every API and WeChat OAuth request on to it and so keeps the order of what was
// asked. The WeChat OAuth base URL points at `api` under "wechat/". A QQ or Weibo grant carries
// a token of the stand-in's open platform (qqGrant(), weiboGrant()), as the other apps' stand-in
// of the desktop gets it: the stand-in takes no other.

#include <httplib.h>

#include <memory>
#include <string>
#include <vector>

#include "AccountAppFixture.h"
#include "account/WeChatOAuth.h"
#include "platform/core/Settings.h"
#include "platform/kits/OtherApps.h"
#include "standin/StandinService.h"

namespace muyou::test {

class SocialAppFixture : public AccountAppFixture {
protected:
    void SetUp() override {
        AccountAppFixture::SetUp();
        service_ = std::make_unique<standin::StandinService>();
        service_->start();
        for (const char* path : {"QQGrant.do", "QQLogin.do", "wechatGrant.do", "wechatLogin.do", "xinLangGrant.do",
                                 "xinLangLogin.do", "user/login"}) {
            api.routeHandler(path, [this, path](const platform::test::RecordedRequest& request) {
                httplib::Params form(request.form.begin(), request.form.end());
                return forwarded(client().Post(("/muyou/" + std::string(path)).c_str(), form));
            });
        }
        for (const char* path : {"sns/auth", "sns/oauth2/access_token", "sns/oauth2/refresh_token", "sns/userinfo"}) {
            api.routeHandler(std::string("wechat/") + path, [this, path](const platform::test::RecordedRequest& request) {
                httplib::Params query(request.query.begin(), request.query.end());
                return forwarded(client().Get(("/wechat/" + std::string(path)).c_str(), query, httplib::Headers{}));
            });
        }
        platform::Settings::set(WeChatOAuth::kBaseURLSetting, api.baseUrl() + "wechat/");
    }
    void TearDown() override {
        AccountAppFixture::TearDown();
        service_.reset();
    }

    platform::kits::OtherApps& otherApps() { return platform::kits::OtherApps::shared(); }

    // What the QQ or Weibo app answers for the person `code` stands for: a grant with the access
    // token and open id (Weibo: uid) the stand-in's open platform issued.
    platform::kits::OtherAppAnswer qqGrant(const std::string& code = "qq-person") {
        const auto result = client().Get("/qq/oauth2.0/token", {{"grant_type", "authorization_code"}, {"code", code}},
                                         httplib::Headers{});
        return grantFrom(result, "openid");
    }
    platform::kits::OtherAppAnswer weiboGrant(const std::string& code = "weibo-person") {
        const auto result = client().Post("/weibo/oauth2/access_token",
                                          httplib::Params{{"grant_type", "authorization_code"}, {"code", code}});
        return grantFrom(result, "uid");
    }

    // The paths asked of `api` so far, in order, without the reference lists and the home list's
    // pages (every new tab bar loads one).
    std::vector<std::string> asked() const {
        std::vector<std::string> paths;
        for (const auto& request : api.requests()) {
            const auto path = request.path.substr(1);
            if (path.starts_with("city/") || path.starts_with("cacheData/") || path == "user/homepage") continue;
            paths.push_back(path);
        }
        return paths;
    }
    bool wasAsked(const std::string& path) const {
        const auto paths = asked();
        return std::find(paths.begin(), paths.end(), path) != paths.end();
    }

    // Runs the loop until `done`, the requests and what they started have run.
    void settleUntil(const std::function<bool()>& done) {
        EXPECT_TRUE(waitFor([&] {
            loop().runUntilIdle();
            return done();
        }));
        finishRequests();
    }

    standin::StandinService& service() { return *service_; }

private:
    httplib::Client client() const { return httplib::Client("127.0.0.1", service_->port()); }
    static platform::kits::OtherAppAnswer grantFrom(const httplib::Result& result, const char* idField) {
        auto grant = platform::kits::OtherAppAnswer::grant();
        const auto body = result ? platform::Json::parse(result->body, nullptr, false) : platform::Json();
        EXPECT_TRUE(body.is_object() && body.contains("access_token")) << (result ? result->body : "no answer");
        if (!body.is_object() || !body.contains("access_token")) return grant;
        grant.accessToken = body["access_token"];
        grant.openId = body[idField];
        return grant;
    }
    static platform::test::Reply forwarded(const httplib::Result& result) {
        if (!result) return platform::test::Reply::text("", "text/plain", 502);
        return platform::test::Reply::text(result->body, "application/json", result->status);
    }

    std::unique_ptr<standin::StandinService> service_;
};

}  // namespace muyou::test
