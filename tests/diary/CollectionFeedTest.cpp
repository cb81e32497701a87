// The collection form of the friends' moments feed: sections of a header, the photos and a
// footer; paging, failed and empty pages; likes; the moments count for the chat list's red dot;
// and the placeholder moments list, whose rows are laid out as the moments rows' upper part.

#include <fmt/format.h>

#include <fstream>
#include <sstream>

#include "app/testing/SeedPhotos.h"
#include "MomentsFixture.h"
#include "diary/ChatFriendActionCell.h"
#include "diary/ChatFriendActionCell1.h"
#include "diary/ChatFriendActionController.h"
#include "diary/ChatFriendActionFooterView.h"
#include "diary/ChatFriendActionHeaderView.h"
#include "diary/MoodDiaryImageViewController.h"
#include "diary/MoodDiaryPubilshViewController.h"
#include "diary/PretendFriendsDynamicCell.h"
#include "diary/PretendFriendsDynamicController.h"
#include "home/CityList.h"
#include "platform/core/ResourceFolder.h"
#include "platform/core/UserDefaults.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/PlaceholderTextView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Screen.h"
#include "platform/views/lists/RefreshView.h"
#include "platform/views/web/WebImage.h"

namespace muyou::test {
namespace {

using platform::IndexPath;
using platform::Json;
using platform::collectionElementKindSectionFooter;
using platform::collectionElementKindSectionHeader;
using platform::test::RecordedRequest;
using platform::test::Reply;

// A friend's post as "friendlist/findfriendList" answers it.
Json collectionFeedPost(int id, Json fields = Json::object()) {
    // The two ids differ on purpose of the checks: for id 2, "_id" is 702 and "photoid" is 2. A
    // like has to send photoid while the photo browser gets _id, so a mix-up shows at once.
    Json post = {{"_id", 700 + id},  {"photoid", id},      {"dyname", fmt::format("动态{}", id)},
                 {"nickname", "阿柚"}, {"age", 24},          {"gender", 1},
                 {"area", 1},        {"readCount", 3},     {"praiseCount", 12},
                 {"isPraise", 0},    {"createTime", 1.4e12}, {"images", ""}};
    // Given fields replace the defaults or join them. A default can't be dropped this way; a test
    // that needs a field gone erases it from the result.
    for (auto& [key, value] : fields.items()) post[key] = value;
    return post;
}

// An empty vector gives "data":[] with errorCode 0, which the feed has to take as a page that
// succeeded without posts.
Reply collectionFeedPage(const std::vector<Json>& posts) {
    return Reply::json(Json{{"errorCode", 0}, {"errormsg", ""}, {"data", posts}}.dump());
}

// errorCode 1 marks the refusal and there is no "data". For the message "token错误" the feed asks
// the user to sign in again; "服务器忙" on a list page is shown as it is.
Reply collectionFeedRefusal(const std::string& message) {
    return Reply::json(Json{{"errorCode", 1}, {"errormsg", message}}.dump());
}

// Opens the feed as a signed-in user and reads it back by section. Section numbers match the
// indexes of userArray, one post to a section.
class CollectionFeed : public MomentsFixture {
protected:
    // The sign-in and the city file come before the push: the first request carries the token, and
    // the headers turn area 1 into "杭州" through that file. The list's route has to be set before
    // the call when a test wants posts. The reference is good while the feed is on the stack.
    ChatFriendActionController& openFeed() {
        signIn();
        writeCityFile(Json::array({Json{{"_id", 1}, {"areaName", "杭州"}}}));
        auto& shown = push(std::make_shared<ChatFriendActionController>());
        finishRequests();
        return shown;
    }
    // Throws for a missing footer, naming the section, and on a view of another class, so a result
    // needs no check.
    static ChatFriendActionFooterView& footer(ChatFriendActionController& feed, int section) {
        auto* view = feed.mainCollectionView->supplementaryView(collectionElementKindSectionFooter, {section, 0});
        if (!view) throw platform::test::DriverFailure("no footer of section " + std::to_string(section));
        return dynamic_cast<ChatFriendActionFooterView&>(*view);
    }
    // The frame the layout gives a header or footer, whichever kind is passed, or nullopt if the
    // section has none. No view has to be on screen for it.
    static std::optional<platform::Rect> shownFrame(ChatFriendActionController& feed, const std::string& kind,
                                                    int section) {
        const auto attributes =
            feed.mainCollectionView->collectionViewLayout()->layoutAttributesForSupplementaryView(kind, {section, 0});
        if (!attributes) return std::nullopt;
        return attributes->frame;
    }
    // The posts' texts in the order held, so one comparison finds a lost, doubled or misplaced
    // post.
    static std::vector<std::string> texts(const ChatFriendActionController& feed) {
        std::vector<std::string> shown;
        for (const auto& record : feed.userArray) shown.push_back(record->dyname);
        return shown;
    }
};

TEST_F(CollectionFeed, eachPostIsAHeaderItsPhotosAndAFooter) {
    const std::string a = servePicture("a.png@!p640x", {60, 60}), b = servePicture("b.png@!p640x", {60, 60});
    const std::string urlA = api.baseUrl() + "pics/a.png", urlB = api.baseUrl() + "pics/b.png";
    // The first post keeps the empty images default and the second has two URLs, to set a section
    // without items beside one with them.
    api.route("friendlist/findfriendList",
              collectionFeedPage({collectionFeedPost(1, {{"dyname", "没有照片"}}),
                                  collectionFeedPost(2, {{"images", urlA + "," + urlB + ","}, {"dyname", "两张照片"}})}));
    auto& feed = openFeed();
    const auto asked = api.last("friendlist/findfriendList");
    EXPECT_EQ(asked.field("token"), "tok-9");
    EXPECT_EQ(asked.field("from"), "0");
    EXPECT_EQ(asked.field("pageSize"), "10");
    EXPECT_TRUE(ui.shows("租友动态"));
    EXPECT_TRUE(ui.shows("添加"));
    EXPECT_TRUE(feed.waitingIcon()->isHidden());

    ASSERT_EQ(feed.mainCollectionView->numberOfSections(), 2);
    EXPECT_EQ(feed.mainCollectionView->numberOfItems(0), 0);
    EXPECT_EQ(feed.mainCollectionView->numberOfItems(1), 2) << "a trailing \",\" names no photo";
    for (int section = 0; section < 2; ++section) {
        SCOPED_TRACE(section);
        const auto& record = *feed.userArray[std::size_t(section)];
        const auto header = shownFrame(feed, collectionElementKindSectionHeader, section);
        ASSERT_TRUE(header);
        // Expected from the header's own text measure, with 105 for the rest of the header, so the
        // check holds for texts of other lengths.
        EXPECT_DOUBLE_EQ(header->height(), ChatFriendActionHeaderView::heightForString(record.dyname) + 105);
        const auto footerFrame = shownFrame(feed, collectionElementKindSectionFooter, section);
        ASSERT_TRUE(footerFrame);
        EXPECT_DOUBLE_EQ(footerFrame->height(), 60);
    }
    // The photo-less section: header, the insets, footer.
    EXPECT_DOUBLE_EQ(shownFrame(feed, collectionElementKindSectionFooter, 0)->y(),
                     shownFrame(feed, collectionElementKindSectionHeader, 0)->maxY() + 20);

    auto* photo = dynamic_cast<ChatFriendActionCell*>(ui.scrollToItem(*feed.mainCollectionView, IndexPath::item(1, 1)));
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(photo->image(), urlB);
    // Three photos stand in a row beginning at 70 with gaps of 10. On a screen 390 wide S is 90,
    // so the second photo begins at 70 + 90 + 10 = 170 and the row ends at 360, 30 before the
    // edge.
    const double S = (platform::Screen::main().points.width - 120) / 3;
    EXPECT_DOUBLE_EQ(photo->frame().width(), S);
    EXPECT_DOUBLE_EQ(photo->frame().x(), 70 + S + 10);
    finishRequests();
    // The post lists b.png without a suffix; the feed asks for the thumbnail's name, and once.
    EXPECT_EQ(api.requestsTo("pics/b.png@!p640x").size(), 1u);

    ASSERT_TRUE(ui.tapItem(*feed.mainCollectionView, IndexPath::item(1, 1)));
    ASSERT_TRUE(ui.settle());
    auto* browser = ui.top<MoodDiaryImageViewController>();
    ASSERT_NE(browser, nullptr);
    // The browser gets the tapped item's index, counted from 0, with the number of photos and all
    // the post's URLs, so it can open on the second photo and still reach the first.
    EXPECT_EQ(browser->index, 1);
    EXPECT_EQ(browser->allIndex, 2);
    EXPECT_EQ(browser->desString, "两张照片");
    // This is "_id", 700 + 2, and not the photoid 2 that a like sends.
    EXPECT_EQ(browser->photoId, "702");
    EXPECT_EQ(browser->imageArray, (std::vector<std::string>{urlA, urlB}));
}

TEST_F(CollectionFeed, theHeaderShowsThePosterAndTheFooterTheCounts) {
    Json noCity = collectionFeedPost(2, {{"nickname", "小明"}, {"age", 30}, {"gender", 2}});
    // Erased because the helper fills in area 1 by default; the second post then has no city at
    // all.
    noCity.erase("area");
    api.route("friendlist/findfriendList",
              collectionFeedPage({collectionFeedPost(1, {{"nickname", "小红"}, {"readCount", 9}}), noCity}));
    auto& feed = openFeed();
    auto* header = dynamic_cast<ChatFriendActionHeaderView*>(
        feed.mainCollectionView->supplementaryView(collectionElementKindSectionHeader, {0, 0}));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->nameLabel->text(), "小红");
    EXPECT_EQ(header->ageLabel->text(), "24");
    EXPECT_EQ(header->adressLabel->text(), "杭州");
    // gender 1 gives the women's icon, and 2, on the second post, the men's.
    EXPECT_EQ(header->sexImg->image()->name(), "icon_women");
    EXPECT_EQ(header->contentLabel->text(), "动态1");
    EXPECT_EQ(header->imageView->contentMode(), platform::ContentMode::ScaleToFill)
        << "the head image keeps the image view's own scaling";
    auto* second = dynamic_cast<ChatFriendActionHeaderView*>(
        feed.mainCollectionView->supplementaryView(collectionElementKindSectionHeader, {1, 0}));
    ASSERT_NE(second, nullptr);
    // Without an area the label and its icon go together; an icon left alone would point at an
    // empty place.
    EXPECT_TRUE(second->adressLabel->isHidden());
    EXPECT_TRUE(second->address->isHidden());
    EXPECT_EQ(second->sexImg->image()->name(), "icon_men");

