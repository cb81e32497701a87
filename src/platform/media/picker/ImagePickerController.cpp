/*
 * Lets the user, or a scripted answer, take or choose one photo or movie and hands it to a
 * delegate. buildScreens() picks the first screen from the source and its permission: a notice,
 * the camera, one grid or the list of albums. The screens hold the picker weakly and call back
 * into it; a successful pick ends in finish(), a refusal to choose in cancel(). outcome_ ties this
 * together: once it is set, further picks are refused until viewWillAppear() resets it. With
 * editing allowed, a photo the user picks passes through a crop screen first.
 */
#include "platform/media/picker/ImagePickerController.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include <fmt/format.h>

#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Sandbox.h"
#include "platform/core/Settings.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/controls/ScrollView.h"
#include "platform/views/screens/BarButtonItem.h"

namespace platform {

namespace fs = std::filesystem;

// The two defaults also serve a picker without a delegate: finish() and cancel() call them on a
// temporary object, so the picker is still dismissed.
void ImagePickerControllerDelegate::didFinishPickingMedia(ImagePickerController& picker, const PickedMedia&) {
    picker.dismissViewController(true);
}

void ImagePickerControllerDelegate::didCancel(ImagePickerController& picker) {
    picker.dismissViewController(true);
}

namespace {

using PickerRef = std::weak_ptr<ImagePickerController>;

constexpr double barHeight = 96;  // the camera's and the crop screen's bottom bar

// The pointer obtained through the base class is cast down, which is right because the argument is
// already an ImagePickerController. A picker not owned by a shared_ptr gives an empty reference,
// and callbacks that lock it then do nothing.
PickerRef weakPicker(ImagePickerController& picker) {
    return std::static_pointer_cast<ImagePickerController>(picker.weak_from_this().lock());
}

// The assets a picker lists: those of the media types it allows.
AssetsFilter filterFor(const ImagePickerController& picker) {
    // Movies alone give videos, movies with images give everything. With neither type allowed the
    // result is still photos, which pickAsset() then refuses.
    if (picker.allowsMovies()) return picker.allowsImages() ? AssetsFilter::AllAssets : AssetsFilter::AllVideos;
    return AssetsFilter::AllPhotos;
}

// The button holds the picker weakly: the picker owns its screens and they own their bar items, so
// a strong reference would form a cycle.
BarButtonItemRef cancelItem(const PickerRef& picker) {
    return BarButtonItem::withTitle("取消", BarButtonItemStyle::Plain, [picker](BarButtonItem&) {
        if (auto p = picker.lock()) p->cancel();
    });
}

std::shared_ptr<Button> barButton(const std::string& title, const Rect& frame, std::function<void()> action) {
    auto button = View::make<Button>(frame);
    button->setTitle(title);
    button->titleLabel().setFont(Font::system(18));
    button->setTitleColor(Color::whiteColor());
    button->addTarget(ControlEventTouchUpInside, [action = std::move(action)](Control&) { action(); });
    return button;
}

// A notice in place of a source that cannot be used.
class NoticeScreen : public ViewController {
public:
    NoticeScreen(PickerRef picker, std::string title, std::string notice)
        : picker_(std::move(picker)), notice_(std::move(notice)) {
        setTitle(std::move(title));
        setEdgesForExtendedLayout(RectEdgeNone);
    }
    std::string className() const override { return "ImagePickerNotice"; }

protected:
    void viewDidLoad() override {
        view()->setBackgroundColor(Color::whiteColor());
        auto label = View::make<Label>(Rect(20, 0, view()->bounds().width() - 40, view()->bounds().height()));
        label->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
        label->setText(notice_);
        label->setNumberOfLines(0);
        label->setTextAlignment(TextAlignment::Center);
        label->setTextColor(Color::rgb(102, 102, 102));
        view()->addSubview(label);
        navigationItem().setRightBarButtonItem(cancelItem(picker_));
    }

private:
    PickerRef picker_;
    std::string notice_;
};

// The square crop of a photo: the photo filling the middle square of the screen, the parts
// outside dimmed, "取消" and "选取" below.
class CropScreen : public ViewController {
public:
    CropScreen(PickerRef picker, ImageRef image, std::function<void()> choose)
        : picker_(std::move(picker)), image_(std::move(image)), choose_(std::move(choose)) {}
    std::string className() const override { return "ImagePickerCrop"; }

protected:
    void viewDidLoad() override {
        const Rect b = view()->bounds();
        view()->setBackgroundColor(Color::black());
        // The square is as large as fits above the bottom bar and is centred there: in a view of
        // 320 by 568 the free height is 472, so the side is 320 and the square starts at (0, 76).
        const double side = std::min(b.width(), b.height() - barHeight);
        const Rect square((b.width() - side) / 2, (b.height() - barHeight - side) / 2, side, side);
        auto photo = View::make<ImageView>(square);
        photo->setImage(image_);
        photo->setContentMode(ContentMode::ScaleAspectFill);
        view()->addSubview(photo);
        auto frame = View::make<View>(square);
        frame->setBackgroundColor(std::nullopt);
        frame->setBorderColor(Color::whiteColor());
        frame->setBorderWidth(1);
        // The border view lies over the photo and only decorates it, so it takes no touches.
        frame->setUserInteractionEnabled(false);
        view()->addSubview(frame);
        const double y = b.height() - barHeight;
        // Goes back one screen and leaves outcome_ unset, so another photo can still be taken or
        // picked.
        view()->addSubview(barButton("取消", Rect(0, y, 100, barHeight), [picker = picker_] {
            if (auto p = picker.lock()) p->popViewController(true);
        }));
        view()->addSubview(barButton("选取", Rect(b.width() - 100, y, 100, barHeight), [choose = choose_] { choose(); }));
    }
    void viewWillAppear(bool animated) override {
        if (auto p = picker_.lock()) p->setNavigationBarHidden(true, animated);
    }
    // Brings the bar back for the library screens below. The camera screen runs without one, as
    // buildScreens() set it, so for that source the bar stays hidden.
    void viewWillDisappear(bool animated) override {
        auto p = picker_.lock();
        if (p && p->sourceType() != ImagePickerSourceType::Camera) p->setNavigationBarHidden(false, animated);
    }

private:
    PickerRef picker_;
    ImageRef image_;
    std::function<void()> choose_;
};

// The camera: what it sees, "拍照" and/or "录像", and "取消".
class CameraScreen : public ViewController {
public:
    explicit CameraScreen(PickerRef picker) : picker_(std::move(picker)) {}
    std::string className() const override { return "ImagePickerCamera"; }

protected:
    void viewDidLoad() override {
        // Locked once, to decide which buttons to make. A later change of the media types reaches
        // the camera through buildScreens(), which makes a new screen.
        auto picker = picker_.lock();
        const Rect b = view()->bounds();
        view()->setBackgroundColor(Color::black());
        auto preview = View::make<ImageView>(Rect(0, 0, b.width(), b.height() - barHeight));
        preview->setContentMode(ContentMode::ScaleAspectFill);
        preview->setClipsToBounds(true);
        // Only the scripted photo is previewed; when there is none, takePhoto() uses the picture
        // of defaultCameraPhoto(), which is not shown here.
        preview->setImage(mediaScript().cameraPhoto);
        view()->addSubview(preview);
        const double y = b.height() - barHeight;
        view()->addSubview(barButton("取消", Rect(0, y, 90, barHeight), [weak = picker_] {
            if (auto p = weak.lock()) p->cancel();
        }));
        if (picker && picker->allowsImages()) {
            view()->addSubview(barButton("拍照", Rect(b.width() / 2 - 45, y, 90, barHeight), [weak = picker_] {
                if (auto p = weak.lock()) p->takePhoto(std::nullopt, true);
            }));
        }
        if (picker && picker->allowsMovies()) {
            view()->addSubview(barButton("录像", Rect(b.width() - 90, y, 90, barHeight), [weak = picker_] {
                if (auto p = weak.lock()) p->recordMovie();
            }));
        }
    }

private:
    PickerRef picker_;
};

// The assets of one group, four a row, opened at the end.
class GridScreen : public ViewController {
public:
    GridScreen(PickerRef picker, AssetGroupRef group) : picker_(std::move(picker)), group_(std::move(group)) {
        setTitle(group_->name());
        setEdgesForExtendedLayout(RectEdgeNone);
    }
    std::string className() const override { return "ImagePickerGrid"; }

