/*
 * Builds, fills and lays out the rows of a chat table. Construction creates the views for one side
 * and kind, setMessageModel passes the model to the name label, head image and bubble and has the
 * bubble size itself, and layoutSubviews then works outwards from the head image: bubble beside
 * the head, status box beside the bubble. Filling comes before layout, since layout reads the
 * bubble's size. Row heights are computed statically from the same offsets, so the two must change
 * together. Taps on the head image and the resend button leave as router events.
 */
#include "chat/EMChatViewCell.h"

#include <algorithm>
#include <cmath>

#include "chat/ChatRouterEvents.h"
#include "platform/media/Image.h"
#include "platform/views/controls/ActivityIndicatorView.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/GestureRecognizer.h"
#include "platform/views/web/WebImage.h"
#include "ui/lists/HeadImage.h"

namespace muyou {

using platform::Color;
using platform::Image;
using platform::Rect;
using platform::View;

namespace {

constexpr double kHeadSide = 40;
constexpr double kHeadTop = 8;
constexpr double kHeadMargin = 5;
constexpr double kBubbleGap = 5;
constexpr double kStatusSide = 20;
// Top of a received bubble when the name label shows above it; the label itself starts at the head
// image's top, 8. With messageType 0 there is no name and the bubble starts at 8 too.
constexpr double kGroupBubbleTop = 25;

// The result ends the reuse identifier, so these numbers must agree with the cases of
// bubbleViewForMessageModel. An unlisted type gives "", so my message of such a type gets
// "MessageCellSender".
const char* kindName(int type) {
    switch (type) {
        case 1: return "Text";
        case 2: return "Image";
        case 3: return "Video";
        case 4: return "Location";
        case 5: return "Audio";
        default: return "";
    }
}

}  // namespace

// --- Time row ---

EMChatTimeCell::EMChatTimeCell() : TableViewCell(platform::TableViewCellStyle::Default, reuseIdentifier) {
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    setBackgroundColor(Color::clear());
    textLabel().setBackgroundColor(Color::clear());
    textLabel().setTextAlignment(platform::TextAlignment::Center);
    textLabel().setFont(platform::Font::system(16));
    textLabel().setTextColor(Color::gray());
}

// --- Base message row ---

EMChatViewBaseCell::EMChatViewBaseCell(const std::shared_ptr<MessageModel>& model, std::string reuseIdentifier)
    : TableViewCell(platform::TableViewCellStyle::Default, std::move(reuseIdentifier)) {
    headImageView_ = View::make<platform::ImageView>(Rect(0, kHeadTop, kHeadSide, kHeadSide));
    headImageView_->addGestureRecognizer(
        std::make_shared<platform::TapGestureRecognizer>([this](platform::GestureRecognizer&) { headImagePressed(); }));
    headImageView_->setUserInteractionEnabled(true);
    headImageView_->setBackgroundColor(Color::clear());
    contentView().addSubview(headImageView_);

    nameLabel_ = View::make<platform::Label>(Rect());
    nameLabel_->setBackgroundColor(Color::clear());
    nameLabel_->setTextColor(Color::gray());
    nameLabel_->setTextAlignment(platform::TextAlignment::Left);
    nameLabel_->setFont(platform::Font::system(12));
    contentView().addSubview(nameLabel_);

    if (model) setupSubviewsForMessageModel(*model);
}

EMChatViewBaseCell::~EMChatViewBaseCell() = default;

// A null model is stored but leaves the views as they were. Layout is requested because the side
// and the status box are worked out in layoutSubviews, not here.
void EMChatViewBaseCell::setMessageModel(std::shared_ptr<MessageModel> model) {
    messageModel_ = std::move(model);
    if (!messageModel_) return;
    nameLabel_->setHidden(messageModel_->messageType == 0);
    showHeadImage(*headImageView_, messageModel_->headImageURL, "chatListCellHead");
    setNeedsLayout();
}

void EMChatViewBaseCell::setupSubviewsForMessageModel(const MessageModel& model) {
    // The bounds may still be empty during construction, so 320 stands in until layoutSubviews
    // uses the real width.
    const double width = bounds().width() > 0 ? bounds().width() : 320;
    headImageView_->setFrame(Rect(model.isSender ? width - kHeadSide - kHeadMargin : kHeadMargin, kHeadTop,
                                  kHeadSide, kHeadSide));
}

std::string EMChatViewBaseCell::cellIdentifierForMessageModel(const MessageModel& model) {
    return std::string("MessageCell") + (model.isSender ? "Sender" : "Receiver") + kindName(model.type);
}

double EMChatViewBaseCell::tableViewHeightForRow(const MessageModel&) { return 48; }

void EMChatViewBaseCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    const bool mine = messageModel_ && messageModel_->isSender;
    const double width = bounds().width();
    headImageView_->setFrame(Rect(mine ? width - kHeadSide - kHeadMargin : kHeadMargin, kHeadTop, kHeadSide, kHeadSide));
    // Fitting serves only to get the text's height: x and the width of 180 are fixed, so a long
    // name does not widen the label.
    nameLabel_->sizeToFit();
    nameLabel_->setFrame(Rect(kHeadSide + 15, headImageView_->frame().y(), 180, nameLabel_->frame().height()));
}

