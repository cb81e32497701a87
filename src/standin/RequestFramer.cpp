/*
 * Finds where one HTTP request ends in a buffer that grows as bytes arrive, following the way
 * cpp-httplib reads requests. Each call to feed takes the whole buffer from the request's first
 * byte, not just the new part, because the kept positions are offsets into it. readHead looks for
 * the empty line and picks the rule for the body; feed then applies that rule, handing chunked
 * bodies to readChunks. The scan positions survive between calls, so a request that arrives in
 * pieces is not searched from the start each time.
 */
#include "standin/RequestFramer.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

namespace muyou::standin {

namespace {

bool sameLetters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

bool isSpaceOrTab(char c) { return c == ' ' || c == '\t'; }

// A header line's name and value, its value without the spaces and tabs around it; none for a
// line without a colon or with an empty value, which cpp-httplib does not keep either.
bool splitHeader(std::string_view line, std::string_view& name, std::string_view& value) {
    while (!line.empty() && isSpaceOrTab(line.back())) line.remove_suffix(1);
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return false;
    // The name is not trimmed before the colon, so "Expect :" does not count as "Expect".
    name = line.substr(0, colon);
    value = line.substr(colon + 1);
    while (!value.empty() && isSpaceOrTab(value.front())) value.remove_prefix(1);
    return !value.empty();
}

// A number as strtoull/strtoul read it (leading spaces, a sign, digits; what follows is ignored).
std::uint64_t numberOf(std::string_view text, int base, bool& read) {
    // strtoull needs a terminated string, which a view does not promise. In base 16 "1a;x" gives
    // 26; when no digits are found, end stays at the start and read becomes false.
    const std::string copy(text);
    char* end = nullptr;
    const auto value = std::strtoull(copy.c_str(), &end, base);
    read = end != copy.c_str();
    return value;
}

}  // namespace

RequestFramer::State RequestFramer::feed(std::string_view bytes, bool ended) {
    if (state_ == State::Head) {
        // Once the head is complete the call goes on to the body, so a request that arrives in one
        // piece is settled in one call.
        state_ = readHead(bytes);
        if (state_ != State::Body) return state_;
    }
    if (state_ != State::Body) return state_;
    const std::size_t bodyBytes = bytes.size() - headEnd_;
    switch (body_) {
    case Body::None: return whole(headEnd_);
    case Body::Length:
        // Bytes past the declared length are left outside the request: with a head of 100 bytes, a
        // length of 5 and 108 bytes buffered, it ends at 105.
        if (bodyBytes >= length_) return whole(headEnd_ + length_);
        break;
    case Body::UntilEnd:
        // Without a length or chunks, only the end of the stream shows that the body is complete.
        if (ended && bodyBytes <= maxBody_) return whole(bytes.size());
        break;
    case Body::Chunked:
        if (readChunks(bytes) == State::Whole) {
            if (end_ - headEnd_ <= maxBody_) return state_;
            // A chunked body that is complete but over the limit goes back to Body, so that the
            // check after the switch reports it as too long. The limit counts the size lines as
            // well as the data.
            state_ = State::Body;
        }
        break;
    }
    if (bodyBytes > maxBody_) {
        end_ = headEnd_ + maxBody_;
        return state_ = State::BodyTooLong;
    }
    return state_;
}

RequestFramer::State RequestFramer::readHead(std::string_view bytes) {
    const auto tooLong = [&] {
        end_ = std::min(bytes.size(), maxHead_);
        return State::HeadTooLong;
    };
    if (lineEnd_ == std::string_view::npos) {
        lineEnd_ = bytes.find('\n', scanned_);
        if (lineEnd_ == std::string_view::npos) {
            scanned_ = bytes.size();
            return bytes.size() >= maxHead_ ? tooLong() : State::Head;
        }
        scanned_ = lineEnd_;
    }
    // The empty line that ends the head follows a line's "\n".
    const auto blank = bytes.find("\n\r\n", scanned_);
    // A head of exactly maxHead_ bytes still passes, since blank + 3 is its full size.
    if (blank == std::string_view::npos || blank + 3 > maxHead_) {
        // The next search starts 2 bytes before the end, because "\n\r" may already be there with
        // its "\n" still to come: after 50 bytes it resumes at 48.
        if (blank == std::string_view::npos) scanned_ = std::max(scanned_, bytes.size() - std::min<std::size_t>(bytes.size(), 2));
        return bytes.size() >= maxHead_ ? tooLong() : State::Head;
    }
    headEnd_ = blank + 3;

    const auto line = bytes.substr(0, lineEnd_);
    const auto method = line.substr(0, line.find(' '));
    // A method outside this list gets no body, whatever its headers say: a GET with a
    // Content-Length ends at its empty line.
    static constexpr std::array<std::string_view, 5> kWithBody = {"POST", "PUT", "PATCH", "PRI", "DELETE"};
    const bool hasBody = std::find(kWithBody.begin(), kWithBody.end(), method) != kWithBody.end();

    std::string_view transferEncoding, contentLength, expect;
    bool sawTransferEncoding = false, sawContentLength = false, sawExpect = false;
    // blank is the newline of the last header line, so the loop takes that line and stops. With no
    // headers it equals lineEnd_ and the loop does not run.
    for (std::size_t at = lineEnd_ + 1; at <= blank;) {
        const auto newline = bytes.find('\n', at);
        auto header = bytes.substr(at, newline - at);
        at = newline + 1;
        if (!header.ends_with('\r')) continue;  // cpp-httplib skips a line without its "\r"
        header.remove_suffix(1);
        std::string_view name, value;
        if (!splitHeader(header, name, value)) continue;
        // The first header of each name wins; one with an empty value was skipped above and does
        // not count as the first.
        if (!sawTransferEncoding && sameLetters(name, "Transfer-Encoding")) {
            transferEncoding = value, sawTransferEncoding = true;
        } else if (!sawContentLength && sameLetters(name, "Content-Length")) {
            contentLength = value, sawContentLength = true;
        } else if (!sawExpect && sameLetters(name, "Expect")) {
            expect = value, sawExpect = true;
        }
    }
    expectsContinue_ = expect == "100-continue";
    if (!hasBody) {
        body_ = Body::None;
    } else if (sameLetters(transferEncoding, "chunked")) {
        // Chunked is tested before the length, so a request with both headers is read by its
        // chunks.
        body_ = Body::Chunked;
        at_ = scanned_ = headEnd_;
    } else if (sawContentLength) {
        bool read = false;
        length_ = numberOf(contentLength, 10, read);
        // A declared length over the limit is settled from the head alone, without waiting for the
        // body. Past this check a body of known length cannot exceed maxBody_.
        if (length_ > maxBody_) {
            end_ = headEnd_;
            return State::HeadOnly;
        }
        body_ = Body::Length;
    } else {
        body_ = Body::UntilEnd;
    }
    return State::Body;
}

// Walks size line, data and the line after the data in turn until the zero size, keeping its place
// in chunk_ and at_ between calls. For "5\r\nhello\r\n0\r\n\r\n" at_ moves from the head's end by
// 3, 8, 10, 13 and finally 15 bytes.
RequestFramer::State RequestFramer::readChunks(std::string_view bytes) {
    // The next line from at_, or none yet; scanned_ keeps how far it was looked for.
    const auto nextLine = [&]() -> std::size_t {
        // After a chunk's data at_ is ahead of scanned_, and within a half-received line scanned_
        // is ahead, so the search starts at the later one.
        const auto newline = bytes.find('\n', std::max(at_, scanned_));
        scanned_ = newline == std::string_view::npos ? bytes.size() : newline;
        return newline;
    };
    for (;;) {
        if (chunk_ == Chunk::Data) {
            // Data is skipped by count, as it may hold newlines of its own. Here length_ is the
            // present chunk's size, and comparing it with what remains avoids a sum that could
            // overflow.
            if (bytes.size() - at_ < length_) return State::Body;
            at_ += length_;
            chunk_ = Chunk::AfterData;
            continue;
        }
        const auto newline = nextLine();
        if (newline == std::string_view::npos) return State::Body;
        const auto line = bytes.substr(at_, newline + 1 - at_);
        at_ = newline + 1;
        switch (chunk_) {
        case Chunk::Size: {
            bool read = false;
            const auto size = numberOf(line, 16, read);
            // A size that cannot be read ends the request here: cpp-httplib refuses it.
            if (!read || size >= std::uint64_t(~0UL)) return whole(at_);
            if (size == 0) {
                chunk_ = Chunk::AfterLast;
            } else {
                chunk_ = Chunk::Data;
                length_ = size;
            }
            break;
        }
        case Chunk::AfterData:
            // Data that does not stop where its size said shows up here as a line with something
            // before the "\r\n", and the request ends after that line.
            if (line != "\r\n") return whole(at_);
            chunk_ = Chunk::Size;
            break;
        // The first line after the zero size ends the request whatever it holds, so trailer lines
        // are not walked.
        case Chunk::AfterLast: return whole(at_);
        case Chunk::Data: break;
        }
    }
}

}  // namespace muyou::standin