    static constexpr double margin = 4;
    static constexpr int perRow = 4;

protected:
    void viewDidLoad() override {
        const Rect b = view()->bounds();
        view()->setBackgroundColor(Color::whiteColor());
        auto grid = View::make<ScrollView>(b);
        grid->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
        grid->setAlwaysBounceVertical(true);
        view()->addSubview(grid);
        // Four thumbnails and five margins fill the width: 320 gives (320 - 20) / 4 = 75. The
        // thumbnail with i = 5 is then the second of the second row, at (83, 83).
        const double side = (b.width() - margin * (perRow + 1)) / perRow;
        const auto assets = group_->assets();
        for (std::size_t i = 0; i < assets.size(); ++i) {
            const double x = margin + double(i % perRow) * (side + margin);
            const double y = margin + double(i / perRow) * (side + margin);
            auto thumb = View::make<Button>(Rect(x, y, side, side));
            thumb->setBackgroundImage(assets[i]->thumbnail());
            thumb->setAccessibilityLabel(assets[i]->relativePath().generic_string());
            thumb->addTarget(ControlEventTouchUpInside, [picker = picker_, asset = assets[i]](Control&) {
                if (auto p = picker.lock()) p->pickAsset(asset, std::nullopt, true);
            });
            grid->addSubview(thumb);
        }
        // Rounds up, so a part-filled last row counts: 9 assets give (9 + 3) / 4 = 3 rows, and
        // with a side of 75 a height of 4 + 3 × 79 = 241.
        const std::size_t rows = (assets.size() + perRow - 1) / perRow;
        grid->setContentSize({b.width(), margin + double(rows) * (side + margin)});
        grid_ = grid;
        navigationItem().setRightBarButtonItem(cancelItem(picker_));
    }
    // Opens at the end, where the newest photos are, once the view has its size.
    void viewDidLayoutSubviews() override {
        // The flag makes the jump happen once. Without it a later layout, such as one after a
        // resize, would throw the user back to the end.
        if (grid_ && !openedAtEnd_) {
            openedAtEnd_ = true;
            grid_->setContentOffset(grid_->maximumContentOffset());
        }
    }

private:
    PickerRef picker_;
    AssetGroupRef group_;
    std::shared_ptr<ScrollView> grid_;
    bool openedAtEnd_ = false;
};

// The library's groups, one row each: poster, name and count; a tap opens the group's grid.
class AlbumListScreen : public ViewController {
public:
    explicit AlbumListScreen(PickerRef picker) : picker_(std::move(picker)) {
        setTitle("照片");
        setEdgesForExtendedLayout(RectEdgeNone);
    }
    std::string className() const override { return "ImagePickerAlbums"; }