    auto& counts = footer(feed, 0);
    // supportLabel shows readCount, set to 9 here, and attentionLabel shows praiseCount, the
    // helper's 12.
    EXPECT_EQ(counts.supportLabel->text(), "9");
    EXPECT_EQ(counts.attentionLabel->text(), "12");
    EXPECT_DOUBLE_EQ(counts.attentionLabel->frame().maxX(), platform::Screen::main().points.width - 20);
    EXPECT_DOUBLE_EQ(counts.attentionLabel->frame().y(), 10);
    EXPECT_DOUBLE_EQ(counts.timeLabel->frame().x(), 70);
    EXPECT_DOUBLE_EQ(counts.timeLabel->frame().y(), 10);
    // The wording depends on the current time, which this test does not set, so it is checked just
    // for being there.
    EXPECT_FALSE(counts.timeLabel->text().empty());
}

TEST_F(CollectionFeed, anEmptyLoadMoreKeepsTheSectionsAndAFailedOneIsAskedAgain) {
    // One reply a request, in order: two posts, an empty page, two refusals, one post. The last
    // reply goes on answering, which the pull to refresh at the end relies on.
    api.routeSequence("friendlist/findfriendList",
                      {collectionFeedPage({collectionFeedPost(1), collectionFeedPost(2)}), collectionFeedPage({}),
                       collectionFeedRefusal("token错误"), collectionFeedRefusal("服务器忙"),
                       collectionFeedPage({collectionFeedPost(21)})});
    auto& feed = openFeed();
    ASSERT_TRUE(ui.pullToLoadMore(*feed.mainCollectionView));
    finishRequests();
    // An empty page must not be taken for an empty list: the two posts stay, and both refresh
    // views come to rest.
    EXPECT_EQ(texts(feed), (std::vector<std::string>{"动态1", "动态2"}));
    EXPECT_EQ(feed.mainCollectionView->numberOfSections(), 2);
    EXPECT_FALSE(feed.refreshHeader->isRefreshing());
    EXPECT_FALSE(feed.refreshFooter->isRefreshing());

    ASSERT_TRUE(ui.pullToLoadMore(*feed.mainCollectionView));
    // The short wait stays within the toast's half second, so its text can still be read; the 0.6
    // advanced below then takes it past its end.
    finishRequests(0.3);
    EXPECT_TRUE(ui.shows("请重新登录"));
    EXPECT_FALSE(feed.refreshFooter->isRefreshing());
    EXPECT_TRUE(feed.waitingIcon()->isHidden());
    ui.advance(0.6);
    EXPECT_FALSE(ui.shows("请重新登录")) << "the toast stays half a second";

    ASSERT_TRUE(ui.pullToLoadMore(*feed.mainCollectionView));
    finishRequests(0.3);
    EXPECT_TRUE(ui.shows("服务器忙"));
    ui.advance(0.6);

    ASSERT_TRUE(ui.pullToLoadMore(*feed.mainCollectionView));
    finishRequests();
    std::vector<std::string> offsets;
    for (const auto& request : api.requestsTo("friendlist/findfriendList")) offsets.push_back(*request.field("from"));
    // Offsets go by pages of 10, though the first page held just two posts. The empty page
    // succeeded and moves on from 10 to 20; the two refusals don't, so 20 is asked for three
    // times.
    EXPECT_EQ(offsets, (std::vector<std::string>{"0", "10", "20", "20", "20"}))
        << "a failed page is asked for again";
    EXPECT_EQ(texts(feed), (std::vector<std::string>{"动态1", "动态2", "动态21"}));

    ASSERT_TRUE(ui.pullToRefresh(*feed.mainCollectionView));
    finishRequests();
    EXPECT_EQ(api.last("friendlist/findfriendList").field("from"), "0");
    // A header pull replaces the list: three posts become the one in the answer.
    EXPECT_EQ(texts(feed), (std::vector<std::string>{"动态21"}));
}

TEST_F(CollectionFeed, aLikeSendsThePhotoIdMovesTheFootersCountAndARefusalSaysWhy) {
    // A count of 9 is chosen so that the like makes it 10: the added digit widens the label and
    // shows which side it grows to.
    api.route("friendlist/findfriendList",
              collectionFeedPage({collectionFeedPost(1, {{"readCount", 9}}), collectionFeedPost(2)}));
    api.route("photo/readCount", Reply::json(R"({"errorCode":0,"errormsg":"成功"})"));
    api.route("photo/readCountdel", collectionFeedRefusal("失败"));
    auto& feed = openFeed();
    auto& first = footer(feed, 0);
    // A copy of the frame, taken before the tap, as the label is laid out again when the count
    // changes.
    const auto labelBefore = first.supportLabel->frame();
    ASSERT_TRUE(ui.tap(*first.supportBtn));
    finishRequests();
    EXPECT_EQ(api.last("photo/readCount").field("id"), "1");
    // Read through the footer fetched before the tap: the like updates the view on screen, so the
    // reference still shows the new count.
    EXPECT_EQ(first.supportLabel->text(), "10");
    EXPECT_EQ(first.supportBtn->currentImage()->name(), "zan-dianji");
    EXPECT_LT(first.supportLabel->frame().x(), labelBefore.x()) << "the wider count grows to the left";
    // The right end stays where it was, so a longer count takes its room on the left.
    EXPECT_DOUBLE_EQ(first.supportLabel->frame().maxX(), labelBefore.maxX());
    EXPECT_EQ(feed.userArray[0]->readCount, 10);
    EXPECT_TRUE(feed.waitingIcon()->isHidden());

    // The first like set isPraise to 1, so this tap goes to readCountdel, which refuses. The count
    // must stay 10 and the post liked, as the server still has it.
    ASSERT_TRUE(ui.tap(*first.supportBtn));
    finishRequests(0.3);
    EXPECT_TRUE(ui.shows("取消点赞失败"));
    EXPECT_EQ(first.supportLabel->text(), "10");
    EXPECT_EQ(feed.userArray[0]->isPraise, 1);
    ui.advance(0.6);

    // Replaces the route that accepted the first like, so the tap on the second footer is refused
    // for its session.
    api.route("photo/readCount", collectionFeedRefusal("token错误"));
    ASSERT_TRUE(ui.tap(*footer(feed, 1).supportBtn));
    finishRequests(0.3);
    EXPECT_EQ(api.last("photo/readCount").field("id"), "2");
    EXPECT_TRUE(ui.shows("请重新登录"));
    // The helper's 3, unchanged: the refusal touched neither this count nor the other section's.
    EXPECT_EQ(footer(feed, 1).supportLabel->text(), "3");
}

TEST_F(CollectionFeed, theMomentsCountIsKeptForTheChatListsRedDot) {
    auto& feed = openFeed();
    api.route("friendlist/findfriendListcount", Reply::json(R"({"errorCode":0,"errormsg":"","data":{"count":17}})"));
    // Called directly, after opening the feed, with its own route; the request carries the same
    // token as the list.
    feed.getActionCount();
    finishRequests();
    EXPECT_EQ(api.last("friendlist/findfriendListcount").field("token"), "tok-9");
    // The answer holds the number 17, but it is kept as text under "actionCount", so readers have
    // to ask for a string.
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey("actionCount"), "17");