void EMChatViewBaseCell::headImagePressed() {
    muyou::routerEventWithName(*this, kRouterEventChatHeadImageTapEventName, {{kMessageKey, messageModel_}});
}

// --- Message row ---

EMChatViewCell::EMChatViewCell(const std::shared_ptr<MessageModel>& model, std::string reuseIdentifier)
    : EMChatViewBaseCell(nullptr, std::move(reuseIdentifier)) {
    // The base constructor cannot reach this class's setup; it runs here instead.
    if (model) setupSubviewsForMessageModel(*model);
    headImageView_->setClipsToBounds(true);
    headImageView_->setCornerRadius(3);
}

// Each call adds a new set of views, so it belongs to construction and runs once per cell. The
// status views are created for my messages only and stay null otherwise, which is why
// layoutSubviews tests for them.
void EMChatViewCell::setupSubviewsForMessageModel(const MessageModel& model) {
    EMChatViewBaseCell::setupSubviewsForMessageModel(model);
    if (model.isSender) {
        activityView_ = View::make(Rect(0, 0, kStatusSide, kStatusSide));
        activityView_->setHidden(true);
        contentView().addSubview(activityView_);

        retryButton_ = View::make<platform::Button>(platform::ButtonType::System);
        retryButton_->setFrame(Rect(0, 0, kStatusSide, kStatusSide));
        retryButton_->setBackgroundImage(Image::named("messageSendFail.png"));
        retryButton_->addTarget(platform::ControlEventTouchUpInside, [this](platform::Control&) { retryButtonPressed(); });
        activityView_->addSubview(retryButton_);

        activtiy_ = View::make<platform::ActivityIndicatorView>(platform::ActivityIndicatorStyle::Gray);
        activtiy_->setBackgroundColor(Color::clear());
        activityView_->addSubview(activtiy_);

        hasRead_ = View::make<platform::Label>(Rect());
        hasRead_->setText("已读");
        hasRead_->setTextAlignment(platform::TextAlignment::Center);
        hasRead_->setFont(platform::Font::system(12));
        hasRead_->sizeToFit();
        activityView_->addSubview(hasRead_);
    }
    bubbleView_ = bubbleViewForMessageModel(model);
    if (bubbleView_) contentView().addSubview(bubbleView_);
}

void EMChatViewCell::setMessageModel(std::shared_ptr<MessageModel> model) {
    EMChatViewBaseCell::setMessageModel(std::move(model));
    if (!messageModel_) return;
    // For messageType 0 the base class has already hidden the label, so its text is left alone;
    // otherwise the name shows on received messages only.
    if (messageModel_->messageType != 0) {
        nameLabel_->setText(messageModel_->nickName);
        nameLabel_->setHidden(messageModel_->isSender);
    }
    if (bubbleView_) {
        bubbleView_->setModel(messageModel_);
        // layoutSubviews moves the bubble but keeps this size, so it has to be renewed whenever
        // the model changes.
        bubbleView_->sizeToFit();
    }
}

