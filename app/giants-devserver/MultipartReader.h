#pragma once
// MultipartReader: follows a multipart/form-data body as it arrives, in
// pieces of any size, and hands each part's header and bytes on without
// holding the body: at most a header block and one boundary's length of
// bytes are kept between two pieces.
//
// The body may start with the first boundary line or with CRLF before it
// (the game's client sends the latter); bytes before the first boundary and
// after the closing one are ignored. Header lines take "Name: value" with or
// without the space; a part's name and filename come from its
// Content-Disposition.

#include <cstddef>
#include <functional>
#include <string>

namespace devserver {

class MultipartReader {
public:
    struct Part {
        std::string name, filename;
        bool hasFilename = false;
    };
    /// Each returns false with a message to stop reading (the body is refused).
    struct Events {
        std::function<bool(const Part&, std::string& why)> partBegins;
        std::function<bool(const char* data, std::size_t size, std::string& why)> partBytes;
        std::function<bool(std::string& why)> partEnds;
    };

    MultipartReader(std::string boundary, Events events);

    /// The next piece of the body. False when it is malformed or an event
    /// refused it; Error() says why.
    [[nodiscard]] bool Feed(const char* data, std::size_t size);
    /// True once the closing boundary was read.
    bool Complete() const { return state_ == State::End; }
    const std::string& Error() const { return error_; }

private:
    enum class State { Preamble, AfterBoundary, Headers, Body, End };
    bool Step();
    bool Fail(std::string why);

    std::string delimiter_; ///< CRLF "--" boundary
    Events events_;
    State state_ = State::Preamble;
    std::string pending_;
    std::string error_;
};

} // namespace devserver