    static constexpr double rowHeight = 57;

protected:
    void viewDidLoad() override {
        const Rect b = view()->bounds();
        view()->setBackgroundColor(Color::whiteColor());
        auto list = View::make<ScrollView>(b);
        list->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
        list->setAlwaysBounceVertical(true);
        view()->addSubview(list);
        auto picker = picker_.lock();
        double y = 0;
        for (const auto& group : AssetLibrary().groups()) {
            // The filter has to be set before the count is read, so that the number shown and the
            // skipping of empty groups follow the allowed media types. The tap handler passes this
            // same group on to the grid.
            if (picker) group->setAssetsFilter(filterFor(*picker));
            const std::size_t count = group->numberOfAssets();
            // Skipped before y advances, so an empty group leaves no gap in the list.
            if (count == 0) continue;
            auto row = View::make<Control>(Rect(0, y, b.width(), rowHeight));
            row->setAutoresizingMask(FlexibleWidth);
            row->setAccessibilityLabel(group->name());
            auto poster = View::make<ImageView>(Rect(0, 0, rowHeight, rowHeight));
            poster->setImage(group->posterImage());
            poster->setContentMode(ContentMode::ScaleAspectFill);
            poster->setClipsToBounds(true);
            row->addSubview(poster);
            auto name = View::make<Label>(Rect(rowHeight + 10, 0, b.width() - rowHeight - 20, rowHeight));
            name->setFont(Font::boldSystem(16));
            name->setText(fmt::format("{}  ({})", group->name(), count));
            row->addSubview(name);
            auto line = View::make<View>(Rect(rowHeight + 10, rowHeight - 0.5, b.width() - rowHeight - 10, 0.5));
            line->setBackgroundColor(Color::rgb(210, 210, 210));
            row->addSubview(line);
            row->addTarget(ControlEventTouchUpInside, [weak = picker_, group](Control&) {
                if (auto p = weak.lock()) p->pushViewController(std::make_shared<GridScreen>(weak, group), true);
            });
            list->addSubview(row);
            y += rowHeight;
        }
        list->setContentSize({b.width(), y});
        navigationItem().setRightBarButtonItem(cancelItem(picker_));
    }

private:
    PickerRef picker_;
};

// What the camera takes when the script gives no photo: the picture the setting
// "StandinCameraPhoto" names (read at each shot), else a plain grey one.
ImageRef defaultCameraPhoto() {
    if (const std::string file = Settings::string(kStandinCameraPhotoSetting); !file.empty()) {
        // A file that cannot be read is logged and the shot goes on with the grey picture, so a
        // wrong setting does not stop the camera.
        if (ImageRef photo = Image::photoFromFile(file)) return photo;
        logWarning("ImagePickerController: the camera's picture {} ({}) is no readable image; it takes a grey one", file,
                   kStandinCameraPhotoSetting);
    }
    return Image::solid(Color::rgb(128, 128, 128), {1280, 960});
}

// A new file in the temporary folder for a movie.
fs::path newMovieFile(const std::string& extension) {
    static int serial = 0;
    std::error_code ec;
    fs::create_directories(Sandbox::tmp(), ec);
    fs::path path;
    // The number keeps rising for the whole run, and names already on disk are passed over: if
    // picked-movie-1.mov exists, the next try is picked-movie-2.mov. An error in the check counts
    // as not existing and ends the loop. The file itself is left for the caller to create.
    do {
        path = Sandbox::tmp() / fmt::format("picked-movie-{}{}", ++serial, extension);
    } while (fs::exists(path, ec));
    return path;
}

}  // namespace

ImagePickerController::ImagePickerController() = default;
ImagePickerController::~ImagePickerController() = default;

bool ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType source) {
    const MediaScript& script = mediaScript();
    switch (source) {
        case ImagePickerSourceType::Camera: return script.cameraAvailable;
        case ImagePickerSourceType::PhotoLibrary: return script.photoLibraryAvailable;
        case ImagePickerSourceType::SavedPhotosAlbum: return script.savedPhotosAlbumAvailable;
    }
    // Reached only for a value outside the enumerators, which counts as unavailable.
    return false;
}

