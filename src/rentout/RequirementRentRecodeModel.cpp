/*
 * Ties the record's sixteen key strings to the members of the same spelling.
 */
#include "rentout/RequirementRentRecodeModel.h"

namespace muyou {

const KeyTable& RequirementRentRecodeModel::keyTable() const {
    using M = RequirementRentRecodeModel;
    // Built on the first call and shared by all records, so the returned reference stays valid
    // after the record is gone.
    static const KeyTable table = KeyTable::of<M>({
        {"ask", &M::ask},
        {"rentalrange", &M::rentalrange},
        {"skill", &M::skill},
        {"personalimages", &M::personalimages},
        {"_id", &M::_id},
        {"createTime", &M::createTime},
        {"delTime", &M::delTime},
        {"endtime", &M::endtime},
        {"obtype", &M::obtype},
        {"phone", &M::phone},
        {"price", &M::price},
        {"starttime", &M::starttime},
        {"type", &M::type},
        {"updatetime", &M::updatetime},
        {"userId", &M::userId},
        {"wechat", &M::wechat},
    });
    return table;
}

}  // namespace muyou
