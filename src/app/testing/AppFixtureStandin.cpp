// The stand-in part of the whole-app fixture, apart so that only the tests that use a stand-in
// link the service.

#include "app/testing/AppFixture.h"
#include "standin/StandinService.h"

namespace muyou::test {

standin::StandinService& AppFixture::useStandin() {
    if (!standin_) {
        standin_ = std::make_shared<standin::StandinService>();
        standin_->start();
        standinURL_ = standin_->baseURL();
    }
    pointAPI();
    return *standin_;
}

}  // namespace muyou::test
