#pragma once
// What the form and image poster shows while it posts and when a post fails. Server access
// knows no views: the interface kit implements this on the key window and installs it at
// start-up (installWindowPostFeedback() in ui/overlays/PostFeedbackViews.h). With nothing installed the
// poster posts silently.

#include <memory>
#include <string>

#include "platform/core/Clock.h"

namespace muyou {

class PostFeedback {
public:
    // A wait indicator over the whole window, without text.
    class Progress {
    public:
        virtual ~Progress() = default;
        // Fades it out; it leaves the window once faded, or at once with `removeNow`.
        virtual void hide(bool removeNow) = 0;
    };

    virtual ~PostFeedback() = default;

    // None when there is no window to show it on.
    virtual std::shared_ptr<Progress> showProgress() = 0;
    // An error mark with a text, gone after `duration`.
    virtual void showErrorStatus(const std::string& text, platform::Duration duration) = 0;
    // A toast for `duration` whose bottom edge stands `bottomOffsetPerWidth` times the window's
    // width above the window's bottom.
    virtual void showToastAboveBottom(const std::string& text, platform::Duration duration,
                                      double bottomOffsetPerWidth) = 0;

    // The feedback every poster uses; none until one is installed.
    static void install(std::shared_ptr<PostFeedback> feedback);
    static PostFeedback* installed();
};

}  // namespace muyou
