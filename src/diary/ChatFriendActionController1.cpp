#include "diary/ChatFriendActionController1.h"

namespace muyou {

void ChatFriendActionController1::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitleLabelString("租友动态");
}

}  // namespace muyou
