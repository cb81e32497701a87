#pragma once
// Gesture recognizers: attached to a view, they see the touches that begin on it or inside it
// before the touched view does, and may claim them (the view then gets touchesCancelled).
//
// A recognizer starts each touch sequence Possible. A discrete one (tap) goes to Ended when it
// recognizes; a continuous one (long press, pan) goes Began, Changed..., Ended or Cancelled.
// Either may go to Failed instead. Actions run on Began, Changed, Ended and Cancelled; the
// recognizer is Possible again once the sequence is over. When one recognizer begins, the
// others of the same sequence fail unless a delegate lets them recognize simultaneously.
//
// A recognizer made to require another's failure (requireGestureRecognizerToFail) waits, still
// Possible, where it would begin or recognize: it goes on when the other fails and fails when
// the other begins or recognizes. Waiting may outlast the touch sequence: a single tap that
// requires a double tap to fail recognizes only once the double tap has given up, when no
// second tap came within Touch::multiTapInterval.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Geometry.h"
#include "platform/core/RunLoop.h"
#include "platform/views/core/Touch.h"
#include "platform/views/core/VelocityTracker.h"

namespace platform {

class View;
class GestureRecognizer;

enum class GestureState { Possible, Began, Changed, Ended, Cancelled, Failed };

class GestureRecognizerDelegate {
public:
    virtual ~GestureRecognizerDelegate() = default;
    // Refusing keeps the recognizer out of this touch sequence.
    virtual bool shouldReceiveTouch(GestureRecognizer& recognizer, const Touch& touch) {
        (void)recognizer, (void)touch;
        return true;
    }
    // Refusing makes the recognizer fail where it would begin (or recognize).
    virtual bool shouldBegin(GestureRecognizer& recognizer) {
        (void)recognizer;
        return true;
    }
    virtual bool shouldRecognizeSimultaneously(GestureRecognizer& recognizer, GestureRecognizer& other) {
        (void)recognizer, (void)other;
        return false;
    }
};

class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
public:
    using Action = std::function<void(GestureRecognizer&)>;

    GestureRecognizer() = default;
    explicit GestureRecognizer(Action action) { addTarget(std::move(action)); }
    virtual ~GestureRecognizer() = default;
    GestureRecognizer(const GestureRecognizer&) = delete;
    GestureRecognizer& operator=(const GestureRecognizer&) = delete;

    virtual std::string className() const { return "GestureRecognizer"; }

    void addTarget(Action action) { actions_.push_back(std::move(action)); }
    void removeAllTargets() { actions_.clear(); }

    GestureState state() const { return state_; }
    View* view() const { return view_; }

    bool isEnabled() const { return enabled_; }
    // Disabling one that has begun cancels it.
    void setEnabled(bool enabled);
    bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
    void setCancelsTouchesInView(bool on) { cancelsTouchesInView_ = on; }

    std::shared_ptr<GestureRecognizerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<GestureRecognizerDelegate> delegate) { delegate_ = std::move(delegate); }

    // Where the touch is (or last was), in `view`'s coordinates; none: the window's.
    Point locationInView(const View* view) const;

    // This recognizer begins or recognizes only once `other` has failed (held weakly; a
    // recognizer that has gone away counts as failed).
    void requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other);

    // Driven by the touch dispatch (EventDispatch.cpp).
    void handleTouch(const Touch& touch);
    // Back to Possible after a sequence, ready for the next.
    void resetAfterSequence();
    // Fails it while it is still Possible (another recognizer took the touch).
    void fail();
    // Whether it is still undecided once its touch sequence is over: waiting for a recognizer it
    // requires to fail, or for a further tap.
    bool isWaiting() const { return state_ == GestureState::Possible && (deferred_ || waitsForMoreTouches()); }
    // Whether it waits for a recognizer it requires to fail.
    bool waitsForAnother() const { return state_ == GestureState::Possible && deferred_.has_value(); }
    // Whether it waits for `other` to fail.
    bool requiresFailureOf(const GestureRecognizer& other) const;
    // Told by the dispatch when a recognizer it requires to fail has failed or has begun.
    void requiredRecognizerFailed();
    void requiredRecognizerBegan();

protected:
    virtual void touchBegan(const Touch& touch) { (void)touch; }
    virtual void touchMoved(const Touch& touch) { (void)touch; }
    virtual void touchEnded(const Touch& touch) { (void)touch; }
    virtual void touchCancelled(const Touch& touch);
    virtual void reset() {}
    // Whether, still Possible after its sequence, it waits for another touch (a tap recognizer
    // between the taps of a double tap).
    virtual bool waitsForMoreTouches() const { return false; }

    // Moves to `state`, asking the touched view and the delegate before it begins or recognizes
    // (a refusal fails it instead) and running the actions.
    void setState(GestureState state);
    const Touch& lastTouch() const { return lastTouch_; }

