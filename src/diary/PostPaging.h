#pragma once
// The paging of a post list (the diary, the moments feed): ten posts a page by "from" and
// "pageSize"; a header pull asks for the first page and replaces the list, a footer pull asks for
// the next offset and appends. There is no end-of-list detection: every footer pull asks for the
// next offset. A load that fails steps "from" back to the offset of the last page that arrived,
// so the next pull asks for the same page again rather than skipping one.

#include <cstdint>

namespace muyou {

struct PostPaging {
    std::int64_t from = 0;
    std::int64_t pageSize = 10;
    bool isUp = true;                // the next reply replaces the list
    std::int64_t arrivedFrom = 0;    // the offset of the last page that arrived

    void headerPull() {
        from = 0;
        isUp = true;
    }
    void footerPull() {
        from += pageSize;
        isUp = false;
    }
    // A page arrived for the offset asked.
    void arrived() { arrivedFrom = from; }
    void failed() { from = arrivedFrom; }
};

}  // namespace muyou
