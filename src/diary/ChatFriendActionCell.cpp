/*
 * Sizes the photo item from the screen: 390 points wide give a side of 90.
 */
#include "diary/ChatFriendActionCell.h"

#include "platform/views/core/Screen.h"

namespace muyou {

double ChatFriendActionCell::itemSide() { return (platform::Screen::main().points.width - 120) / 3; }

ChatFriendActionCell::ChatFriendActionCell() : HomeMoodDiaryCell(itemSide()) {}

}  // namespace muyou