    api.route("friendlist/findfriendListcount", collectionFeedRefusal("token错误"));
    feed.getActionCount();
    finishRequests(0.3);
    EXPECT_TRUE(ui.shows("请重新登录"));
    // A refused request leaves the stored count as it was. Clearing it would lose the last known
    // number whenever a session ends.
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey("actionCount"), "17");
}

TEST_F(CollectionFeed, aPostPublishedFromAddReloadsTheFirstPage) {
    api.route("friendlist/findfriendList", collectionFeedPage({collectionFeedPost(1)}));
    api.route("photo/photosave", Reply::json(R"({"errorCode":0,"errormsg":"成功","data":null})"));
    auto& feed = openFeed();
    // Moves the offset off 0, so that the "0" after publishing shows a reload from the start and
    // not a repeat of the opening request.
    ASSERT_TRUE(ui.pullToLoadMore(*feed.mainCollectionView));
    finishRequests();
    ASSERT_TRUE(ui.tap("添加"));
    ASSERT_TRUE(ui.settle());
    auto* compose = ui.top<MoodDiaryPubilshViewController>();
    ASSERT_NE(compose, nullptr) << "no profile check before the compose screen";
    ASSERT_TRUE(ui.typeInto(compose->publishView().textView(), "今天很开心"));
    ASSERT_TRUE(ui.tap("发布"));
    finishRequests(1.5);
    // Compares addresses: publishing returns to the feed that was open, not to a new one.
    EXPECT_EQ(ui.top<ChatFriendActionController>(), &feed);
    EXPECT_EQ(api.last("friendlist/findfriendList").field("from"), "0");
}

