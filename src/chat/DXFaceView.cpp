/*
 * Lays out the emoji grid and passes its taps through two delegates, from grid to panel and from
 * panel to input bar. Each emoji key carries its index in the face list as its tag, and the tap
 * handler turns the tag back into the character. Both links are weak, so a tap after the receiver
 * has gone is dropped. The panel has to come from initWithFrame, which creates the grid that its
 * other methods use.
 */
#include "chat/DXFaceView.h"

#include <algorithm>

#include "chat/Emoji.h"
#include "platform/media/Image.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/Label.h"
#include "platform/views/text/Font.h"

namespace muyou {

using platform::Rect;

FacialView::FacialView(const Rect& frame) : View(frame), faces_(Emoji::allEmoji()) {}

void FacialView::loadFacialView(int, platform::Size) {
    const double kw = frame().width() / columns, kh = frame().height() / rows;

    auto deleteKey = View::make<platform::Button>(Rect(7 * kw, 4 * kh, kw, kh));
    deleteKey->setBackgroundColor(platform::Color::clear());
    deleteKey->setImage(platform::Image::named("faceDelete"));
    deleteKey->setTag(deleteKeyTag);
    deleteKey->addTarget(platform::ControlEventTouchUpInside,
                         [this](platform::Control& sender) { selected(static_cast<platform::Button&>(sender)); });
    addSubview(deleteKey);

    // Ends at 7 * kw, where the delete key begins, and reaches 10 points into column 5.
    auto send = View::make<platform::Button>(Rect(6 * kw - 10, 4 * kh + 5, kw + 10, kh - 10));
    send->setTitle("发送");
    send->setBackgroundColor(platform::Color::rgb(10, 82, 104));
    send->addTarget(platform::ControlEventTouchUpInside, [this](platform::Control&) { sendAction(); });
    addSubview(send);

    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const std::size_t index = std::size_t(r * columns + c);
            // With 35 faces the last one, index 34, sits in row 4, column 2, clear of the send
            // button. Faces past index 39 would get no key.
            if (index >= faces_.size()) break;
            auto key = View::make<platform::Button>(Rect(c * kw, r * kh, kw, kh));
            key->setBackgroundColor(platform::Color::clear());
            key->titleLabel().setFont(platform::Font::system(29));
            key->setTitle(faces_[index]);
            key->setTag(int(index));
            key->addTarget(platform::ControlEventTouchUpInside,
                           [this](platform::Control& sender) { selected(static_cast<platform::Button&>(sender)); });
            addSubview(key);
        }
    }
}

void FacialView::selected(platform::Button& key) {
    auto delegate = delegate_.lock();
    if (!delegate) return;
    // The delete tag lies far above the face indexes, so one handler can serve both kinds of key.
    if (key.tag() == deleteKeyTag) {
        delegate->deleteSelected(std::nullopt);
    } else if (key.tag() >= 0 && std::size_t(key.tag()) < faces_.size()) {
        delegate->selectedFacialView(faces_[std::size_t(key.tag())]);
    }
}

void FacialView::sendAction() {
    if (auto delegate = delegate_.lock()) delegate->sendFace();
}

DXFaceView::DXFaceView(const Rect& frame) : View(frame) {}

std::shared_ptr<DXFaceView> DXFaceView::initWithFrame(const Rect& frame) {
    // The grid's delegate is a weak pointer to the panel, so the panel needs a shared owner before
    // the two can be linked; a constructor could not do this.
    auto panel = std::make_shared<DXFaceView>(frame);
    panel->facialView_ = FacialView::initWithFrame(Rect(5, 5, frame.width() - 10, frame.height() - 10));
    panel->facialView_->loadFacialView(1, platform::Size{30, 30});
    panel->facialView_->setDelegate(std::static_pointer_cast<FacialViewDelegate>(panel));
    panel->addSubview(panel->facialView_);
    return panel;
}

bool DXFaceView::stringIsFace(const std::string& text) const {
    const auto& faces = facialView_->faces();
    return std::find(faces.begin(), faces.end(), text) != faces.end();
}

void DXFaceView::selectedFacialView(const std::string& face) {
    if (auto delegate = delegate_.lock()) delegate->selectedFacialViewIsDelete(face, false);
}

void DXFaceView::deleteSelected(const std::optional<std::string>&) {
    if (auto delegate = delegate_.lock()) delegate->selectedFacialViewIsDelete(std::nullopt, true);
}

void DXFaceView::sendFace() {
    if (auto delegate = delegate_.lock()) delegate->sendFace();
}

}  // namespace muyou
