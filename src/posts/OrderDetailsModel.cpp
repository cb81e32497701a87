/*
 * Turns an order's numeric status into the tab that lists it and the badge it shows, and binds
 * reply keys to fields. Both switches cover 0 to 5 and give none otherwise, so a new status has to
 * be added to each.
 */
#include "posts/OrderDetailsModel.h"

namespace muyou {

std::optional<OrderDetailsModel::Tab> OrderDetailsModel::tab() const {
    switch (status) {
        case 0: case 3: case 4: return Tab::WaitForConfirm;
        case 5: return Tab::UnderWay;
        case 1: case 2: return Tab::Completed;
        default: return std::nullopt;
    }
}

std::optional<std::string> OrderDetailsModel::badgeTitle(bool isSkill) const {
    switch (status) {
        // The one status where needAccept counts. Any value but 1 reads the same as status 4.
        case 0: return needAccept == 1 ? "未处理" : "待确认";
        case 1: return "已完成";
        case 2: return "已取消";
        case 3: return isSkill ? "待付款" : "请付款";
        case 4: return "待确认";
        case 5: return "进行中";
        default: return std::nullopt;
    }
}

const KeyTable& OrderDetailsModel::keyTable() const {
    using M = OrderDetailsModel;
    // Built on the first call and shared by all orders: it holds member pointers, not one order's
    // values.
    static const KeyTable table = KeyTable::of<M>({
        {"_id", &M::_id},
        {"orderId", &M::orderId},
        {"status", &M::status},
        {"needAccept", &M::needAccept},
        {"nickname", &M::nickname},
        {"headPhotoUrl", &M::headPhotoUrl},
        {"gender", &M::gender},
        {"age", &M::age},
        {"friendCount", &M::friendCount},
        {"phone", &M::phone},
        {"personChatId", &M::personChatId},
        {"type", &M::type},
    });
    return table;
}

}  // namespace muyou
