/*
 * Ties the keys of a skill post record to the model's fields, through one static table that all
 * instances share.
 */
#include "posts/SkillManagementModel.h"

namespace muyou {

const KeyTable& SkillManagementModel::keyTable() const {
    using M = SkillManagementModel;
    static const KeyTable table = KeyTable::of<M>({
        {"rentalrange", &M::rentalrange},
        {"datetime", &M::datetime},
        {"count", &M::count},
        {"type", &M::type},
        {"_id", &M::_id},
        {"endtime", &M::endtime},
    });
    return table;
}

}  // namespace muyou
