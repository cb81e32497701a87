#pragma once
// The image picker: screens presented over the app through which the user picks a photo or a
// movie from the photo library or the saved-photos album, or takes one with the camera, on a
// device as the media script describes it.
//
// Sources: PhotoLibrary shows the albums ("照片"), then the tapped album's grid; SavedPhotosAlbum
// shows the saved-photos grid; Camera shows what the camera sees, with "拍照" where photos are
// allowed and "录像" where movies are. Grids list only the media types allowed (photos at first).
// With allowsEditing a photo goes through the square crop: "选取" keeps the square shown (the
// photo's middle square), "取消" goes back. "取消" on the other screens cancels the picker.
//
// A source the device lacks, or whose authorisation is denied or restricted, shows a notice and
// only "取消". The delegate hears of a pick (didFinishPickingMedia) or a cancel (didCancel) once
// per presentation; its defaults dismiss the picker, as happens without a delegate.
//
// A picker that has finished (picked or cancelled) can be presented again, as screens that keep
// one do: once it has gone off screen it goes back to its source's first screen, and presented
// again it starts afresh, taking a new pick or cancel (and the script's next answer).
//
// Scripted answers: once the picker has appeared (and again in each later presentation), it takes
// the media script's first answer, if there is one, and acts on it on the next turn of the main
// loop as the user would (a scripted pick with editing takes the answer's crop without showing the
// crop screen).

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/AssetLibrary.h"
#include "platform/media/MediaScript.h"
#include "platform/views/screens/NavigationController.h"

namespace platform {

class ImagePickerController;

enum class ImagePickerSourceType { PhotoLibrary, Camera, SavedPhotosAlbum };
enum class VideoQuality { High, Medium, Low };

inline constexpr const char* mediaTypeImage = "public.image";
inline constexpr const char* mediaTypeMovie = "public.movie";

// What a pick gives.
struct PickedMedia {
    std::string mediaType;              // mediaTypeImage or mediaTypeMovie
    // A photo as taken, or one of the library as the pickers open it
    // (AssetRepresentation::fullScreenImage: decoded once, no larger than what the app shows,
    // crops and uploads of it needs, so a large JPEG at a fraction of the file's size).
    ImageRef originalImage;
    ImageRef editedImage;               // the square crop, when editing is on
    // The part kept, in originalImage's upright pixels (not the file's, for a photo decoded small).
    std::optional<Rect> cropRect;
    std::filesystem::path mediaURL;     // a movie: a new file in the temporary folder
    std::string referenceURL;           // an asset of the library: its reference URL
};

class ImagePickerControllerDelegate {
public:
    virtual ~ImagePickerControllerDelegate() = default;
    virtual void didFinishPickingMedia(ImagePickerController& picker, const PickedMedia& media);
    virtual void didCancel(ImagePickerController& picker);
};

class ImagePickerController : public NavigationController {
public:
    enum class Outcome { None, Picked, Cancelled };

    ImagePickerController();
    ~ImagePickerController() override;
    std::string className() const override { return "ImagePickerController"; }

    // Whether the device has the source (the media script says).
    static bool isSourceTypeAvailable(ImagePickerSourceType source);
    // The media types a source offers: images and movies, none when the source is missing.
    static std::vector<std::string> availableMediaTypes(ImagePickerSourceType source);

    // Set before the picker is shown; changing them later rebuilds its screens.
    ImagePickerSourceType sourceType() const { return source_; }
    void setSourceType(ImagePickerSourceType source);
    const std::vector<std::string>& mediaTypes() const { return mediaTypes_; }
    void setMediaTypes(std::vector<std::string> types);
    bool allowsEditing() const { return allowsEditing_; }
    void setAllowsEditing(bool on) { allowsEditing_ = on; }
    VideoQuality videoQuality() const { return videoQuality_; }
    void setVideoQuality(VideoQuality quality) { videoQuality_ = quality; }

    std::shared_ptr<ImagePickerControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ImagePickerControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    // Whether the user has picked or cancelled in this presentation, or the last one until the
    // picker is presented again (each happens once a presentation).
    Outcome outcome() const { return outcome_; }

    // What the screens do for the user; scripted answers come here too. Each returns false (and
    // logs why) when the picker cannot do it: already finished, the source missing or locked,
    // the asset not there or not of an allowed type.
    bool pickAsset(const AssetRef& asset, std::optional<Rect> crop, bool showCrop);
    bool takePhoto(std::optional<Rect> crop, bool showCrop);
    bool recordMovie();
    void cancel();
    bool answer(const PickerAnswer& answer);

    // Whether the source can be used now: present, and its authorisation not refused.
    bool isSourceUsable() const;
    bool allowsImages() const;
    bool allowsMovies() const;

    // The square crop of a photo: `crop` (clipped to the photo) or the middle square.
    static Rect squareCrop(const Image& image, std::optional<Rect> crop);
    static ImageRef cropped(const Image& image, const Rect& pixels);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

private:
    void buildScreens();
    void finish(PickedMedia media);
    // Photo chosen: through the crop screen, or straight to the result.
    void photoChosen(ImageRef image, std::string referenceURL, std::optional<Rect> crop, bool showCrop);

    ImagePickerSourceType source_ = ImagePickerSourceType::PhotoLibrary;
    std::vector<std::string> mediaTypes_{mediaTypeImage};
    bool allowsEditing_ = false;
    VideoQuality videoQuality_ = VideoQuality::Medium;
    std::weak_ptr<ImagePickerControllerDelegate> delegate_;
    Outcome outcome_ = Outcome::None;
    bool answered_ = false;  // the script's answer has been taken in this presentation
};

}  // namespace platform
