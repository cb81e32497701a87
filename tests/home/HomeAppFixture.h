#pragma once
// The home list's tests run in the whole app against the loopback server `api`: the app is
// launched on the home tab, "user/homepage" answers what the test scripts, and the helpers make
// the pages of people and the envelopes.

#include <algorithm>
#include <condition_variable>
#include <future>
#include <mutex>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/AppDelegate.h"
#include "app/BaseTabBarViewController.h"
#include "app/testing/AppFixture.h"
#include "home/HomeViewController1.h"
#include "platform/http/HttpClient.h"
#include "platform/kits/KitJournal.h"

namespace muyou::test {

class HomeAppFixture : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        scriptLoads({accepted("[]")});
        api.route("cacheData/getHomePageSkillClassList", accepted("[]"));
    }
    void TearDown() override {
        loads_->open();
        platform::http::Client::shared().cancelAll();
        AppFixture::TearDown();
    }

    // "user/homepage" answers these in turn, repeating the last. While a pull is under way (see
    // pullDown) an answer waits until the pull has been seen to start the load, so that a quick
    // reply cannot end the refreshing before the finger has let go.
    void scriptLoads(std::vector<platform::test::Reply> replies) {
        loads_->script(std::move(replies));
        api.routeHandler("user/homepage", [gate = loads_](const platform::test::RecordedRequest&) { return gate->next(); });
    }
    // A pull down (the first page) or up (the next page), its load answered and run.
    void pullDown() { pull(true); }
    void pullUp() { pull(false); }

    HomeViewController1& home() const { return *tabBar().homeVC; }
    platform::TableView& table() const { return *home().mainTableView(); }

    // The last "user/homepage" request.
    platform::test::RecordedRequest lastLoad() const { return api.last("user/homepage"); }
    std::size_t loads() const { return api.requestsTo("user/homepage").size(); }

    static platform::test::Reply accepted(const std::string& data) {
        return platform::test::Reply::json(R"({"errorCode":0,"errormsg":"成功","data":)" + data + "}");
    }
    static platform::test::Reply refused(const std::string& message) {
        return platform::test::Reply::json(R"({"errorCode":1,"errormsg":")" + message + R"("})");
    }

    // One person of a page.
    static std::string person(int id, int star = 0, const std::string& extra = {}) {
        return fmt::format(R"({{"id":{},"nickname":"人{}","gender":{},"age":{},"area":110100,"type":0,"star":{}{}}})", id,
                           id, id % 2 + 1, 20 + id % 10, star, extra.empty() ? "" : "," + extra);
    }
    // A page of `count` people from `firstId` on; the last one with `lastStar`.
    static std::string page(int firstId, int count, int lastStar = 0) {
        std::string out = "[";
        for (int i = 0; i < count; ++i) {
            if (i) out += ",";
            out += person(firstId + i, i == count - 1 ? lastStar : 0);
        }
        return out + "]";
    }

    std::vector<std::string> journal(const std::string& kit) const {
        return platform::kits::KitJournal::shared().names(kit);
    }

private:
    class LoadGate {
    public:
        void script(std::vector<platform::test::Reply> replies) {
            std::lock_guard lock(mutex_);
            replies_ = std::move(replies);
            next_ = 0;
        }
        platform::test::Reply next() {
            std::unique_lock lock(mutex_);
            opened_.wait(lock, [&] { return open_; });
            const std::size_t index = std::min(next_++, replies_.size() - 1);
            return replies_.at(index);
        }
        void close() {
            std::lock_guard lock(mutex_);
            open_ = false;
        }
        void open() {
            {
                std::lock_guard lock(mutex_);
                open_ = true;
            }
            opened_.notify_all();
        }

    private:
        std::mutex mutex_;
        std::condition_variable opened_;
        std::vector<platform::test::Reply> replies_;
        std::size_t next_ = 0;
        bool open_ = true;
    };

    void pull(bool down) {
        loads_->close();
        auto& list = *home().mainTableView();
        const bool started = down ? ui.pullToRefresh(list) : ui.pullToLoadMore(list);
        loads_->open();
        ASSERT_TRUE(started);
        finishRequests();
    }

    std::shared_ptr<LoadGate> loads_ = std::make_shared<LoadGate>();
};

}  // namespace muyou::test
