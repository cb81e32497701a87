#pragma once
// The bubbles of chat rows: the kind-specific content of a message (text with tappable links,
// picture, video thumbnail with a play button, voice with its seconds and wave, map preview with
// the address) on the sender's or the receiver's bubble background. The cell gives a bubble its
// model (setModel), sizes it (sizeToFit: each bubble's own rule, the argument ignored) and lays
// it out; row heights come from the classes' heightForBubbleWithObject without a bubble.
//
// The content area: 5 points off the width on the arrow's side (right for mine, left for
// received), then 8 points inset all round: x 8 (mine) or 13, y 8, width W - 21, height H - 16.
//
// Taps become router events (ChatRouterEvents.h) carrying the model under "message".

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "chat/MessageModel.h"
#include "platform/core/LinkDetector.h"
#include "platform/views/core/View.h"
#include "platform/views/text/TextLayout.h"
#include "ui/base/ResponderRouter.h"

namespace platform {
class Button;
class GestureRecognizer;
class ImageView;
class Label;
}  // namespace platform

namespace muyou {

// An index that lies in no text.
inline constexpr std::size_t NSNotFound = std::size_t(-1);

class EMChatBaseBubbleView : public platform::View {
public:
    EMChatBaseBubbleView();
    ~EMChatBaseBubbleView() override;
    std::string className() const override { return "EMChatBaseBubbleView"; }

    const std::shared_ptr<MessageModel>& model() const { return model_; }
    // Keeps the model and puts the side's background on.
    virtual void setModel(std::shared_ptr<MessageModel> model);
    static double heightForBubbleWithObject(const MessageModel& model);
    platform::ImageView& backImageView() const { return *backImageView_; }
    // Sets the progress slot's value; there is no progress view, so nothing changes.
    void progress(double value);

protected:
    // The rectangle content is drawn in (as the header says).
    platform::Rect contentArea() const;
    virtual void bubbleViewPressed(platform::GestureRecognizer& tap);
    // Raises `name` with the model as "message" (and `more`) up the responder chain.
    void raise(const char* name, RouterUserInfo more = {});

    std::shared_ptr<MessageModel> model_;
    std::shared_ptr<platform::ImageView> backImageView_;
    std::shared_ptr<platform::View> progressView_;  // never created
};

class EMChatTextBubbleView : public EMChatBaseBubbleView {
public:
    EMChatTextBubbleView();
    std::string className() const override { return "EMChatTextBubbleView"; }

    static platform::Font textLabelFont();
    static double lineSpacing() { return 0; }
    static platform::LineBreakMode textLabelLineBreakModel();

    void setModel(std::shared_ptr<MessageModel> model) override;
    platform::Size sizeThatFits(platform::Size size) const override;
    void layoutSubviews() override;
    static double heightForBubbleWithObject(const MessageModel& model);

    // The UTF-16 index of the character under `point` (bubble coordinates), or NSNotFound,
    // found line by line as a typesetter sees the label's text in the label's frame.
    std::size_t characterIndexAtPoint(platform::Point point) const;
    // Underlines the links, grey the one holding `index`, blue the others.
    void highlightLinksWithIndex(std::size_t index);
    // location < index < location + length: a link's first character does not count.
    static bool isIndex(std::size_t index, std::size_t location, std::size_t length);

    platform::Label& textLabel() const { return *textLabel_; }
    const std::vector<platform::LinkMatch>& urlMatches() const { return urlMatches_; }

protected:
    void bubbleViewPressed(platform::GestureRecognizer& tap) override;

private:
    std::shared_ptr<platform::Label> textLabel_;
    std::vector<platform::LinkMatch> urlMatches_;
};

class EMChatImageBubbleView : public EMChatBaseBubbleView {
public:
    EMChatImageBubbleView();
    std::string className() const override { return "EMChatImageBubbleView"; }

    void setModel(std::shared_ptr<MessageModel> model) override;
    platform::Size sizeThatFits(platform::Size size) const override;
    void layoutSubviews() override;
    static double heightForBubbleWithObject(const MessageModel& model);

    platform::ImageView& imageView() const { return *imageView_; }

protected:
    void bubbleViewPressed(platform::GestureRecognizer& tap) override;
    std::shared_ptr<platform::ImageView> imageView_;
};

class EMChatVideoBubbleView : public EMChatImageBubbleView {
public:
    EMChatVideoBubbleView();
    std::string className() const override { return "EMChatVideoBubbleView"; }

    void layoutSubviews() override;
    void playVideoAction();
    platform::Button& videoPlayButton() const { return *videoPlayButton_; }

private:
    std::shared_ptr<platform::Button> videoPlayButton_;
};

class EMChatAudioBubbleView : public EMChatBaseBubbleView {
public:
    EMChatAudioBubbleView();
    std::string className() const override { return "EMChatAudioBubbleView"; }

    void setModel(std::shared_ptr<MessageModel> model) override;
    platform::Size sizeThatFits(platform::Size size) const override;
    void layoutSubviews() override;
    static double heightForBubbleWithObject(const MessageModel& model);

    void startAudioAnimation();
    void stopAudioAnimation();

    platform::ImageView& animationImageView() const { return *animationImageView_; }
    platform::Label& timeLabel() const { return *timeLabel_; }
    platform::View& isReadView() const { return *isReadView_; }

protected:
    void bubbleViewPressed(platform::GestureRecognizer& tap) override;

private:
    std::shared_ptr<platform::ImageView> animationImageView_;
    std::shared_ptr<platform::Label> timeLabel_;
    std::shared_ptr<platform::View> isReadView_;
    std::vector<std::shared_ptr<platform::Image>> senderAnimationImages_, recevierAnimationImages_;
};

// The map preview with the address on one line in white on a dark translucent band at its foot
// (no band for an empty address), so it reads on any map.
class EMChatLocationBubbleView : public EMChatBaseBubbleView {
public:
    EMChatLocationBubbleView();
    std::string className() const override { return "EMChatLocationBubbleView"; }

    void setModel(std::shared_ptr<MessageModel> model) override;
    platform::Size sizeThatFits(platform::Size size) const override;
    void layoutSubviews() override;
    static double heightForBubbleWithObject(const MessageModel& model);

    platform::ImageView& locationImageView() const { return *locationImageView_; }
    platform::Label& addressLabel() const { return *addressLabel_; }

protected:
    void bubbleViewPressed(platform::GestureRecognizer& tap) override;

private:
    std::shared_ptr<platform::ImageView> locationImageView_;
    std::shared_ptr<platform::Label> addressLabel_;
};

}  // namespace muyou
