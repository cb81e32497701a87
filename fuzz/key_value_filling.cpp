// Any decoded JSON filled into every model class that replies fill: the value itself, each item
// of a list and each member of an object go to each class, as a reply's "data" or one of its
// records would. The input is JSON text; what does not decode is dropped.

#include <cstdint>
#include <span>

#include "FuzzSupport.h"
#include "account/WeChatOAuth.h"
#include "app/NotificationModel.h"
#include "chat/ConvertToCommonEmoticonsHelper.h"
#include "diary/ChatFriendActionPhotoModel.h"
#include "diary/ChatFriendActionUserModel.h"
#include "diary/HomeMoodDiaryModel.h"
#include "diary/PretendFriendsDynamicModel.h"
#include "home/CityList.h"
#include "home/FilterSelectView.h"
#include "home/HomeHeadView.h"
#include "home/HomeUnlinkedRecords.h"
#include "home/HomeUserInfoModel.h"
#include "home/HomeViewModel.h"
#include "net/KeyValue.h"
#include "net/UserPersonalInfo.h"
#include "net/engine/ParseDictionaryData.h"
#include "orders/AboutTheListModel.h"
#include "profile/FollowListViewController.h"
#include "profile/PersonalFormRows.h"
#include "platform/core/Json.h"
#include "platform/core/Log.h"
#include "rentout/RentoutTags.h"
#include "rentout/RequirementRentRecodeModel.h"
#include "settings/DepartmentModel.h"
#include "settings/ShareModel.h"
#include "settings/UserModel.h"
#include "posts/OrderDetailsModel.h"
#include "posts/SkillManagementModel.h"
#include "posts/SkillsDetailsModel.h"

namespace {

using platform::Json;

// Passes one value through each class in turn and discards the results: the calls matter for what
// happens while they read. The value can have any shape, so a reader that expects an object may
// meet a number, a list, or an object whose keys are absent or hold another type.
void fillEveryModel(const Json& value) {
    using namespace muyou;
    (void)kv::scalarText(value);
    (void)kv::integerValue(value);
    (void)kv::textAt(value, "_id");
    (void)kv::integerAt(value, "_id");

    // The models are locals built anew on each call, so fields set from one value cannot carry
    // over into the next.
    UserPersonalInfo personal;
    personal.setValuesForKeysWithDictionary(value);
    areaModel area;
    area.setValuesForKeysWithDictionary(value);
    RequirementRentRecodeModel offer;
    offer.setValuesForKeysWithDictionary(value);
    // Getters such as tagNames() here and idValue() or tab() below are called after the fill;
    // called earlier, they would run without the input.
    RequirementSkillHeadModel category;
    category.setValuesForKeysWithDictionary(value);
    (void)category.tagNames();
    FilterSelectModel option;
    option.setValuesForKeysWithDictionary(value);
    HomeCollectionViewModel homeClass;
    homeClass.setValuesForKeysWithDictionary(value);
    (void)homeClass.idValue();

    if (const auto model = HomeViewModel::fromReply(value)) (void)model;
    (void)HomeViewModel::text(value);
    (void)HomeViewModel::integer(value);
    (void)HomeUserInfoModel::fromReply(value);
    (void)HomeUserRentInfoModel::fromReply(value);
    (void)PersonalLabelSettingModel::fromCatalogue(value);
    (void)AboutTheListModel::fromJson(value);
    (void)NotificationModel(value);
    (void)CityInfo::fromJson(value);
    (void)DepartmentModel::initWithData(value);
    (void)UserModel::initWithData(value);
    (void)ShareModel::initWithData(value);
    (void)WeChatOAuth::tokensOf(value);
    (void)WeChatOAuth::errcodeOf(value);
    (void)ConvertToCommonEmoticonsHelper::convertToSystemEmoticons(value);

    // The image addresses are read only when a post came out of the value.
    if (const auto post = HomeMoodDiaryModel::fromReply(value)) (void)diaryImageUrls(post->images);
    (void)ChatFriendActionUserModel::fromReply(value);
    ChatFriendActionPhotoModel photo;
    photo.setValuesForKeysWithDictionary(value);
    PretendFriendsDynamicModel pretend;
    pretend.setValuesForKeysWithDictionary(value);
    MyInfoModel info;
    info.setValuesForKeysWithDictionary(value);
    (void)followedUsersOf(value);
    // One input supplies both arguments: a record found in the value and the value as a whole.
    // Without followers the call is skipped.
    for (const Json& record : followersOf(value)) (void)personPageOpening(record, {value});
    SkillsDetailsModel skillPost;
    skillPost.setValuesForKeysWithDictionary(value);
    (void)skillPost.isClosed();
    (void)skillPost.rowValues();
    OrderDetailsModel order;
    order.setValuesForKeysWithDictionary(value);
    (void)order.tab();
    (void)order.badgeTitle(true);
    SkillManagementModel skill;
    skill.setValuesForKeysWithDictionary(value);

    // Both setters run on the same object, the second over whatever the first left, and both
    // exports start from that combined state.
    HeadParseData head;
    head.SetDictionary(value);
    head.SetDBDictionary(value);
    (void)head.convertToDictionary().dump();
    (void)head.convertToDBDictionary().dump();
}

}  // namespace

// The entry point libFuzzer runs once per input. For {"data":[{"_id":1}]} the models are filled
// twice, with the whole object and with the list under "data"; the inner record is not reached, as
// the descent stops after one level.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Named so that it lives until the function returns; an unnamed temporary would be destroyed
    // on this same line.
    platform::LogCapture quiet;
    const auto value = platform::JSONObject(std::span<const std::uint8_t>(data, size));
    if (!value) return 0;
    fillEveryModel(*value);
    // A scalar has nothing to step into and is filled just once, as itself; an empty list or
    // object adds no further fill.
    if (value->is_structured()) {
        for (const auto& item : *value) fillEveryModel(item);
    }
    return 0;
}
