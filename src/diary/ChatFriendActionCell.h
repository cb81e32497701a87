#pragma once
// One photo of a post in the collection moments feed: the diary's photo item
// (diary/HomeMoodDiaryCell.h), (W - 120) / 3 square.

#include <string>

#include "diary/HomeMoodDiaryCell.h"

namespace muyou {

class ChatFriendActionCell : public HomeMoodDiaryCell {
public:
    static constexpr const char* reuseIdentifier = "ChatFriendActionCell";
    // The side of an item: (W - 120) / 3.
    static double itemSide();

    ChatFriendActionCell();
    std::string className() const override { return "ChatFriendActionCell"; }
};

}  // namespace muyou
