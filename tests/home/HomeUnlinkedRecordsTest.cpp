// The area record's filling by key.

#include <gtest/gtest.h>

#include "home/HomeUnlinkedRecords.h"

using namespace muyou;
using platform::Json;

namespace {

TEST(AreaRecord, fillsItsTwoTextsByKeyAndIgnoresTheRest) {
    areaModel area;
    area.setValuesForKeysWithDictionary(Json::parse(R"({"_id":7,"industrylist":"互联网","pid":1,"extra":{"a":1}})"));
    EXPECT_EQ(area._id, "7");  // a number kept as its text
    EXPECT_EQ(area.industrylist, "互联网");

    area.setValuesForKeysWithDictionary(Json::parse(R"({"industrylist":null})"));
    EXPECT_EQ(area._id, "7");  // absent: kept
    EXPECT_FALSE(area.industrylist);

    area.setValuesForKeysWithDictionary(Json::array({"_id", "8"}));  // no record: nothing changes
    EXPECT_EQ(area._id, "7");
}

}  // namespace