// Tells what the device offers, not what the user permits: authorization is looked at in
// isSourceUsable().
std::vector<std::string> ImagePickerController::availableMediaTypes(ImagePickerSourceType source) {
    if (!isSourceTypeAvailable(source)) return {};
    return {mediaTypeImage, mediaTypeMovie};
}

// Before the view is loaded only the value is stored, and viewDidLoad() builds the screens from
// it. Afterwards the whole stack is replaced at once, so an open album or crop screen is dropped.
// setMediaTypes() works the same way.
void ImagePickerController::setSourceType(ImagePickerSourceType source) {
    source_ = source;
    if (isViewLoaded()) buildScreens();
}

void ImagePickerController::setMediaTypes(std::vector<std::string> types) {
    mediaTypes_ = std::move(types);
    if (isViewLoaded()) buildScreens();
}

bool ImagePickerController::allowsImages() const {
    return std::find(mediaTypes_.begin(), mediaTypes_.end(), mediaTypeImage) != mediaTypes_.end();
}

bool ImagePickerController::allowsMovies() const {
    return std::find(mediaTypes_.begin(), mediaTypes_.end(), mediaTypeMovie) != mediaTypes_.end();
}

bool ImagePickerController::isSourceUsable() const {
    if (!isSourceTypeAvailable(source_)) return false;
    // The camera has its own permission; the two library sources share one.
    return allowsAccess(source_ == ImagePickerSourceType::Camera ? cameraAuthorizationStatus()
                                                                  : photoLibraryAuthorizationStatus());
}

