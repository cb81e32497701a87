#pragma once
// The skill-class strip, the home list's table header: two rows of four tiles, each an icon and a
// class name as the service sends them ("cacheData/getHomePageSkillClassList", asked once when
// the strip is built). At start the last class of the reply is shown chosen; after
// "RemindHomeViewReloadData" the class at position 7 (the reset tile). Taps go to the delegate,
// the home list, which marks the chosen tile (markTappedClass below) and narrows its request.
//
// The list of classes is expected to hold eight: position 7 is the reset tile and the "last
// cell" of every tap. With fewer classes there is no position 7 and every step that concerns it
// is skipped (the reset marks nothing, the tap hands no last cell).
//
// Sizes depend on the device class (A to D, by model identifier and then screen mode in pixels)
// and on t(n), the measured height of an empty text in the system font of n points.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Geometry.h"
#include "platform/views/lists/CollectionView.h"
#include "platform/views/lists/CollectionViewLayout.h"
#include "ui/base/BaseModel.h"

namespace platform {
class ImageView;
class Label;
struct Screen;
}  // namespace platform

namespace muyou {

// --- Device classes and the strip's numbers ---

enum class HomeDeviceClass { A, B, C, D };

HomeDeviceClass homeDeviceClass(const platform::Screen& screen);

// t(n): the measured height of an empty text in the system font of n points.
double emptyTextHeight(double fontSize);

struct HomeStripMetrics {
    double textSize = 16;
    double labelGap = 10;
    double s = 0;           // the icon's side: (screen width - 145) * 0.25
    double t = 0;           // t(textSize)
    double itemWidth = 0;   // s + 20
    double itemHeight = 0;  // h
    double collectionY = 0, collectionHeight = 0;
    double contentHeight = 0;
    platform::EdgeInsets sectionInsets;

    static HomeStripMetrics forScreen(const platform::Screen& screen);
};

// The height the home list gives its table header (the strip) on this screen.
double homeHeadViewHeight(const platform::Screen& screen);

// --- The classes ---

class HomeCollectionViewModel : public BaseModel {
public:
    std::string labelStr;  // "classes"
    std::string image;     // "imgurl"
    std::optional<platform::Json> _id;  // "_id", sent as "rentType"
    std::optional<platform::Json> type;

    // The id as an integer (0 when it has none or it is not a number or numeric text).
    std::int64_t idValue() const;

protected:
    const KeyTable& keyTable() const override;
};

using HomeClassList = std::vector<std::shared_ptr<HomeCollectionViewModel>>;

class HomeCollectionViewCell : public platform::CollectionViewCell {
public:
    HomeCollectionViewCell();
    std::string className() const override { return "HomeCollectionViewCell"; }

    // Shows the class: its icon (downloaded), its name, the background 8AD3F4 when chosen, else
    // white.
    void setModel(std::shared_ptr<HomeCollectionViewModel> model);
    const std::shared_ptr<HomeCollectionViewModel>& model() const { return model_; }
    platform::ImageView& imageView() const { return *imageView_; }
    platform::Label& label() const { return *label_; }
    platform::View& myBackgroundView() const { return *myBackgroundView_; }

private:
    std::shared_ptr<platform::ImageView> imageView_;
    std::shared_ptr<platform::Label> label_;
    platform::ViewRef myBackgroundView_;
    std::shared_ptr<HomeCollectionViewModel> model_;
};

// A flow layout whose content is (screen width, the device class's content height).
class MyFlowLayout : public platform::CollectionViewFlowLayout {
public:
    platform::Size collectionViewContentSize() override;
};

class HomeHeadViewDelegate {
public:
    virtual ~HomeHeadViewDelegate() = default;
    // A tile was tapped. `lastCell` is the cell at position 7, none when there is none (fewer
    // than eight classes, or out of view).
    virtual void clickHomeHeadViewCellAction(HomeCollectionViewCell* cell, HomeCollectionViewCell* lastCell,
                                             platform::IndexPath indexPath) = 0;
    // The selection moved away from this tile (`cell` none when it is out of view).
    virtual void deClickHomeHeadViewCellAction(HomeCollectionViewCell* cell, platform::IndexPath indexPath) = 0;
};

// The position of the reset tile.
inline constexpr std::size_t kHomeResetClassPosition = 7;

// What the home list does to the classes on a tap: marks the tapped class chosen and gives it to
// its cell; when the tapped position is not 7 and there is a position 7, unmarks that class and
// gives it to the last cell. A position past the list changes nothing.
void markTappedClass(const HomeClassList& classes, std::size_t tapped, HomeCollectionViewCell* cell,
                     HomeCollectionViewCell* lastCell);
// On a deselection: unmarks the class and gives it to its cell.
void unmarkClass(const HomeClassList& classes, std::size_t position, HomeCollectionViewCell* cell);

class HomeHeadView : public platform::View {
public:
    // Builds the strip and asks for the classes.
    static std::shared_ptr<HomeHeadView> create(const platform::Rect& frame);
    explicit HomeHeadView(const platform::Rect& frame);  // use create()
    ~HomeHeadView() override;
    std::string className() const override { return "HomeHeadView"; }

    void setDelegate(std::weak_ptr<HomeHeadViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // The classes in reply order. The home list keeps this very object as its own list, so the
    // classes that arrive later are its too.
    const std::shared_ptr<HomeClassList>& dataSource() const { return dataSource_; }

    platform::CollectionView& mainCollectionView() const { return *mainCollectionView_; }

    void loadData();
    // "RemindHomeViewReloadData": every class unmarked, position 7 (when there is one) marked.
    void remindLoadData();

private:
    class Wiring;
    void build();

    std::shared_ptr<HomeClassList> dataSource_ = std::make_shared<HomeClassList>();
    std::shared_ptr<platform::CollectionView> mainCollectionView_;
    std::shared_ptr<Wiring> wiring_;
    std::weak_ptr<HomeHeadViewDelegate> delegate_;
};

}  // namespace muyou
