#include "platform/views/core/Animation.h"

#include <algorithm>

#include "platform/core/RunLoop.h"

namespace platform {

namespace {

struct Record {
    std::vector<std::pair<std::weak_ptr<View>, unsigned>> views;  // with the properties it animates
    double duration = 0, delay = 0;
    AnimationCurve curve = AnimationCurve::EaseInOut;
    ViewTransition transition = ViewTransition::None;
    View::AnimationCompletion completion;
    TimerRef timer;
    bool cut = false;  // a newer animation took some of its properties
};

using RecordRef = std::shared_ptr<Record>;

std::vector<RecordRef>& active() {
    static std::vector<RecordRef> records;
    return records;
}

// The animations whose change blocks are running (innermost last).
std::vector<Record*>& collecting() {
    static std::vector<Record*> stack;
    return stack;
}

void prune() {
    std::erase_if(active(), [](const RecordRef& r) { return !r->timer || !r->timer->isValid(); });
}

bool touches(const Record& r, const View* view) {
    return view && std::any_of(r.views.begin(), r.views.end(), [&](auto& v) { return v.first.lock().get() == view; });
}

void finish(const RecordRef& record, bool finished) {
    std::erase(active(), record);
    if (record->completion) record->completion(finished && !record->cut);
}

// Takes from `older` the properties that `newer` animates on the same views. Returns whether it
// took any.
bool takeProperties(Record& older, const Record& newer) {
    bool took = false;
    for (auto& [view, properties] : older.views) {
        const auto v = view.lock();
        if (!v) continue;
        for (auto& [newView, newProperties] : newer.views) {
            if (newView.lock() != v || !(properties & newProperties)) continue;
            properties &= ~newProperties;
            took = true;
        }
    }
    std::erase_if(older.views, [](auto& v) { return v.second == 0; });
    return took;
}

// Runs the changes while collecting the views and properties they touch, then takes those
// from older animations and schedules this one's end. An older animation left with nothing to
// animate is interrupted: its completion runs on the next turn of the loop with false. One that
// keeps some of its properties ends on time, reporting false since part of it was cut short.
void run(const RecordRef& record, const View::AnimationBlock& changes) {
    collecting().push_back(record.get());
    if (changes) changes();
    collecting().pop_back();
    prune();
    for (const RecordRef& older : std::vector<RecordRef>(active())) {
        if (!takeProperties(*older, *record)) continue;
        older->cut = true;
        if (!older->views.empty()) continue;
        older->timer->invalidate();
        std::erase(active(), older);
        if (older->completion) RunLoop::main().post([older] { older->completion(false); });
    }
    record->timer = RunLoop::main().postAfter(Duration(record->delay + record->duration),
                                              [weak = std::weak_ptr<Record>(record)] {
                                                  if (auto r = weak.lock()) finish(r, true);
                                              });
    active().push_back(record);
}

}  // namespace

void noteAnimatableChange(View& view, unsigned properties) {
    if (collecting().empty()) return;
    Record& r = *collecting().back();
    auto it = std::find_if(r.views.begin(), r.views.end(), [&](auto& v) { return v.first.lock().get() == &view; });
    if (it != r.views.end()) {
        it->second |= properties;
    } else if (auto weak = view.weakView(); !weak.expired()) {
        r.views.emplace_back(weak, properties);
    }
}

std::vector<RunningAnimation> runningAnimations() {
    prune();
    std::vector<RunningAnimation> out;
    for (const RecordRef& r : active()) {
        for (auto& [view, properties] : r->views) {
            if (!view.expired()) out.push_back({view, properties, r->duration, r->delay, r->curve, r->transition});
        }
    }
    return out;
}

bool isAnimating(const View& view) {
    prune();
    return std::any_of(active().begin(), active().end(), [&](const RecordRef& r) { return touches(*r, &view); });
}

bool anyAnimationRunning() {
    prune();
    return !active().empty();
}

void View::animate(double duration, AnimationBlock changes, AnimationCompletion completion) {
    animate(duration, 0, AnimationCurve::EaseInOut, std::move(changes), std::move(completion));
}

void View::animate(double duration, double delay, AnimationCurve curve, AnimationBlock changes,
                   AnimationCompletion completion) {
    auto record = std::make_shared<Record>();
    record->duration = std::max(duration, 0.0);
    record->delay = std::max(delay, 0.0);
    record->curve = curve;
    record->completion = std::move(completion);
    run(record, changes);
}

void View::transition(View& view, double duration, ViewTransition style, AnimationBlock changes,
                      AnimationCompletion completion) {
    auto record = std::make_shared<Record>();
    record->duration = std::max(duration, 0.0);
    record->transition = style;
    record->completion = std::move(completion);
    run(record, [&] {
        noteAnimatableChange(view, AnimatesTransition);
        if (changes) changes();
    });
}

void View::transition(View& from, const ViewRef& to, double duration, ViewTransition style,
                      AnimationCompletion completion) {
    View* parent = from.superview();
    if (!parent || !to) {
        if (completion) RunLoop::main().post([completion] { completion(true); });
        return;
    }
    transition(*parent, duration, style, [&] {
        parent->insertSubviewAbove(to, &from);
        from.removeFromSuperview();
    }, std::move(completion));
}

}  // namespace platform
