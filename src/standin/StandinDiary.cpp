/*
 * Stores diary posts with their likes and views in a SQLite database and answers the requests
 * about them. The StandinState methods do the storing, and each change to posts, likes or views
 * runs inside transaction(); createDiaryTables() has to run before them. The request functions
 * take the form's fields, turn "token" into an account first, refuse with BadToken when there is
 * none, and only then read the other fields and call the state. Pictures go separately:
 * uploadDiaryPhotos() keeps them and answers their URLs, while saveDiaryPost() stores the "images"
 * text as it was sent.
 */
#include "standin/StandinDiary.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>

#include <fmt/format.h>

namespace muyou::standin {

namespace {

using nlohmann::json;

// `id` is SQLite's rowid, which is why savePost() can read it with last_insert_rowid(). The pair
// as key of diary_likes allows one like per account and post. A post has no row in diary_views
// until its first view.
constexpr const char* kDiaryTables = R"(
CREATE TABLE IF NOT EXISTS diary_posts(
    id INTEGER PRIMARY KEY,
    author INTEGER NOT NULL,
    dyname TEXT NOT NULL,
    images TEXT NOT NULL,
    create_time INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS diary_posts_by_author ON diary_posts(author, create_time);
CREATE TABLE IF NOT EXISTS diary_likes(
    post INTEGER NOT NULL,
    account INTEGER NOT NULL,
    PRIMARY KEY(post, account));
CREATE TABLE IF NOT EXISTS diary_views(
    post INTEGER PRIMARY KEY,
    views INTEGER NOT NULL);
)";

constexpr std::int64_t kDiaryPageSize = 10;
constexpr std::int64_t kLargestDiaryPage = 50;
constexpr const char* kDiaryPictureFolder = "photos/";  // names relative to the served folder

// Tells a field that was not sent (nullopt) from one sent empty, which some callers treat
// differently.
std::optional<std::string> diaryField(const DiaryFields& fields, const char* name) {
    const auto it = fields.find(name);
    if (it == fields.end()) return std::nullopt;
    return it->second;
}

// A whole decimal number and nothing else.
std::optional<std::int64_t> diaryNumber(const std::optional<std::string>& text) {
    return text ? wholeNumberOf(*text) : std::nullopt;
}

std::int64_t diaryMillis(platform::WallTime t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

PeopleAnswer refusedDiary(Outcome outcome) { return {.outcome = outcome, .data = nullptr}; }

}  // namespace

void StandinState::createDiaryTables() { db_->executeScript(kDiaryTables); }

// Returns the new post's id, or 0 when it was not stored; SQLite numbers rows from 1 here, so 0 is
// free to mean failure.
std::int64_t StandinState::savePost(std::int64_t author, const std::string& dyname, const std::string& images,
                                    std::int64_t createTimeMs) {
    std::int64_t id = 0;
    const auto outcome = transaction([&] {
        execute("INSERT INTO diary_posts(author, dyname, images, create_time) VALUES(?, ?, ?, ?)",
                {author, dyname, images, createTimeMs});
        // Read inside the same transaction as the insert, before another insert on this connection
        // can change the answer.
        id = rows("SELECT last_insert_rowid() AS id").at(0).integer("id").value_or(0);
        return Outcome::Ok;
    });
    return outcome == Outcome::Ok ? id : 0;
}

std::vector<json> StandinState::postsOf(const std::vector<std::int64_t>& authors, std::int64_t viewer,
                                        std::int64_t from, std::int64_t pageSize) const {
    std::vector<json> posts;
    // An empty list would still leave one placeholder with no author to bind, and SQLite takes a
    // negative LIMIT as no limit at all.
    if (authors.empty() || pageSize <= 0) return posts;
    // One placeholder per author; every value is bound.
    std::string placeholders = "?";
    for (std::size_t i = 1; i < authors.size(); ++i) placeholders += ", ?";
    // Only the count of placeholders is formatted into the text. Posts of the same millisecond are
    // ordered by id as well, so the order is fixed and pages neither repeat nor skip one while the
    // posts stay the same.
    const std::string sql = fmt::format(
        "SELECT p.id, p.author, p.dyname, p.images, p.create_time, "
        "(SELECT COUNT(*) FROM diary_likes l WHERE l.post = p.id) AS likes, "
        "(SELECT v.views FROM diary_views v WHERE v.post = p.id) AS views, "
        "EXISTS(SELECT 1 FROM diary_likes l WHERE l.post = p.id AND l.account = ?) AS liked "
        "FROM diary_posts p WHERE p.author IN ({}) ORDER BY p.create_time DESC, p.id DESC LIMIT ? OFFSET ?",
        placeholders);
    // The values must follow the question marks in the text, and the viewer's comes first, in the
    // `liked` subquery. Viewer 5, authors 7 and 9, page size 10 and from 20 bind as 5, 7, 9, 10,
    // 20.
    std::vector<platform::DatabaseValue> values = {viewer};
    for (const auto author : authors) values.emplace_back(author);
    values.emplace_back(pageSize);
    values.emplace_back(std::max<std::int64_t>(from, 0));
    for (const auto& row : rows(sql.c_str(), values)) {
        // A post has one stored time, so it serves as the update time too.
        const auto created = row.integer("create_time").value_or(0);
        posts.push_back(json{
            {"_id", row.integer("id").value_or(0)},
            {"personalid", row.integer("author").value_or(0)},
            {"dyname", row.text("dyname").value_or("")},
            {"images", row.text("images").value_or("")},
            {"createTime", created},
            {"updateTime", created},
            {"type", 0},
            {"praiseCount", row.integer("views").value_or(0)},
            {"readCount", row.integer("likes").value_or(0)},
            {"isPraise", row.integer("liked").value_or(0) != 0 ? 1 : 0},
        });
    }
    return posts;
}

// Sets the like to the wanted state rather than toggling it: liking twice keeps one row, and
// unliking a post that was not liked deletes nothing, yet both return true. False means that the
// post does not exist or the transaction failed.
bool StandinState::setPostLike(std::int64_t post, std::int64_t viewer, bool liked) {
    bool found = false;
    const auto outcome = transaction([&] {
        found = !rows("SELECT 1 FROM diary_posts WHERE id = ?", {post}).empty();
        if (!found) return Outcome::Ok;
        if (liked) {
            execute("INSERT OR IGNORE INTO diary_likes(post, account) VALUES(?, ?)", {post, viewer});
        } else {
            execute("DELETE FROM diary_likes WHERE post = ? AND account = ?", {post, viewer});
        }
        return Outcome::Ok;
    });
    // Both are needed: `found` may already be true when a later step makes the transaction fail.
    return outcome == Outcome::Ok && found;
}

bool StandinState::deletePost(std::int64_t author, std::int64_t post) {
    bool deleted = false;
    const auto outcome = transaction([&] {
        // The author is part of the condition, so a post of someone else is left alone and gives
        // the same false as one that does not exist.
        execute("DELETE FROM diary_posts WHERE id = ? AND author = ?", {post, author});
        // Has to be read before the next deletes, which would replace the count with their own.
        deleted = db_->changes() > 0;
        if (deleted) {
            // SQLite may give the id of a deleted last post to a new one, which would inherit any
            // likes and views left behind.
            execute("DELETE FROM diary_likes WHERE post = ?", {post});
            execute("DELETE FROM diary_views WHERE post = ?", {post});
        }
        return Outcome::Ok;
    });
    return outcome == Outcome::Ok && deleted;
}

bool StandinState::addPostView(std::int64_t post) {
    bool found = false;
    const auto outcome = transaction([&] {
        found = !rows("SELECT 1 FROM diary_posts WHERE id = ?", {post}).empty();
        if (!found) return Outcome::Ok;
        // The first view inserts a row with 1, and later ones add to it. Views are not tied to an
        // account, so the same viewer counts again each time.
        execute("INSERT INTO diary_views(post, views) VALUES(?, 1) ON CONFLICT(post) DO UPDATE SET views = views + 1",
                {post});
        return Outcome::Ok;
    });
    return outcome == Outcome::Ok && found;
}

// Bad paging values are corrected, not refused: a page size that is absent or "abc" becomes 10,
// "0" becomes 1 and "200" becomes 50, while a missing or negative start becomes 0.
DiaryPage diaryPageOf(const DiaryFields& fields) {
    return {.from = std::max<std::int64_t>(diaryNumber(diaryField(fields, "from")).value_or(0), 0),
            .pageSize = std::clamp<std::int64_t>(diaryNumber(diaryField(fields, "pageSize")).value_or(kDiaryPageSize), 1,
                                                 kLargestDiaryPage)};
}

PeopleAnswer findPhotoList(const StandinState& state, const DiaryFields& fields, platform::WallTime now) {
    const auto viewer = state.sessionAccount(diaryField(fields, "token").value_or(""), now);
    if (!viewer) return refusedDiary(Outcome::BadToken);
    std::int64_t author = *viewer;
    // An absent or empty "personalid" means the viewer's own posts. An account that is not on
    // record is refused, not answered with an empty page.
    if (const auto personalid = diaryField(fields, "personalid"); personalid && !personalid->empty()) {
        const auto other = diaryNumber(personalid);
        if (!other || !state.recordOf(*other)) return refusedDiary(Outcome::UnknownPerson);
        author = *other;
    }
    const auto page = diaryPageOf(fields);
    return {.data = state.postsOf({author}, *viewer, page.from, page.pageSize)};
}

PeopleAnswer likeDiaryPost(StandinState& state, const DiaryFields& fields, bool like, platform::WallTime now) {
    const auto viewer = state.sessionAccount(diaryField(fields, "token").value_or(""), now);
    if (!viewer) return refusedDiary(Outcome::BadToken);
    const auto post = diaryNumber(diaryField(fields, "id"));
    // An id that is no number and a post that does not exist get the same answer.
    if (!post || !state.setPostLike(*post, *viewer, like)) return refusedDiary(Outcome::UnknownPost);
    return {.data = nullptr};
}

PeopleAnswer deleteDiaryPost(StandinState& state, const DiaryFields& fields, platform::WallTime now) {
    const auto author = state.sessionAccount(diaryField(fields, "token").value_or(""), now);
    if (!author) return refusedDiary(Outcome::BadToken);
    const auto post = diaryNumber(diaryField(fields, "id"));
    // The author comes from the session, not from a field, so a client cannot name another account
    // to delete for.
    if (!post || !state.deletePost(*author, *post)) return refusedDiary(Outcome::UnknownPost);
    return {.data = nullptr};
}

PeopleAnswer uploadDiaryPhotos(StandinState& state, UploadedPictures& pictures, const DiaryFields& fields,
                               platform::WallTime now, const PhotoUrl& photoUrl) {
    const auto token = diaryField(fields, "token").value_or("");
    if (!state.sessionAccount(token, now)) return refusedDiary(Outcome::BadToken);
    // A part that is no picture refuses the upload before any part is kept.
    std::vector<std::string_view> parts;
    const auto [first, last] = fields.equal_range("photos");
    for (auto it = first; it != last; ++it) parts.emplace_back(it->second);
    auto kept = pictures.keep(state, token, parts, now, "diary");
    if (kept.outcome != Outcome::Ok) return kept;
    json urls = json::array();
    // keep() answers bare names; the folder goes in front before `photoUrl` makes the URL, so a
    // name "a.jpg" is passed on as "photos/a.jpg".
    for (const auto& name : kept.data) urls.push_back(photoUrl(fmt::format("{}{}", kDiaryPictureFolder, name.get<std::string>())));
    return {.data = std::move(urls)};
}

PeopleAnswer saveDiaryPost(StandinState& state, const DiaryFields& fields, platform::WallTime now) {
    const auto author = state.sessionAccount(diaryField(fields, "token").value_or(""), now);
    if (!author) return refusedDiary(Outcome::BadToken);
    const auto dyname = diaryField(fields, "dyname").value_or("");
    const auto images = diaryField(fields, "images").value_or("");
    // Text alone or pictures alone make a post; only when both are missing or empty is it refused.
    if (dyname.empty() && images.empty()) return refusedDiary(Outcome::MissingField);
    if (state.savePost(*author, dyname, images, diaryMillis(now)) == 0) return refusedDiary(Outcome::StoreFailed);
    return {.data = nullptr};
}

PeopleAnswer countPostView(StandinState& state, const DiaryFields& fields, platform::WallTime now) {
    if (!state.sessionAccount(diaryField(fields, "token").value_or(""), now)) return refusedDiary(Outcome::BadToken);
    const auto photoId = diaryField(fields, "photoId");
    // A missing or empty id is MissingField, but one that is sent and is no number counts as
    // UnknownPost below.
    if (!photoId || photoId->empty()) return refusedDiary(Outcome::MissingField);
    const auto post = diaryNumber(photoId);
    if (!post || !state.addPostView(*post)) return refusedDiary(Outcome::UnknownPost);
    return {.data = nullptr};
}

}  // namespace muyou::standin
