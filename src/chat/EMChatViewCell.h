#pragma once
// The rows of the chat table: EMChatTimeCell shows a time text; EMChatViewCell (on
// EMChatViewBaseCell) shows a message with the sender's head image, the bubble of its kind and,
// on my messages, a status box left of the bubble: the resend button (pending or failed), the
// turning indicator (delivering) or the read mark "已读" (delivered and read by the peer).
//
// A message cell is built for one side and one kind, its reuse identifier
// (cellIdentifierForMessageModel), and then shows any model of that side and kind. Its status
// box has no state of its own: it is recomputed from the IM message at every layout.
//
// Row heights come from the class (tableView:heightForRowAtIndexPath:withObject:) without a
// cell: max(minimum, truncated bubble height + 25) + 8, the minimum 50, or 70 for received group
// messages.

#include <memory>
#include <string>

#include "chat/EMChatBubbleViews.h"
#include "chat/MessageModel.h"
#include "platform/views/lists/TableViewCell.h"
#include "ui/base/ResponderRouter.h"

namespace platform {
class ActivityIndicatorView;
class Button;
class ImageView;
class Label;
class TableView;
}  // namespace platform

namespace muyou {

class EMChatTimeCell : public platform::TableViewCell {
public:
    static constexpr const char* reuseIdentifier = "MessageCellTime";
    EMChatTimeCell();
    std::string className() const override { return "EMChatTimeCell"; }
};

class EMChatViewBaseCell : public platform::TableViewCell, public EventRouter {
public:
    EMChatViewBaseCell(const std::shared_ptr<MessageModel>& model, std::string reuseIdentifier);
    ~EMChatViewBaseCell() override;
    std::string className() const override { return "EMChatViewBaseCell"; }

    const std::shared_ptr<MessageModel>& messageModel() const { return messageModel_; }
    virtual void setMessageModel(std::shared_ptr<MessageModel> model);

    // "MessageCell" + "Sender" or "Receiver" + "Text", "Image", "Video", "Location", "Audio" or
    // nothing.
    static std::string cellIdentifierForMessageModel(const MessageModel& model);
    static double tableViewHeightForRow(const MessageModel& model);

    platform::ImageView& headImageView() const { return *headImageView_; }
    platform::Label& nameLabel() const { return *nameLabel_; }
    EMChatBaseBubbleView* bubbleView() const { return bubbleView_.get(); }

    void layoutSubviews() override;

protected:
    virtual void setupSubviewsForMessageModel(const MessageModel& model);
    void headImagePressed();

    std::shared_ptr<platform::ImageView> headImageView_;
    std::shared_ptr<platform::Label> nameLabel_;
    std::shared_ptr<EMChatBaseBubbleView> bubbleView_;
    std::shared_ptr<MessageModel> messageModel_;
};

class EMChatViewCell : public EMChatViewBaseCell {
public:
    EMChatViewCell(const std::shared_ptr<MessageModel>& model, std::string reuseIdentifier);
    std::string className() const override { return "EMChatViewCell"; }

    bool canBecomeFirstResponder() const override { return true; }
    void setMessageModel(std::shared_ptr<MessageModel> model) override;
    void layoutSubviews() override;

    static std::shared_ptr<EMChatBaseBubbleView> bubbleViewForMessageModel(const MessageModel& model);
    static double bubbleViewHeightForMessageModel(const MessageModel& model);
    // The row height of a message (the header's rule).
    static double tableViewHeightForRow(const MessageModel& model);

    void retryButtonPressed();

    // The status box and its views; none on received messages.
    platform::View* activityView() const { return activityView_.get(); }
    platform::ActivityIndicatorView* activtiy() const { return activtiy_.get(); }
    platform::Button* retryButton() const { return retryButton_.get(); }
    platform::Label* hasRead() const { return hasRead_.get(); }

protected:
    void setupSubviewsForMessageModel(const MessageModel& model) override;

private:
    std::shared_ptr<platform::View> activityView_;
    std::shared_ptr<platform::ActivityIndicatorView> activtiy_;
    std::shared_ptr<platform::Button> retryButton_;
    std::shared_ptr<platform::Label> hasRead_;
};

}  // namespace muyou
