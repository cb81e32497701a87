#pragma once
// The paging of a post list (the diary, the moments feed): ten posts a page by "from" and
// "pageSize"; a header pull asks for the first page and replaces the list, a footer pull asks for
// the next offset and appends. There is no end-of-list detection: every footer pull asks for the
// next offset.
//
// Pulls can overlap (a header pull while a footer pull's page is on its way), so each load takes
// the page it asks for (`page()`) when it leaves and hands that page back with its reply: whether
// the reply replaces or appends, and which offset the list then holds, are the sending pull's,
// never those of whichever pull came last. A load that fails steps "from" back to the offset of
// the last page that arrived, so the next pull asks for the same page again rather than skipping
// one; once the list has been emptied no page is held, and a failed reload leaves the next footer
// pull on the first page.
//
// A reload (a header pull, or the list emptied and asked again from the first page) makes every
// load that left before it stale: its reply, whenever it comes, belongs to a list that is gone,
// so it is dropped rather than appended or put in place of the newer one.

#include <cstdint>

namespace muyou {

// One load's page as it left: the offset asked and whether its reply replaces the list.
struct PostPage {
    std::int64_t from = 0;
    bool isUp = true;
    std::uint64_t reload = 0;  // the list's reload it belongs to
};

struct PostPaging {
    std::int64_t from = 0;
    std::int64_t pageSize = 10;
    bool isUp = true;                // the next load replaces the list
    std::int64_t arrivedFrom = 0;    // the offset of the last page that arrived
    std::uint64_t reloads = 0;       // header pulls so far

    // The page the next load asks for.
    PostPage page() const { return {from, isUp, reloads}; }
    void headerPull() {
        from = 0;
        isUp = true;
        ++reloads;
    }
    // Whether `sent` left before the list's newest reload: its reply is to be dropped.
    bool isStale(const PostPage& sent) const { return sent.reload != reloads; }
    void footerPull() {
        from += pageSize;
        isUp = false;
    }
    // `arrivedPage` is now the list's last page: the next footer pull asks for the one after it.
    void arrived(const PostPage& arrivedPage) {
        from = arrivedPage.from;
        arrivedFrom = arrivedPage.from;
    }
    // A load failed: back to the last page that arrived (what failed does not change what the
    // list holds).
    void failed() { from = arrivedFrom; }
    // The list was emptied: it holds no page, so a failed load leaves the next footer pull asking
    // for the first page.
    void emptied() { arrivedFrom = -pageSize; }
};

}  // namespace muyou