private:
    friend class View;
    // Makes the move to `state` once the checks have passed: waits instead while a required
    // recognizer is undecided.
    void enter(GestureState state);
    bool mustWait() const;

    View* view_ = nullptr;  // set by View::addGestureRecognizer
    std::vector<Action> actions_;
    std::vector<std::weak_ptr<GestureRecognizer>> requiredToFail_;
    std::optional<GestureState> deferred_;  // the move it waits to make
    std::weak_ptr<GestureRecognizerDelegate> delegate_;
    GestureState state_ = GestureState::Possible;
    bool enabled_ = true;
    bool cancelsTouchesInView_ = true;
    Touch lastTouch_;
};

// Recognizes when a touch sequence ends as the numberOfTapsRequired-th tap of a series (the
// touch's tap count) without having moved more than 10 points. Between the taps of a series it
// stays Possible; it fails when the next tap does not come within Touch::multiTapInterval.
class TapGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    ~TapGestureRecognizer() override;
    std::string className() const override { return "TapGestureRecognizer"; }
    int numberOfTapsRequired = 1;

protected:
    void touchBegan(const Touch& touch) override;
    void touchMoved(const Touch& touch) override;
    void touchEnded(const Touch& touch) override;
    void reset() override;
    bool waitsForMoreTouches() const override { return timer_ != nullptr; }

private:
    Point start_;
    TimerRef timer_;  // gives up on the next tap
};

// Begins when the finger has stayed down, within allowableMovement, for minimumPressDuration
// seconds of the main loop's clock; changes as it moves; ends when it lifts.
class LongPressGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    ~LongPressGestureRecognizer() override;
    std::string className() const override { return "LongPressGestureRecognizer"; }
    double minimumPressDuration = 0.5;
    double allowableMovement = 10;

protected:
    void touchBegan(const Touch& touch) override;
    void touchMoved(const Touch& touch) override;
    void touchEnded(const Touch& touch) override;
    void reset() override;

private:
    Point start_;
    TimerRef timer_;
};

// The axes a pan may begin along.
enum PanDirection : unsigned {
    PanDirectionHorizontal = 1 << 0,
    PanDirectionVertical = 1 << 1,
    PanDirectionAny = PanDirectionHorizontal | PanDirectionVertical,
};

// Begins once the finger has moved 10 points, when that movement is mostly along an allowed
// direction (fails otherwise); follows it with translation and velocity. The velocity is the
// hand's, over its last moments of movement (VelocityTracker) on the touches' own times: moves
// that came together, as the events of one frame do, are never measured against each other.
class PanGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    std::string className() const override { return "PanGestureRecognizer"; }
    static constexpr double hysteresis = 10;
    // A finger that lifts this long (seconds) after its last move was held still: it lifts
    // without velocity, whatever speed it had before it stopped.
    static constexpr double stillness = 0.05;

    // The owner's choice of axes; any by default. A horizontal pan fails a drag that is more
    // vertical than horizontal, and the other way round.
    unsigned allowedDirections() const { return directions_; }
    void setAllowedDirections(unsigned directions) { directions_ = directions; }

    // Movement since the touch began (or since the last setTranslation), in `view`'s
    // coordinates (none: the window's).
    Point translationInView(const View* view) const;
    void setTranslation(Point translation, const View* view);
    // Points per second, over the last VelocityTracker::horizon of movement; none once the
    // finger has lifted after holding still.
    Point velocityInView(const View* view) const;

protected:
    void touchBegan(const Touch& touch) override;
    void touchMoved(const Touch& touch) override;
    void touchEnded(const Touch& touch) override;
    void reset() override;

private:
    Point start_;              // window coordinates the translation counts from
    VelocityTracker tracker_;  // in window coordinates
    bool heldStill_ = false;   // the finger lifted after holding still
    unsigned directions_ = PanDirectionAny;
};

// Two fingers moving apart or together. Touches reach views one finger at a time, so a pinch
// comes as an event of its own (dispatchPinch): the middle between the fingers, and the distance
// between them relative to where the pinch began. Begins on the first change of that distance.
class PinchGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    std::string className() const override { return "PinchGestureRecognizer"; }

    // The fingers' distance relative to the start of the pinch (or to the last setScale).
    double scale() const { return rawScale_ / base_; }
    void setScale(double scale) { base_ = scale > 0 ? rawScale_ / scale : base_; }
    // Scale per second, from the last two changes on the clock.
    double velocity() const { return velocity_; }

    // Driven by dispatchPinch: the middle between the fingers (locationInView) and their
    // distance relative to the start.
    void handlePinch(const Touch& middle, double scale);

protected:
    void touchBegan(const Touch& touch) override;
    void touchMoved(const Touch& touch) override;
    void touchEnded(const Touch& touch) override;
    void reset() override;

private:
    double rawScale_ = 1, base_ = 1, velocity_ = 0, previousTimestamp_ = 0, previousScale_ = 1;
};

}  // namespace platform
