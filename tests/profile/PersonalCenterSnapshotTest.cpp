// The "我的" tab as a person sees it, compared with its reference picture: the header with the
// placeholder head image, the nickname and the public number, the rows with their icons and the
// accreditation row under review.

#include <gtest/gtest.h>

#include "PersonalCenterFixture.h"

namespace muyou::test {
namespace {

class CentreSnapshot : public PersonalCenterFixture {};

TEST_F(CentreSnapshot, theCentreWithItsHeaderRowsAndAnApplicationUnderReview) {
    auto session = defaultSession();
    session["type"] = 1;
    session["mivuid"] = "100086";
    openCentre(session);
    EXPECT_TRUE(ui.matchesReference("personal-centre"));
}

}  // namespace
}  // namespace muyou::test