void ImagePickerController::viewDidLoad() {
    NavigationController::viewDidLoad();
    buildScreens();
}

// Availability is tested before permission because isSourceUsable() is false in both cases: in the
// other order, a device without a camera would ask the user to change the settings. Whatever was
// pushed before is replaced by the one new root.
void ImagePickerController::buildScreens() {
    const PickerRef self = weakPicker(*this);
    const bool camera = source_ == ImagePickerSourceType::Camera;
    ViewControllerRef root;
    if (!isSourceTypeAvailable(source_)) {
        logf("ImagePickerController: the device has no {}", camera ? "camera" : "photo library");
        root = std::make_shared<NoticeScreen>(self, camera ? "相机" : "照片",
                                              camera ? "此设备没有可用的相机" : "此设备没有可用的照片图库");
    } else if (!isSourceUsable()) {
        root = std::make_shared<NoticeScreen>(self, camera ? "相机" : "照片",
                                              camera ? "请在设置中允许访问相机" : "请在设置中允许访问照片");
    } else if (camera) {
        root = std::make_shared<CameraScreen>(self);
    } else if (source_ == ImagePickerSourceType::SavedPhotosAlbum) {
        auto group = AssetLibrary().savedPhotosGroup();
        group->setAssetsFilter(filterFor(*this));
        root = std::make_shared<GridScreen>(self, group);
    } else {
        root = std::make_shared<AlbumListScreen>(self);
    }
    // Only a working camera hides the bar, as it has its own cancel button. The notice for a
    // missing or forbidden camera keeps it, because its cancel item sits in the bar.
    setNavigationBarHidden(camera && isSourceUsable());
    setViewControllers({root});
}

void ImagePickerController::viewWillAppear(bool animated) {
    NavigationController::viewWillAppear(animated);
    // Presented again after a pick or a cancel: it takes a new one.
    outcome_ = Outcome::None;
}

void ImagePickerController::viewDidDisappear(bool animated) {
    NavigationController::viewDidDisappear(animated);
    // Gone after a pick or a cancel: ready to start afresh at the source's first screen (off
    // screen, so no screen sees an appearance). The outcome stays for those who ask after it.
    if (outcome_ == Outcome::None) return;
    // Lets the next appearance take another scripted answer. Without an outcome the flag is kept,
    // so a picker that was only covered for a while does not take a second one.
    answered_ = false;
    buildScreens();
}

void ImagePickerController::viewDidAppear(bool animated) {
    NavigationController::viewDidAppear(animated);
    // With an empty queue answered_ stays false, so a later appearance can still take an answer
    // added in the meantime.
    if (answered_ || mediaScript().answers.empty()) return;
    answered_ = true;
    // Copied, because pop_front() destroys the element that front() refers to.
    const PickerAnswer next = mediaScript().answers.front();
    mediaScript().answers.pop_front();
    // Posted rather than called, so that an answer that dismisses the picker does not run inside
    // its own appearance callback. The weak reference covers a picker released before the task
    // runs.
    RunLoop::main().post([weak = weakPicker(*this), next] {
        if (auto picker = weak.lock()) picker->answer(next);
    });
}

// Scripted answers go through the same methods as taps and meet the same checks, but with showCrop
// false: nobody is there to press the crop screen's button, so the answer's own crop is applied
// directly. Cancel reports true even when the picker had already finished.
bool ImagePickerController::answer(const PickerAnswer& answer) {
    switch (answer.kind) {
        case PickerAnswer::Kind::Cancel: cancel(); return true;
        case PickerAnswer::Kind::TakePhoto: return takePhoto(answer.crop, false);
        case PickerAnswer::Kind::RecordMovie: return recordMovie();
        case PickerAnswer::Kind::PickAsset: {
            auto asset = AssetLibrary().assetAtPath(answer.asset);
            if (!asset) {
                logWarning("ImagePickerController: the scripted asset {} is not in the library", answer.asset);
                return false;
            }
            return pickAsset(asset, answer.crop, false);
        }
    }
    return false;
}

