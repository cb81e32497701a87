#pragma once
// One conversation row of the conversation list, 70 high: the peer's head image at the left
// (the placeholder "约单头像加载" until it arrives), the nickname, the last message under it, its
// time at the right, and a red unread badge over the head image's top right corner. The four
// texts are kept in properties and copied into the labels at every layout pass.
//
// The badge: hidden below 1; otherwise shown in front with the count, in 15 points for 1 to 9,
// 14 for 10 to 98 and 12 for 99 and more (badgeFontSize). Selecting or highlighting the row keeps
// a shown badge red.

#include <memory>
#include <optional>
#include <string>

#include "platform/views/lists/TableViewCell.h"

namespace platform {
class Label;
}

namespace muyou {

class ChatListCell : public platform::TableViewCell {
public:
    static constexpr const char* reuseIdentifier = "chatListCell";
    static constexpr double rowHeight = 70;

    explicit ChatListCell(platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
                          std::string reuseIdentifier = {});
    ~ChatListCell() override;
    std::string className() const override { return "ChatListCell"; }

    std::string name;        // the peer's nickname
    std::string detailMsg;   // the last message
    std::string time;        // its time
    long unreadCount = 0;    // unread messages

    // Loads the head image at `url` (none or empty: the placeholder stays).
    void refresh(const std::optional<std::string>& url);

    // The badge's font size for a count; none when the badge is hidden.
    static std::optional<double> badgeFontSize(long count);

    platform::Label& nameLabel() const { return *nameLabel_; }
    platform::Label& timeLabel() const { return *timeLabel_; }
    platform::Label& lastConveration() const { return *lastConveration_; }
    platform::Label& unreadLabel() const { return *unreadLabel_; }

    void layoutSubviews() override;
    void setSelected(bool selected, bool animated = false) override;
    void setHighlighted(bool highlighted, bool animated = false) override;

private:
    void keepBadgeRed();

    std::shared_ptr<platform::Label> nameLabel_, timeLabel_, lastConveration_, unreadLabel_;
    platform::ViewRef line_;
};

}  // namespace muyou
