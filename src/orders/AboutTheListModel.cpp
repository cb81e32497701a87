#include "orders/AboutTheListModel.h"

#include <fmt/format.h>

#include "net/KeyValue.h"

namespace muyou {

namespace {

const kv::Field<AboutTheListModel> kOrderFields[] = {
    {"area", &AboutTheListModel::area},
    {"friendCount", &AboutTheListModel::friendCount},
    {"jid", &AboutTheListModel::jid},
    {"rentalrange", &AboutTheListModel::rentalrange},
    {"useid", &AboutTheListModel::useid},
    {"gender", &AboutTheListModel::gender},
    {"orderid", &AboutTheListModel::orderid},
    {"willing", &AboutTheListModel::willing},
    {"headPhotoUrl", &AboutTheListModel::headPhotoUrl},
    {"mivuid", &AboutTheListModel::mivuid},
    {"endtime", &AboutTheListModel::endtime},
    {"type", &AboutTheListModel::type},
    {"canceled", &AboutTheListModel::canceled},
    {"lenId", &AboutTheListModel::lenId},
    {"deleted", &AboutTheListModel::deleted},
    {"yid", &AboutTheListModel::yid},
    {"reservationtime", &AboutTheListModel::reservationtime},
    {"wechartAccount", &AboutTheListModel::wechartAccount},
    {"phone", &AboutTheListModel::phone},
    {"ask", &AboutTheListModel::ask},
    {"skill", &AboutTheListModel::skill},
    {"nickname", &AboutTheListModel::nickname},
    {"reservation", &AboutTheListModel::reservation},
    {"age", &AboutTheListModel::age},
    {"status", &AboutTheListModel::status},
    {"reservationdate", &AboutTheListModel::reservationdate},
};

std::int64_t integerOf(const std::optional<Json>& value) {
    return value ? kv::integerValue(*value).value_or(0) : 0;
}

}  // namespace

AboutTheListModel AboutTheListModel::fromJson(const Json& object) {
    AboutTheListModel record;
    kv::fill(record, object, kOrderFields);
    return record;
}

bool AboutTheListModel::cancelled() const { return integerOf(canceled) != 0; }

bool AboutTheListModel::expired() const {
    return !cancelled() && endtime && kv::integerValue(*endtime) == 1 && !endtime->is_boolean();
}

bool AboutTheListModel::isFinal() const { return cancelled() || expired() || statusValue() == 2; }

std::int64_t AboutTheListModel::feeInYuan() const { return integerOf(willing) / 100; }

std::optional<std::int64_t> AboutTheListModel::statusValue() const {
    return status ? kv::integerValue(*status) : std::nullopt;
}

std::string textOf(const std::optional<Json>& value) {
    return value ? kv::scalarText(*value).value_or("") : std::string();
}

OrderTab orderTabOfTitle(const std::optional<std::string>& title) {
    if (title == kOrderTabTitles[1]) return OrderTab::Pending;
    if (title == kOrderTabTitles[2]) return OrderTab::Refused;
    return OrderTab::Agreed;
}

std::optional<OrderTab> orderTab(const AboutTheListModel& record) {
    switch (record.statusValue().value_or(-1)) {
        case 0: return OrderTab::Pending;
        case 1: return OrderTab::Agreed;
        case 2: return OrderTab::Refused;
        default: return std::nullopt;
    }
}

std::vector<AboutTheListModel>& OrderTabs::operator[](OrderTab tab) {
    return tab == OrderTab::Pending ? pending : tab == OrderTab::Refused ? refused : agreed;
}

const std::vector<AboutTheListModel>& OrderTabs::operator[](OrderTab tab) const {
    return tab == OrderTab::Pending ? pending : tab == OrderTab::Refused ? refused : agreed;
}

void OrderTabs::clear() {
    agreed.clear();
    pending.clear();
    refused.clear();
}

OrderTabs sortIntoTabs(const Json& data) {
    OrderTabs tabs;
    if (!data.is_array()) return tabs;
    for (const auto& element : data) {
        if (!element.is_object()) continue;
        auto record = AboutTheListModel::fromJson(element);
        if (const auto tab = orderTab(record)) tabs[*tab].push_back(std::move(record));
    }
    return tabs;
}

OrderRow orderRow(const AboutTheListModel& record, OrderSide side) {
    const auto finalRow = [](OrderRow::Mark mark) {
        return OrderRow{.mark = mark, .deleteIcon = true, .greyIcons = true, .tap = OrderRow::Tap::AskToDelete};
    };
    const auto status = record.statusValue();
    if (status == 2) return finalRow(OrderRow::Mark::None);
    if (record.cancelled()) return finalRow(OrderRow::Mark::Cancelled);
    if (record.expired()) return finalRow(OrderRow::Mark::Expired);
    OrderRow row;
    if (status == 1 && side == OrderSide::Appointment) row.control = OrderRow::Control::Call;
    if (status == 0 && side == OrderSide::Rent) row.control = OrderRow::Control::AgreeAndRefuse;
    return row;
}

std::string tagsAndFeeText(const AboutTheListModel& record) {
    return fmt::format("{}  {}/小时", textOf(record.skill), record.feeInYuan());
}

std::string dateAndTimeText(const AboutTheListModel& record) {
    return fmt::format("{} {}", textOf(record.reservationdate), textOf(record.reservationtime));
}

std::optional<std::string> sexBadgeImage(const std::optional<Json>& gender) {
    const auto value = gender ? kv::integerValue(*gender) : std::nullopt;
    if (value == 1) return "女--1";
    if (value == 2) return "男--1";
    return std::nullopt;
}

}  // namespace muyou