// Each refusal is logged and leaves outcome_ as it was, so a failed pick can be followed by
// another. The null test must stay ahead of the first use of the asset. When the crop screen is
// shown, true means only that it was pushed; the pick finishes when the user confirms there.
bool ImagePickerController::pickAsset(const AssetRef& asset, std::optional<Rect> crop, bool showCrop) {
    const auto refuse = [&](const char* why) {
        logWarning("ImagePickerController: cannot pick {}: {}", asset ? asset->relativePath().string() : "nothing", why);
        return false;
    };
    if (outcome_ != Outcome::None) return refuse("the picker has finished");
    if (!asset) return refuse("no asset");
    if (source_ == ImagePickerSourceType::Camera || !isSourceUsable()) return refuse("the source is not usable");
    // The parent path must match exactly, so an asset in a subfolder of the saved-photos folder is
    // refused too. The check matters for scripted answers, which can name an asset anywhere in the
    // library.
    if (source_ == ImagePickerSourceType::SavedPhotosAlbum &&
        asset->relativePath().parent_path() != fs::path(AssetLibrary::savedPhotosFolder)) {
        return refuse("it is not in the saved-photos album");
    }
    if (asset->type() == AssetType::Video) {
        if (!allowsMovies()) return refuse("movies are not allowed");
        // The delegate gets a copy in the temporary folder, so moving or deleting it leaves the
        // library's file alone. referenceURL still names the original.
        const fs::path copy = newMovieFile(asset->path().extension().string());
        std::error_code ec;
        fs::copy_file(asset->path(), copy, ec);
        if (ec) return refuse("the movie cannot be copied");
        PickedMedia media;
        media.mediaType = mediaTypeMovie;
        media.mediaURL = copy;
        media.referenceURL = asset->referenceURL();
        finish(std::move(media));
        return true;
    }
    if (!allowsImages()) return refuse("photos are not allowed");
    // With editing allowed the photo is needed both whole and as a square, since photoChosen()
    // then hands over the original and the crop.
    ImageRef image = asset->defaultRepresentation().fullScreenImage(
        allowsEditing_ ? AssetRepresentation::Uses::WholeAndSquare : AssetRepresentation::Uses::Whole);
    if (!image) return refuse("the photo cannot be read");
    photoChosen(std::move(image), asset->referenceURL(), crop, showCrop);
    return true;
}

bool ImagePickerController::takePhoto(std::optional<Rect> crop, bool showCrop) {
    if (outcome_ != Outcome::None || source_ != ImagePickerSourceType::Camera || !isSourceUsable() || !allowsImages()) {
        logf("ImagePickerController: cannot take a photo here");
        return false;
    }
    ImageRef image = mediaScript().cameraPhoto ? mediaScript().cameraPhoto : defaultCameraPhoto();
    // A shot has no library asset behind it, so its reference URL stays empty.
    photoChosen(std::move(image), {}, crop, showCrop);
    return true;
}

bool ImagePickerController::recordMovie() {
    if (outcome_ != Outcome::None || source_ != ImagePickerSourceType::Camera || !isSourceUsable() || !allowsMovies()) {
        logf("ImagePickerController: cannot record a movie here");
        return false;
    }
    const fs::path& source = mediaScript().cameraMovie;
    const fs::path file = newMovieFile(source.empty() ? ".mov" : source.extension().string());
    std::error_code ec;
    if (source.empty()) {
        // The temporary stream is closed at the end of this statement, so the file is written out
        // before the test below.
        std::ofstream(file, std::ios::binary) << "stand-in movie";
    } else {
        fs::copy_file(source, file, ec);
    }
    // ec is tested first, because exists() overwrites it. The existence test is there for the
    // stream branch, where a failed open leaves ec unset.
    if (ec || !fs::exists(file, ec)) {
        logError("ImagePickerController: the recording cannot be written to {}", file.string());
        return false;
    }
    PickedMedia media;
    media.mediaType = mediaTypeMovie;
    media.mediaURL = file;
    finish(std::move(media));
    return true;
}

