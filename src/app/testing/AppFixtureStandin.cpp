// The stand-in part of the whole-app fixture, apart so that only the tests that use a stand-in
// link the service.

#include "app/testing/AppFixture.h"
#include "platform/core/Settings.h"
#include "standin/StandinService.h"

namespace muyou::test {

standin::StandinService& AppFixture::useStandin() {
    if (!standin_) {
        standin_ = std::make_shared<standin::StandinService>();
        standin_->start();
        standinURL_ = standin_->baseURL();
    }
    pointAPI();
    // The share messages link to the stand-in and take its logo.
    const auto origin = "http://127.0.0.1:" + std::to_string(standin_->port());
    platform::Settings::set("ServiceHomePageURL", standinURL_);
    platform::Settings::set("ShareLogoURL", origin + "/standin/photos/icon_logo.jpg?t1.4.1");
    return *standin_;
}

}  // namespace muyou::test
