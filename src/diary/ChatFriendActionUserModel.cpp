/*
 * Turns one reply element into a post record, using a table that ties each key to its field.
 */
#include "diary/ChatFriendActionUserModel.h"

namespace muyou {

std::shared_ptr<ChatFriendActionUserModel> ChatFriendActionUserModel::fromReply(const platform::Json& element) {
    auto model = std::make_shared<ChatFriendActionUserModel>();
    // Returns null when the filling fails, so a caller must check before storing the record, as
    // the feed does.
    if (!model->setValuesForKeysWithDictionary(element)) return nullptr;
    return model;
}

const KeyTable& ChatFriendActionUserModel::keyTable() const {
    using M = ChatFriendActionUserModel;
    // The table is built once and shared; a new field needs its entry here to be filled.
    static const KeyTable table = KeyTable::of<M>({
        {"_id", &M::_id},
        {"age", &M::age},
        {"area", &M::area},
        {"createTime", &M::createTime},
        {"gender", &M::gender},
        {"isPraise", &M::isPraise},
        {"photoid", &M::photoid},
        {"praiseCount", &M::praiseCount},
        {"readCount", &M::readCount},
        {"dyname", &M::dyname},
        {"headPhotoUrl", &M::headPhotoUrl},
        {"images", &M::images},
        {"nickname", &M::nickname},
        {"personChatId", &M::personChatId},
    });
    return table;
}

}  // namespace muyou