// --- The placeholder moments list ---

TEST_F(CollectionFeed, thePlaceholderListIsAnEmptyGroupedTableOfMomentsPosterRows) {
    signIn();
    auto screen = std::make_shared<PretendFriendsDynamicController>();
    push(screen);
    finishRequests();
    // Opening this screen asks the server for no moments, unlike the feed.
    EXPECT_TRUE(api.requestsTo("friendlist/findfriendList").empty());
    EXPECT_EQ(screen->mainTableView, nullptr) << "loading builds no table";

    // The table exists after this call and not before; reading mainTableView earlier gives null.
    screen->creatTableView();
    ASSERT_NE(screen->mainTableView, nullptr);
    EXPECT_EQ(screen->mainTableView->style(), platform::TableViewStyle::Grouped);
    const auto size = platform::Screen::main().points;
    EXPECT_EQ(screen->mainTableView->frame(), platform::Rect(0, 0, size.width, size.height));
    // The table has to be inside the screen's view and fill the screen; a table built but not
    // added would pass the other checks.
    EXPECT_EQ(screen->mainTableView->superview(), screen->view().get());
    EXPECT_EQ(screen->mainTableView->numberOfSections(), 0);

    // A row's views stand where the moments row's upper part does.
    const auto rowRef = std::make_shared<PretendFriendsDynamicCell>();
    // A real moments row is the measure, not fixed numbers, so a change to the upper part of
    // either cell's layout has to be made in both.
    const auto momentsRef = std::make_shared<ChatFriendActionCell1>(platform::TableViewCellStyle::Default,
                                                                    ChatFriendActionCell1::reuseIdentifier);
    auto& row = *rowRef;
    auto& moments = *momentsRef;
    // Each entry pairs a placeholder view with its counterpart; the name goes into the trace and
    // tells which pair failed. The bare pointers are good as long as the two rows above live.
    const std::pair<const char*, std::pair<platform::View*, platform::View*>> views[] = {
        {"head image", {row.myImageView.get(), moments.headImg.get()}},
        {"name", {row.nameLabel.get(), moments.nameLabel.get()}},
        {"sex icon", {row.sexImg.get(), moments.sexImg.get()}},
        {"age", {row.ageLabel.get(), moments.ageLabel.get()}},
        {"city icon", {row.address.get(), moments.address.get()}},
        {"city", {row.adressLabel.get(), moments.adressLabel.get()}},
    };
    for (const auto& [name, pair] : views) {
        SCOPED_TRACE(name);
        EXPECT_EQ(pair.first->frame(), pair.second->frame());
        // Frames are relative to the parent, so equal numbers mean an equal place only if the view
        // sits directly in the content view.
        EXPECT_EQ(pair.first->superview(), &row.contentView());
    }
    // The text is not part of the comparison above: it has a fixed line of 25 from x 70, ending 10
    // before the right edge. Just its font is taken from the moments row.
    EXPECT_EQ(row.contentLabel->frame(), platform::Rect(70, 80, size.width - 80, 25));
    EXPECT_EQ(row.contentLabel->font(), moments.contentLabel->font());
    EXPECT_EQ(row.myImageView->cornerRadius(), 25);
    EXPECT_EQ(row.address->image()->name(), "地址");
}

}  // namespace
}  // namespace muyou::test