// Photos from the camera and from the library meet here. The closure result builds the media and
// calls finish(); it runs at once, or later from the crop screen. It reads allowsEditing_ when it
// runs, not when the photo is chosen.
void ImagePickerController::photoChosen(ImageRef image, std::string referenceURL, std::optional<Rect> crop, bool showCrop) {
    auto result = [this, image, referenceURL, crop] {
        PickedMedia media;
        media.mediaType = mediaTypeImage;
        media.originalImage = image;
        media.referenceURL = referenceURL;
        if (allowsEditing_) {
            // Taps pass no crop, so the kept part is the centred square; only a scripted answer
            // brings its own rectangle.
            const Rect kept = squareCrop(*image, crop);
            media.cropRect = kept;
            media.editedImage = cropped(*image, kept);
        }
        finish(std::move(media));
    };
    if (!allowsEditing_ || !showCrop) return result();
    // result holds a plain this, and a screen's closure may outlive the picker, so the weak
    // reference is tested before result is called.
    pushViewController(std::make_shared<CropScreen>(weakPicker(*this), image, [weak = weakPicker(*this), result] {
                           if (weak.lock()) result();
                       }),
                       true);
}

// The outcome is set before the delegate is called, so a cancel() or finish() made from inside the
// delegate returns at the first line and the delegate hears one result per presentation.
void ImagePickerController::cancel() {
    if (outcome_ != Outcome::None) return;
    outcome_ = Outcome::Cancelled;
    // The delegate may drop the last outside reference to the picker while dismissing it; this one
    // keeps the object alive until the call returns.
    const auto keep = sharedFromThis();
    if (auto d = delegate()) {
        d->didCancel(*this);
    } else {
        ImagePickerControllerDelegate().didCancel(*this);
    }
}

// Follows the same order as cancel(): outcome first, then a reference to itself, then the
// delegate. A second confirmation from the crop screen therefore changes nothing.
void ImagePickerController::finish(PickedMedia media) {
    if (outcome_ != Outcome::None) return;
    outcome_ = Outcome::Picked;
    const auto keep = sharedFromThis();
    if (auto d = delegate()) {
        d->didFinishPickingMedia(*this, media);
    } else {
        ImagePickerControllerDelegate().didFinishPickingMedia(*this, media);
    }
}

// Works in pixels, that is size times scale. A given crop is cut to the image and returned as it
// is, even if not square; one that lies wholly outside falls back to the centred square. For 1280
// by 960 pixels that is a side of 960 starting at (160, 0). Rounding the start down keeps it on
// whole pixels.
Rect ImagePickerController::squareCrop(const Image& image, std::optional<Rect> crop) {
    const Rect pixels(0, 0, image.size().width * image.scale(), image.size().height * image.scale());
    if (crop) {
        const Rect kept = crop->intersection(pixels);
        if (!kept.isEmpty()) return kept;
    }
    const double side = std::min(pixels.width(), pixels.height());
    return Rect(std::floor((pixels.width() - side) / 2), std::floor((pixels.height() - side) / 2), side, side);
}

// Draws the whole image at pixel size into a canvas as large as the crop, shifted so that the
// crop's corner lands on the origin. With a crop starting at (160, 0) the image is drawn from x =
// -160, and what falls outside the canvas is lost. The context's scale of 1 makes one unit one
// pixel, in line with squareCrop().
ImageRef ImagePickerController::cropped(const Image& image, const Rect& pixels) {
    ImageContext context(pixels.size, !image.hasAlpha(), 1);
    const Size whole{image.size().width * image.scale(), image.size().height * image.scale()};
    image.draw(context.context(), Rect(-pixels.x(), -pixels.y(), whole.width, whole.height));
    return context.image();
}

}  // namespace platform
