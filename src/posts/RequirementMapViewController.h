#pragma once
// "地址选取": the user picks the place of a post on a map. The opener creates the screen, sets
// `mapBlock` and pushes it; the screen hands exactly one address text to `mapBlock` and pops
// itself: the text typed in the search bar on "确定" (as typed, when it is not blank), or the
// title of a pin whose callout bubble was tapped (never "我的位置"). No coordinate goes back, and
// the back button returns nothing.
//
// The map opens on the user's position (or, when none can be had, on 31.18, 121.43) with a pin
// for the address there and one for each place nearby; a pan looks up the places around the new
// centre; an address is searched within the city of the city button ("上海" until one is
// chosen), and "定位" returns to the last located or searched point.

#include <functional>
#include <memory>
#include <string>

#include "home/SelectCityViewController.h"
#include "platform/kits/MapKit.h"
#include "platform/kits/MapView.h"
#include "platform/views/controls/SearchBar.h"
#include "ui/base/BaseViewController.h"

namespace platform {
class Button;
class TapGestureRecognizer;
}  // namespace platform

namespace muyou {

class RequirementMapViewController : public BaseViewController,
                                     public platform::kits::MapViewDelegate,
                                     public platform::kits::LocationServiceDelegate,
                                     public platform::kits::GeoCodeSearchDelegate,
                                     public CitySelectDelegate,
                                     public platform::SearchBarDelegate {
public:
    RequirementMapViewController();
    ~RequirementMapViewController() override;
    std::string className() const override { return "RequirementMapViewController"; }

    // The opener's result handler: called once with the chosen address text.
    std::function<void(const std::string&)> mapBlock;

    // The title of the pin of the user's own address, whose bubble returns nothing.
    static constexpr const char* kMyLocationTitle = "我的位置";
    // Where the map opens when the user cannot be located.
    static constexpr platform::kits::LocationCoordinate2D kFallbackPoint{31.18, 121.43};

    platform::kits::MapView& mapView() const { return *mapView_; }
    platform::SearchBar& searchBar() const { return *searchBar_; }
    platform::Button& cityBtn() const { return *cityBtn_; }
    platform::Button& backCenterBtn() const { return *backCenterBtn_; }
    const std::string& area() const { return area_; }
    platform::kits::LocationCoordinate2D centerPt() const { return centerPt_; }
    const std::shared_ptr<platform::kits::PointAnnotation>& myAddressItem() const { return myAddressItem_; }

    void searchBtnAction();   // "搜索"
    void confirmBtnAction();  // "确定"

    // CitySelectDelegate
    void CitySelect(const CityInfo& city) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // Map
    std::shared_ptr<platform::kits::AnnotationView> viewForAnnotation(
        platform::kits::MapView& map, const std::shared_ptr<platform::kits::PointAnnotation>& annotation) override;
    void didSelectAnnotationView(platform::kits::MapView& map, platform::kits::AnnotationView& view) override;
    void annotationViewForBubble(platform::kits::MapView& map, platform::kits::AnnotationView& view) override;
    void regionWillChangeAnimated(platform::kits::MapView& map, bool animated) override;
    void regionDidChangeAnimated(platform::kits::MapView& map, bool animated) override;
    // Location service (the map view's own location callbacks keep their defaults)
    using platform::kits::MapViewDelegate::didFailToLocateUserWithError;
    using platform::kits::MapViewDelegate::didUpdateUserLocation;
    void didUpdateUserLocation(const platform::kits::UserLocation& userLocation) override;
    void didFailToLocateUserWithError(platform::kits::LocationError error) override;
    // Geocoding
    void onGetGeoCodeResult(platform::kits::GeoCodeSearch& searcher, const platform::kits::GeoCodeResult& result,
                            platform::kits::SearchErrorCode error) override;
    void onGetReverseGeoCodeResult(platform::kits::GeoCodeSearch& searcher,
                                   const platform::kits::ReverseGeoCodeResult& result,
                                   platform::kits::SearchErrorCode error) override;
    // Search bar
    void searchBarTextDidBeginEditing(platform::SearchBar& bar) override;
    void searchBarTextDidEndEditing(platform::SearchBar& bar) override;
    void textDidChange(platform::SearchBar& bar, const std::string& text) override;
    void searchButtonClicked(platform::SearchBar& bar) override;

private:
    void buildTopBar();
    void buildBackCenterButton();
    platform::kits::GeoCodeSearch& geoCodeSearch();
    void reverseGeoCode(platform::kits::LocationCoordinate2D point);
    void handOver(const std::string& text);

    std::shared_ptr<platform::kits::MapView> mapView_;
    std::shared_ptr<platform::kits::LocationService> locService_;
    std::shared_ptr<platform::kits::GeoCodeSearch> geoCodeSearch_;
    std::shared_ptr<platform::kits::PointAnnotation> myAddressItem_;
    double myLatitude_ = 0, myLongitude_ = 0;
    platform::kits::LocationCoordinate2D centerPt_;
    std::string area_ = "上海";
    std::string searchBarStr_;
    std::shared_ptr<platform::SearchBar> searchBar_;
    std::shared_ptr<platform::Button> cityBtn_, backCenterBtn_;
    std::shared_ptr<platform::TapGestureRecognizer> tap_;
    bool isFirstLocation_ = false;
};

}  // namespace muyou
