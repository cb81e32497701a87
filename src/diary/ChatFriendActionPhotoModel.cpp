/*
 * Ties the keys of a post record to the fields they fill.
 */
#include "diary/ChatFriendActionPhotoModel.h"

namespace muyou {

const KeyTable& ChatFriendActionPhotoModel::keyTable() const {
    using M = ChatFriendActionPhotoModel;
    // Built on the first call and shared by every instance, which works because it holds member
    // pointers, not values.
    static const KeyTable table = KeyTable::of<M>({
        {"_id", &M::_id},
        {"date", &M::date},
        {"dyname", &M::dyname},
        {"images", &M::images},
        {"personalid", &M::personalid},
        {"ispraise", &M::ispraise},
        {"readCount", &M::readCount},
        {"praiseUser", &M::praiseUser},
        {"praiseCount", &M::praiseCount},
    });
    return table;
}

}  // namespace muyou
