#pragma once
// The chat's emoji panel: a grid of the 35 emoji keys (FacialView) with a delete key and a send
// button in the last row, inside the panel (DXFaceView) that speaks to the input bar. The grid
// has eight columns and five rows that share its frame without spacing; the keys draw in the
// colour emoji font at 29 points. A key tap appends its emoji, the delete key asks for the last
// emoji or character to go, the send button asks for the text to go; the input bar edits and
// sends (DXMessageToolBar). Taps before a delegate is set are dropped.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/views/core/View.h"

namespace platform {
class Button;
}

namespace muyou {

// What the grid tells its panel. All optional.
class FacialViewDelegate {
public:
    virtual ~FacialViewDelegate() = default;
    // An emoji key was tapped.
    virtual void selectedFacialView(const std::string& face) { (void)face; }
    // The delete key was tapped (no text).
    virtual void deleteSelected(const std::optional<std::string>& none) { (void)none; }
    // The send button was tapped.
    virtual void sendFace() {}
};

// What the panel tells the input bar.
class DXFaceDelegate : public FacialViewDelegate {
public:
    // An emoji key (its character, isDelete false) or the delete key (none, isDelete true).
    virtual void selectedFacialViewIsDelete(const std::optional<std::string>& face, bool isDelete) = 0;
    void sendFace() override = 0;
};

class FacialView : public platform::View {
public:
    static constexpr int deleteKeyTag = 10000;
    static constexpr int columns = 8, rows = 5;

    explicit FacialView(const platform::Rect& frame);
    static std::shared_ptr<FacialView> initWithFrame(const platform::Rect& frame) {
        return std::make_shared<FacialView>(frame);
    }
    std::string className() const override { return "FacialView"; }

    const std::vector<std::string>& faces() const { return faces_; }
    void setDelegate(std::weak_ptr<FacialViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // Builds the keys on one page; the page and the size are not used: the key size follows
    // from the frame (a width of w / 8 and a height of h / 5).
    void loadFacialView(int page, platform::Size size);

    // The keys' tap targets.
    void selected(platform::Button& key);
    void sendAction();

private:
    std::vector<std::string> faces_;
    std::weak_ptr<FacialViewDelegate> delegate_;
};

class DXFaceView : public platform::View, public FacialViewDelegate {
public:
    // The panel with its grid at (5, 5) inside, 10 points narrower and lower.
    static std::shared_ptr<DXFaceView> initWithFrame(const platform::Rect& frame);
    explicit DXFaceView(const platform::Rect& frame);
    std::string className() const override { return "DXFaceView"; }

    void setDelegate(std::weak_ptr<DXFaceDelegate> delegate) { delegate_ = std::move(delegate); }
    FacialView& facialView() const { return *facialView_; }

    // Whether `text` is exactly one of the grid's characters.
    bool stringIsFace(const std::string& text) const;

    void selectedFacialView(const std::string& face) override;
    void deleteSelected(const std::optional<std::string>& none) override;
    void sendFace() override;

private:
    std::shared_ptr<FacialView> facialView_;
    std::weak_ptr<DXFaceDelegate> delegate_;
};

}  // namespace muyou
