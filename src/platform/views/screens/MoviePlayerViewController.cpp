#include "platform/views/screens/MoviePlayerViewController.h"

#include <mutex>

#include "platform/views/controls/Button.h"
#include "platform/views/controls/Label.h"

namespace platform {

namespace {
struct PlayedMovies {
    std::mutex mutex;
    std::vector<std::filesystem::path> files;
};
PlayedMovies& playedMovieLog() {
    static PlayedMovies log;
    return log;
}
}  // namespace

MoviePlayerViewController::MoviePlayerViewController(std::filesystem::path movie) : movie_(std::move(movie)) {}

bool MoviePlayerViewController::prepareToPlay() {
    std::error_code ec;
    prepared_ = std::filesystem::is_regular_file(movie_, ec);
    return prepared_;
}

void MoviePlayerViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    view()->setBackgroundColor(Color::black());
    const Rect bounds = view()->bounds();
    doneButton_ = View::make<Button>(Rect(10, 24, 60, 36), ButtonType::Custom);
    doneButton_->setTitle("完成");
    doneButton_->setTitleColor(Color::whiteColor());
    doneButton_->addTarget(ControlEventTouchUpInside, [this](Control&) { dismissViewController(true); });
    view()->addSubview(doneButton_);
    nameLabel_ = View::make<Label>(Rect(20, bounds.size.height / 2 - 20, bounds.size.width - 40, 40));
    nameLabel_->setText(movie_.filename().string());
    nameLabel_->setTextColor(Color::whiteColor());
    nameLabel_->setTextAlignment(TextAlignment::Center);
    nameLabel_->setAutoresizingMask(FlexibleWidth | FlexibleTopMargin | FlexibleBottomMargin);
    view()->addSubview(nameLabel_);
}

void MoviePlayerViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    if (playing_ || !(prepared_ || prepareToPlay())) return;
    playing_ = true;
    std::lock_guard lock(playedMovieLog().mutex);
    playedMovieLog().files.push_back(movie_);
}

void MoviePlayerViewController::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    playing_ = false;
}

std::vector<std::filesystem::path> MoviePlayerViewController::playedMovies() {
    std::lock_guard lock(playedMovieLog().mutex);
    return playedMovieLog().files;
}

void MoviePlayerViewController::resetPlayedMovies() {
    std::lock_guard lock(playedMovieLog().mutex);
    playedMovieLog().files.clear();
}

}  // namespace platform
