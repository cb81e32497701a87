#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/LinkDetector.h"

using platform::LinkDetector;
using platform::LinkMatch;

TEST(LinkDetector, findsLinksWithTheirUtf16RangesAndUrls) {
    struct Case {
        const char* text;
        std::vector<LinkMatch> links;
    };
    const Case cases[] = {
        {"看 https://muyou.cn/a?b=1 吧", {{2, 22, "https://muyou.cn/a?b=1"}}},
        {"www.muyou.cn", {{0, 12, "http://www.muyou.cn"}}},
        {"去muyou.cn看", {{1, 8, "http://muyou.cn"}}},
        {"去muyou.cn/help看看", {{1, 13, "http://muyou.cn/help"}}},
        // Sentence punctuation after a link is not part of it, a bracket the link opened is.
        {"see http://a.com/x.", {{4, 14, "http://a.com/x"}}},
        {"(http://a.org/wiki/A_(b))", {{1, 23, "http://a.org/wiki/A_(b)"}}},
        // Full-width punctuation ends a link; an emoji before it counts two units.
        {"😊http://a.cn，好", {{2, 11, "http://a.cn"}}},
        {"two: http://a.cn and www.b.com", {{5, 11, "http://a.cn"}, {21, 9, "http://www.b.com"}}},
        // No links: plain words, an address of mail, a lone "www.", a file name.
        {"你好 hello", {}},
        {"me@mail.com", {}},
        {"www.", {}},
        {"photo.jpg", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LinkDetector::matches(c.text), c.links);
    }
}
