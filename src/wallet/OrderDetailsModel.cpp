/*
 * Pairs each text key with the member of the model that belongs to it.
 */
#include "wallet/OrderDetailsModel.h"

namespace muyou {

const KeyTable& OrderDetailsModel::keyTable() const {
    using M = OrderDetailsModel;
    // Built on the first call and kept; it holds pointers to members, not to an object, so one
    // table serves every instance.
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
