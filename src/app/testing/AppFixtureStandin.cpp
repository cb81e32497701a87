// The stand-in part of the whole-app fixture, apart so that only the tests that use a stand-in
// link the service.

#include <httplib.h>

#include <nlohmann/json.hpp>

#include "app/testing/AppFixture.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/Settings.h"
#include "standin/StandinService.h"

namespace muyou::test {

// Only the first call starts a service and heeds `dataDir`; later calls point the settings at the
// one already running. Without a folder on that first call standinData_ stays empty, and
// restartStandin() fails its assertion.
standin::StandinService& AppFixture::useStandin(const std::filesystem::path& dataDir) {
    if (!standin_) {
        standin::StandinOptions options;
        if (!dataDir.empty()) options.dataDir = standinData_ = dataDir;
        standin_ = std::make_shared<standin::StandinService>(options);
        standin_->start();
        standinURL_ = standin_->baseURL();
    }
    // pointAPI() picks standinURL_ as soon as standin_ is set, so both must be filled in before
    // this.
    pointAPI();
    // The share messages link to the stand-in and take its logo.
    const auto origin = "http://127.0.0.1:" + std::to_string(standin_->port());
    platform::Settings::set("ServiceHomePageURL", standinURL_);
    platform::Settings::set("ShareLogoURL", origin + "/standin/photos/icon_logo.jpg?t1.4.1");
    return *standin_;
}

void AppFixture::restartStandin() {
    ASSERT_TRUE(standin_ && !standinData_.empty()) << "useStandin() with a data folder first";
    // Read before the service goes: starting on the same port keeps standinURL_ and the settings
    // made from it valid, so none is set again here.
    const int port = standin_->port();
    standin_.reset();   // stops it
    standin::StandinOptions options;
    options.dataDir = standinData_;
    standin_ = std::make_shared<standin::StandinService>(options);
    standin_->start(port);
}

void AppFixture::setStandinPassword(const std::string& phone, const std::string& password) {
    ASSERT_TRUE(standin_) << "useStandin() first";
    httplib::Client client("127.0.0.1", standin_->port());
    ASSERT_TRUE(client.Post("/muyou/user/getphonecode", httplib::Params{{"phone", phone}, {"isSingn", "0"}}));
    // The request above has the service issue a code, which is read straight from the service
    // object in this process; at() throws when there is none for `phone`.
    const auto code = standin_->issuedCodes().at(phone).code;
    const auto done = client.Post("/muyou/user/findPwd",
                                  httplib::Params{{"phone", phone}, {"phoneCode", code}, {"pwd", password}});
    ASSERT_TRUE(done);
    // A reply object without "errorCode" reads as -1 and fails here.
    ASSERT_EQ(nlohmann::json::parse(done->body, nullptr, false).value("errorCode", -1), 0) << done->body;
}

void AppFixture::signInOnMyTab(const std::string& phone, const std::string& password) {
    ASSERT_TRUE(ui.tapTab("我的"));
    ASSERT_TRUE(ui.settle());
    ASSERT_TRUE(ui.typeInto(ui.find("请输入手机号码"), phone));
    ASSERT_TRUE(ui.typeInto(ui.find("请输入6-12位密码"), password));
    ASSERT_TRUE(ui.tap("登录"));
    finishRequests();
    ASSERT_TRUE(UserPersonalInfo::instance()->token.has_value());
}

}  // namespace muyou::test
