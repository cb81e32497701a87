#pragma once
// Finds the web links in a text, as a person writing a chat message means them: addresses with
// a scheme ("https://muyou.cn/a?b=1"), addresses starting "www." and bare host names under a
// known top-level domain ("muyou.cn/help"). Each match gives its range in the text, counted in
// UTF-16 units as the screens count positions, and the URL it stands for ("http://" put in
// front when the text has no scheme). Punctuation that ends a sentence (".", ",", ")", "。" and
// the like) is not part of a link.
//
// Matching runs ICU's regular expressions; safe from any thread.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct LinkMatch {
    std::size_t location = 0;  // UTF-16 index of the first character
    std::size_t length = 0;    // UTF-16 units
    std::string url;
    friend bool operator==(const LinkMatch&, const LinkMatch&) = default;
};

class LinkDetector {
public:
    // The links of `text`, in text order, none overlapping.
    static std::vector<LinkMatch> matches(std::string_view text);
};

}  // namespace platform