void EMChatViewCell::layoutSubviews() {
    EMChatViewBaseCell::layoutSubviews();
    if (!messageModel_) return;
    const Rect head = headImageView_->frame();
    if (!messageModel_->isSender) {
        if (bubbleView_) {
            Rect frame = bubbleView_->frame();
            frame.origin = {50, messageModel_->messageType == 0 ? head.y() : kGroupBubbleTop};
            bubbleView_->setFrame(frame);
        }
        return;
    }
    // Hidden first on each pass so that a reused cell drops the mark of its previous message. Only
    // status 2 with a read acknowledgement shows it again, and the box width chosen below depends
    // on this flag.
    if (hasRead_) hasRead_->setHidden(true);
    if (activityView_) {
        switch (messageModel_->status()) {
            case 0:
            case 3:
                activityView_->setHidden(false);
                activtiy_->stopAnimating();
                activtiy_->setHidden(true);
                retryButton_->setHidden(false);
                break;
            case 1:
                activityView_->setHidden(false);
                retryButton_->setHidden(true);
                activtiy_->setHidden(false);
                activtiy_->startAnimating();
                break;
            case 2:
                activtiy_->stopAnimating();
                retryButton_->setHidden(true);
                if (messageModel_->isReadAcknowledged()) {
                    activityView_->setHidden(false);
                    hasRead_->setHidden(false);
                } else {
                    activityView_->setHidden(true);
                }
                break;
            default:
                break;
        }
    }
    // Without a bubble, an empty rectangle at the head's corner stands in, so the status box still
    // has something to sit beside.
    Rect bubble = bubbleView_ ? bubbleView_->frame() : Rect(head.x(), head.y(), 0, 0);
    if (bubbleView_) {
        // Placed from the right: in a cell 320 wide the head is at x 275, so a bubble 200 wide
        // starts at 275 - 200 - 5 = 70 and a status box 20 wide at 70 - 20 - 5 = 45.
        bubble.origin = {head.x() - bubble.width() - kBubbleGap, head.y()};
        bubbleView_->setFrame(bubble);
    }
    if (activityView_) {
        // The box takes the read label's fitted width while that shows, so its right edge stays 5
        // points from the bubble in either case.
        const double width = hasRead_->isHidden() ? kStatusSide : hasRead_->frame().width();
        Rect box = activityView_->frame();
        box.size.width = width;
        box.origin.x = bubble.x() - width - kBubbleGap;
        box.origin.y = bubble.midY() - box.height() / 2;
        activityView_->setFrame(box);
    }
}

std::shared_ptr<EMChatBaseBubbleView> EMChatViewCell::bubbleViewForMessageModel(const MessageModel& model) {
    switch (model.type) {
        case 1: return View::make<EMChatTextBubbleView>();
        case 2: return View::make<EMChatImageBubbleView>();
        case 3: return View::make<EMChatVideoBubbleView>();
        case 4: return View::make<EMChatLocationBubbleView>();
        case 5: return View::make<EMChatAudioBubbleView>();
        default: return nullptr;
    }
}

// Video shares the image rule, which its bubble class inherits. An unlisted type counts as 40
// although no bubble is made for it, so its row is 40 + 25 + 8 = 73 high.
double EMChatViewCell::bubbleViewHeightForMessageModel(const MessageModel& model) {
    switch (model.type) {
        case 1: return EMChatTextBubbleView::heightForBubbleWithObject(model);
        case 2: return EMChatImageBubbleView::heightForBubbleWithObject(model);
        case 3: return EMChatImageBubbleView::heightForBubbleWithObject(model);
        case 4: return EMChatLocationBubbleView::heightForBubbleWithObject(model);
        case 5: return EMChatAudioBubbleView::heightForBubbleWithObject(model);
        default: return 40;
    }
}

// The 25 matches a received group bubble's top, which leaves about 8 below it. A bubble 40.6 high
// truncates to 40, giving max(50, 65) + 8 = 73, or max(70, 65) + 8 = 78 for a received group
// message.
double EMChatViewCell::tableViewHeightForRow(const MessageModel& model) {
    const double bubble = std::trunc(bubbleViewHeightForMessageModel(model));
    const double minimum = (!model.isSender && model.messageType != 0) ? 70 : 50;
    return std::max(minimum, bubble + 25) + 8;
}

void EMChatViewCell::retryButtonPressed() {
    // The cell must already be held by a shared pointer here. The event carries the cell rather
    // than the model, so a handler reaches the message through messageModel().
    auto self = std::static_pointer_cast<EMChatViewCell>(sharedFromThis());
    muyou::routerEventWithName(*this, kResendButtonTapEventName, {{kShouldResendCell, self}});
}

}  // namespace muyou
