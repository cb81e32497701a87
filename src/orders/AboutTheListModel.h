#pragma once
// One order as the two order lists receive it, and the rules by which every order screen turns
// its status fields into a tab, a mark, the controls of a row and the move of a tap.
//
// The record keeps each value as the reply carried it (a number stays a number, a text a text);
// keys it does not know are ignored, keys the reply lacks stay none. The rules read the values
// the way the lists always have: `canceled` by its integer value (not 0: cancelled), `endtime`
// equal to 1 (expired, unless cancelled), `status` 0 pending, 1 agreed, 2 refused.
//
// The presentation of a row is one pure function of the record and the side it is seen from
// (orderRow()), so the cells, the taps and the tests read the same table.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Json.h"

namespace muyou {

using platform::Json;

struct AboutTheListModel {
    std::optional<Json> area, friendCount, jid, rentalrange, useid, gender, orderid, willing, headPhotoUrl, mivuid,
        endtime, type, canceled, lenId, deleted, yid, reservationtime, wechartAccount, phone, ask, skill, nickname,
        reservation, age, status, reservationdate;

    // Filled from one object of a list reply's "data"; anything but an object gives an empty record.
    static AboutTheListModel fromJson(const Json& object);

    bool cancelled() const;
    bool expired() const;  // endtime 1 and not cancelled
    // Cancelled, expired or refused: it can only be deleted.
    bool isFinal() const;
    // The integer value of `willing` divided by 100, truncated toward zero.
    std::int64_t feeInYuan() const;
    // The integer value of `status`, none when absent or not a scalar.
    std::optional<std::int64_t> statusValue() const;
};

// A value as "%@" shows it: a text as it is, a number as its decimal text; empty for none.
std::string textOf(const std::optional<Json>& value);

// Which side of the order the viewer is on: the appointment side made it ("我的约单"), the
// rent side was booked ("我的租单").
enum class OrderSide { Appointment, Rent };

// The three tabs, left to right.
enum class OrderTab { Agreed, Pending, Refused };
inline constexpr const char* kOrderTabTitles[] = {"已同意", "待确认", "已拒绝"};
// The tab of a title; anything else (none included) is the agreed tab.
OrderTab orderTabOfTitle(const std::optional<std::string>& title);

// The tab an order is listed under by its status, none for a status other than 0, 1 and 2.
std::optional<OrderTab> orderTab(const AboutTheListModel& record);

// The orders of a list reply's "data", sorted into the three tabs in reply order.
struct OrderTabs {
    std::vector<AboutTheListModel> agreed, pending, refused;  // waitForConfirmOrder, underWayOrder, completedOrder
    std::vector<AboutTheListModel>& operator[](OrderTab tab);
    const std::vector<AboutTheListModel>& operator[](OrderTab tab) const;
    void clear();
};
OrderTabs sortIntoTabs(const Json& data);

// How one row shows and what a tap on it does.
struct OrderRow {
    enum class Mark { None, Cancelled, Expired };  // the stamp images "已取消" and "已失效"
    enum class Control { None, Call, AgreeAndRefuse };
    enum class Tap { AskToDelete, OpenDetail };

    Mark mark = Mark::None;
    bool deleteIcon = false;  // the small "删除--点击" beside the name
    bool greyIcons = false;   // the timeline icons
    Control control = Control::None;
    Tap tap = Tap::OpenDetail;

    bool operator==(const OrderRow&) const = default;
};
OrderRow orderRow(const AboutTheListModel& record, OrderSide side);

// The texts a list row shows.
std::string tagsAndFeeText(const AboutTheListModel& record);  // "%@  %d/小时"
std::string dateAndTimeText(const AboutTheListModel& record);  // "%@ %@"
// The sex badge image: "女--1" for gender 1, "男--1" for 2, none otherwise.
std::optional<std::string> sexBadgeImage(const std::optional<Json>& gender);

}  // namespace muyou
