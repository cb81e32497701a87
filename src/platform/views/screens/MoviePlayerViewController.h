#pragma once
// The movie player: a full-screen modal screen for one movie file. This platform decodes no
// video: the screen names the file it plays on black and closes with its "完成" button. Every
// movie a player started is kept in playedMovies(), oldest first, for tests and the desktop log.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/views/screens/ViewController.h"

namespace platform {

class Button;
class Label;

class MoviePlayerViewController : public ViewController {
public:
    explicit MoviePlayerViewController(std::filesystem::path movie);
    std::string className() const override { return "MoviePlayerViewController"; }

    const std::filesystem::path& contentURL() const { return movie_; }
    // Readies the file; false when it is missing.
    bool prepareToPlay();
    bool isPlaying() const { return playing_; }

    static std::vector<std::filesystem::path> playedMovies();
    static void resetPlayedMovies();

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    std::filesystem::path movie_;
    bool prepared_ = false;
    bool playing_ = false;
    std::shared_ptr<Label> nameLabel_;
    std::shared_ptr<Button> doneButton_;
};

}  // namespace platform
