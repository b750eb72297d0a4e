#include "app/giants-devserver/MultipartReader.h"

#include "app/giants-devserver/HttpMessage.h"

#include <string_view>

namespace devserver {

namespace {

constexpr std::size_t kMaxHeaderBlock = 16 * 1024;

bool StartsCaseless(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char a = text[i], b = prefix[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

} // namespace

MultipartReader::MultipartReader(std::string boundary, Events events)
    : delimiter_("\r\n--" + boundary), events_(std::move(events)) {
    // A body that opens with the boundary line matches the delimiter too.
    pending_ = "\r\n";
}

bool MultipartReader::Fail(std::string why) {
    error_ = std::move(why);
    return false;
}

bool MultipartReader::Feed(const char* data, std::size_t size) {
    if (!error_.empty()) return false;
    if (state_ == State::End) return true;
    pending_.append(data, size);
    while (true) {
        const State before = state_;
        const std::size_t left = pending_.size();
        if (!Step()) return false;
        if (state_ == before && pending_.size() == left) return true; // needs more bytes
        if (state_ == State::End) return true;
    }
}

bool MultipartReader::Step() {
    switch (state_) {
    case State::Preamble: {
        const std::size_t at = pending_.find(delimiter_);
        if (at == std::string::npos) {
            // Keep what could be the start of the delimiter.
            if (pending_.size() >= delimiter_.size())
                pending_.erase(0, pending_.size() - delimiter_.size() + 1);
            return true;
        }
        pending_.erase(0, at + delimiter_.size());
        state_ = State::AfterBoundary;
        return true;
    }
    case State::AfterBoundary: {
        if (pending_.size() < 2) return true;
        if (pending_.compare(0, 2, "--") == 0) {
            pending_.clear();
            state_ = State::End;
            return true;
        }
        // Transport padding may follow a boundary before its CRLF.
        std::size_t i = 0;
        while (i < pending_.size() && (pending_[i] == ' ' || pending_[i] == '\t'))
            ++i;
        if (pending_.size() - i < 2) return true;
        if (pending_.compare(i, 2, "\r\n") != 0)
            return Fail("a multipart boundary line is followed by other text");
        pending_.erase(0, i + 2);
        state_ = State::Headers;
        return true;
    }
    case State::Headers: {
        std::size_t end = 0, skip = 0;
        if (pending_.size() >= 2 && pending_.compare(0, 2, "\r\n") == 0) {
            end = 0;
            skip = 2;
        } else {
            end = pending_.find("\r\n\r\n");
            if (end == std::string::npos) {
                if (pending_.size() > kMaxHeaderBlock) return Fail("a multipart part header is too large");
                return true;
            }
            skip = end + 4;
        }
        Part part;
        std::string_view block(pending_.data(), end);
        while (!block.empty()) {
            const std::size_t nl = block.find("\r\n");
            const std::string_view line = block.substr(0, nl);
            block = nl == std::string_view::npos ? std::string_view() : block.substr(nl + 2);
            if (StartsCaseless(line, "content-disposition:")) {
                const std::string value(line.substr(20));
                part.name = http_text::HeaderParam(value, "name");
                part.filename = http_text::HeaderParam(value, "filename");
                part.hasFilename = value.find("filename") != std::string::npos;
            }
        }
        pending_.erase(0, skip);
        state_ = State::Body;
        std::string why;
        if (events_.partBegins && !events_.partBegins(part, why)) return Fail(why);
        return true;
    }
    case State::Body: {
        const std::size_t at = pending_.find(delimiter_);
        std::string why;
        if (at == std::string::npos) {
            if (pending_.size() >= delimiter_.size()) {
                const std::size_t safe = pending_.size() - delimiter_.size() + 1;
                if (events_.partBytes && !events_.partBytes(pending_.data(), safe, why)) return Fail(why);
                pending_.erase(0, safe);
            }
            return true;
        }
        if (at > 0 && events_.partBytes && !events_.partBytes(pending_.data(), at, why)) return Fail(why);
        if (events_.partEnds && !events_.partEnds(why)) return Fail(why);
        pending_.erase(0, at + delimiter_.size());
        state_ = State::AfterBoundary;
        return true;
    }
    case State::End:
        return true;
    }
    return true;
}

} // namespace devserver
