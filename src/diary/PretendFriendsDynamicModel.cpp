/*
 * Maps each reply key to the member of the same name, for the base model to use through
 * keyTable().
 */
#include "diary/PretendFriendsDynamicModel.h"

namespace muyou {

const KeyTable& PretendFriendsDynamicModel::keyTable() const {
    using M = PretendFriendsDynamicModel;
    // Built on the first call and shared by all records, since it holds member pointers, not
    // values.
    static const KeyTable table = KeyTable::of<M>({
        {"_id", &M::_id},
        {"number", &M::number},
        {"createTime", &M::createTime},
        {"gender", &M::gender},
        {"isPraise", &M::isPraise},
        {"photoid", &M::photoid},
        {"praiseCount", &M::praiseCount},
        {"readCount", &M::readCount},
        {"dyname", &M::dyname},
        {"headPhotoUrl", &M::headPhotoUrl},
        {"images", &M::images},
        {"personChatId", &M::personChatId},
    });
    return table;
}

}  // namespace muyou