namespace muyou::test {
namespace {

TEST_F(CollectionFeed, theCollectionFeedAsAPersonSeesIt) {
    // Serves a seed photo at "photos/<name><suffix>"; answers its URL without the suffix.
    const auto photo = [this](const std::string& name, const std::string& suffix) {
        // Thumbnails are served with the suffix and head images with none, as the feed asks for
        // the two differently; the URL returned is in both cases the one the post carries.
        api.route("photos/" + name + suffix, Reply::text(seedPhoto(name), "image/jpeg"));
        return api.baseUrl() + "photos/" + name;
    };
    loop().clock().setManualWallTime(platform::test::shanghai(2024, 6, 8, 15, 30));
    // Reckoned from the clock after it is set, so the first post reads "10分钟前" on any run. The
    // second is made three hours earlier still, 3 hours and 10 minutes back.
    const double tenMinutesAgo = double(loop().clock().nowMillis() - 10 * 60 * 1000);
    std::string images;
    for (const char* name : {"user4.jpg", "user8.jpg", "user13.jpg", "user19.jpg"}) images += photo(name, "@!p640x") + ",";
    api.route("friendlist/findfriendList",
              collectionFeedPage({collectionFeedPost(1, {{"nickname", "小红"},
                                                         {"headPhotoUrl", photo("user2.jpg", "")},
                                                         {"dyname", "周末去海边，天气很好"},
                                                         {"images", images},
                                                         {"createTime", tenMinutesAgo},
                                                         {"readCount", 9}}),
                                  collectionFeedPost(2, {{"nickname", "阿青"},
                                                         {"gender", 2},
                                                         {"age", 31},
                                                         {"headPhotoUrl", photo("user5.jpg", "")},
                                                         {"dyname", "新的一周"},
                                                         {"isPraise", 1},
                                                         {"createTime", tenMinutesAgo - 3 * 3600 * 1000.0}})}));
    auto& feed = openFeed();
    // Photos and head images load on their own, so the wait covers both the cells and the section
    // headers; the picture compared below would otherwise depend on which came first.
    ASSERT_TRUE(waitFor([&] {
        for (auto* cell : feed.mainCollectionView->visibleCells()) {
            if (platform::isLoadingImage(*static_cast<ChatFriendActionCell*>(cell)->imageView)) return false;
        }
        for (int section = 0; section < 2; ++section) {
            // Gives null for a header that is not there, and such a section is passed over below
            // instead of holding up the wait.
            auto* header = dynamic_cast<ChatFriendActionHeaderView*>(
                feed.mainCollectionView->supplementaryView(collectionElementKindSectionHeader, {section, 0}));
            if (header && platform::isLoadingImage(*header->imageView)) return false;
        }
        return true;
    }));
    // Lets the running animations end once the images are in, so the compared picture is a still
    // one.
    ASSERT_TRUE(ui.settle());
    EXPECT_TRUE(ui.shows("10分钟前"));
    EXPECT_TRUE(ui.matchesReference("collection_moments_feed"));
}

}  // namespace
}  // namespace muyou::test
