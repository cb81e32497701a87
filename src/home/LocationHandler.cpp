/*
 * Carries a location request from its opening to its single answer. beginLocationWithResult stores
 * the blocks and sets needCallBack_; whichever of update, timer or failure closes the request
 * clears that flag, so the others find nothing to do. The closing paths clear the flag and stop
 * the manager before they call the block, because the block may open the next request on this same
 * handler. tempLocation_ outlives a request and supplies the timer's answer to a later one.
 */
#include "home/LocationHandler.h"

#include "platform/core/RunLoop.h"
#include "platform/views/core/Bundle.h"

namespace muyou {

using platform::kits::AuthorizationStatus;
using platform::kits::Location;
using platform::kits::LocationManager;

namespace {

constexpr double kTempDataDelay = 2;  // seconds an authorised request waits before the stored location

std::shared_ptr<LocationHandler>& sharedHandler() {
    static std::shared_ptr<LocationHandler> handler;
    return handler;
}

}  // namespace

std::shared_ptr<LocationHandler> LocationHandler::shareManagerNeedShowAlert(bool showAlert) {
    auto& shared = sharedHandler();
    if (!shared) {
        // The constructor is private, so std::make_shared can't reach it. The manager is wired
        // here rather than in the constructor, since setDelegate needs the finished shared
        // pointer.
        shared = std::shared_ptr<LocationHandler>(new LocationHandler());
        shared->locationManager_ = LocationManager::create();
        shared->locationManager_->setDelegate(shared);
        shared->locationManager_->desiredAccuracy = LocationManager::kAccuracyBest;
    }
    // Also affects a request already open, since fail reads the flag only when it closes one.
    shared->showAlert = showAlert;
    return shared;
}

void LocationHandler::resetShared() {
    auto& shared = sharedHandler();
    // A caller that still holds the handler keeps it alive, but with its timer cancelled and its
    // updates stopped.
    if (!shared) return;
    shared->cancelTimer();
    shared->locationManager_->stopUpdatingLocation();
    shared.reset();
}

LocationHandler::~LocationHandler() {
    if (tempTimer_) tempTimer_->invalidate();
}

std::string LocationHandler::alertMessage(const std::string& displayName) {
    return "请在\"设置->隐私->定位服务\"中确认\"定位\"和\"" + displayName + "\"是否为开启状态";
}

void LocationHandler::beginLocationWithResult(ResultBlock result, AlertBlock alert) {
    // If an earlier request is still open, its block is dropped here without an answer.
    callbackBlock_ = std::move(result);
    alertBlock_ = std::move(alert);
    // Set before the switch, because fail does nothing while the flag is false.
    needCallBack_ = true;
    // An old timer would cut the new request short: opened at 0 s and again at 1.5 s, it would
    // fire only 0.5 s into the second request.
    cancelTimer();

    if (LocationManager::locationServicesEnabled()) locationManager_->startUpdatingLocation();

    switch (LocationManager::authorizationStatus()) {
    case AuthorizationStatus::Denied:
        fail({kLocationError, 2});
        break;
    case AuthorizationStatus::Restricted:
        fail({kLocationError, 4});
        break;
    case AuthorizationStatus::NotDetermined:
        break;  // the first update answers
    case AuthorizationStatus::AuthorizedAlways:
    case AuthorizationStatus::AuthorizedWhenInUse: {
        // The timer's block holds the handler weakly, so a pending timer does not keep it alive.
        const std::weak_ptr<LocationHandler> weakSelf = weak_from_this();
        tempTimer_ = platform::RunLoop::main().scheduleTimer(platform::Duration(kTempDataDelay), false,
                                                             [weakSelf](platform::Timer&) {
                                                                 if (auto self = weakSelf.lock()) self->callBackUseTempData();
                                                             });
        break;
    }
    }
}

void LocationHandler::cancelTimer() {
    if (!tempTimer_) return;
    tempTimer_->invalidate();
    tempTimer_.reset();
}

void LocationHandler::didUpdateLocation(LocationManager&, const Location& location) {
    cancelTimer();
    // With no request open the update is dropped whole and does not refresh tempLocation_.
    if (needCallBack_) execCallBackWithLocation(location);
}

void LocationHandler::didUpdateLocations(LocationManager& manager, const std::vector<Location>& locations) {
    // An empty batch says nothing: the pending hand-over stays, so the request still ends.
    if (locations.empty()) return;
    didUpdateLocation(manager, locations.back());
}

void LocationHandler::didUpdateToLocation(LocationManager& manager, const Location& newLocation, const Location&) {
    didUpdateLocation(manager, newLocation);
}

void LocationHandler::execCallBackWithLocation(const Location& location) {
    needCallBack_ = false;
    tempLocation_ = location;
    // Stopped before the block runs, so a block that opens the next request keeps its updates.
    locationManager_->stopUpdatingLocation();
    // Calls a copy, because a block that opens the next request replaces callbackBlock_ while it
    // is still running.
    if (auto block = callbackBlock_) block(location, std::nullopt);
}

void LocationHandler::callBackUseTempData() {
    cancelTimer();
    if (!needCallBack_ || !tempLocation_) return;  // stays open for the first update
    needCallBack_ = false;
    locationManager_->stopUpdatingLocation();
    // A copy, so the block's argument stays the same even if tempLocation_ is overwritten while it
    // runs.
    const Location location = *tempLocation_;
    if (auto block = callbackBlock_) block(location, std::nullopt);
}

void LocationHandler::didFailWithError(LocationManager&, platform::kits::LocationError error) {
    fail({kLocationManagerError, int(error)});
}

void LocationHandler::fail(const LocationFailure& failure) {
    cancelTimer();
    if (!needCallBack_) return;
    needCallBack_ = false;
    locationManager_->stopUpdatingLocation();
    if (auto block = callbackBlock_) block(std::nullopt, failure);
    // Read after the block has run, so a block that changes showAlert decides about this very
    // failure.
    if (showAlert) showAlertWithType(failure.code);
}

void LocationHandler::showAlertWithType(int type) {
    // Only the number counts, not the domain: a manager error with the value 1 or 2 raises the
    // alert just as a denied request does, while code 4 raises none.
    if (type != 1 && type != 2) return;
    auto alert = std::make_shared<platform::AlertView>("定位未开启", alertMessage(platform::Bundle::main().displayName()),
                                                       weak_from_this(), "确定");
    alert->show();
}

void LocationHandler::clickedButtonAtIndex(platform::AlertView&, int index) {
    if (auto block = alertBlock_) block(index);
}

void LocationHandler::didChangeAuthorizationStatus(LocationManager& manager, AuthorizationStatus status) {
    // Other statuses are ignored here. A request opened before the user decided gets no 2-second
    // timer once access is granted; it waits for an update or a failure.
    if (status == AuthorizationStatus::NotDetermined) manager.requestWhenInUseAuthorization();
}

}  // namespace muyou
