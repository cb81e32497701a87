/*
 * Tells whether a skill record is closed and pairs its JSON keys with the members behind them.
 */
#include "wallet/SkillsDetailsModel.h"

#include "net/KeyValue.h"

namespace muyou {

bool SkillsDetailsModel::isClosed() const {
    // A missing type counts as closed, as does one that is 0 or cannot be read as an integer.
    if (!type) return true;
    return kv::integerValue(platform::Json(*type)).value_or(0) == 0;
}

const KeyTable& SkillsDetailsModel::keyTable() const {
    using M = SkillsDetailsModel;
    // Built on the first call and shared by all instances, since it holds member pointers and no
    // values.
    static const KeyTable table = KeyTable::of<M>({
        {"_id", &M::_id},
        {"rentalrange", &M::rentalrange},
        {"price", &M::price},
        {"gender", &M::gender},
        {"age", &M::age},
        {"datetime", &M::datetime},
        {"timequantum", &M::timequantum},
        {"phone", &M::phone},
        {"wechat", &M::wechat},
        {"ask", &M::ask},
        {"type", &M::type},
        {"validity", &M::validity},
        {"struts", &M::struts},
        {"userId", &M::userId},
        {"updatetime", &M::updatetime},
        {"address", &M::address},
        {"imgurl", &M::imgurl},
        {"obtype", &M::obtype},
    });
    return table;
}

}  // namespace muyou
