#pragma once
// HttpRequest, HttpResponse: one request as the services see it and the
// reply they fill in, apart from the network code that reads and writes them.
//
// The server decodes the target before a service sees it: `path` is the
// percent-decoded path, `params` the query's named values and, for a form
// POST ("application/x-www-form-urlencoded"), the body's too, "+" read as a
// space. Header names compare without regard to case.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace devserver {

/// Orders header names without regard to ASCII case.
struct Caseless {
    bool operator()(const std::string& a, const std::string& b) const;
};

using HttpParams = std::multimap<std::string, std::string>;

struct HttpRequest {
    std::string method; ///< "GET", "POST", ...
    std::string target; ///< the request target as sent ("/a%20b?x=1")
    std::string path;   ///< the target's path, percent-decoded ("/a b")
    HttpParams params;  ///< query values, then form-body values
    std::multimap<std::string, std::string, Caseless> headers;
    std::string body; ///< empty for a body that was streamed to a BodySink

    bool HasParam(const std::string& name) const { return params.count(name) != 0; }
    /// The first value of header `name`, or "".
    std::string Header(const std::string& name) const;
    /// True for a multipart/form-data body.
    bool IsMultipart() const;
};

struct HttpResponse {
    int status = 0; ///< 0 until a service answers
    std::string body;
    std::string contentType;
    std::vector<std::pair<std::string, std::string>> headers; ///< besides type and length

    void SetContent(std::string text, std::string type) {
        body = std::move(text);
        contentType = std::move(type);
    }
    void SetHeader(std::string name, std::string value) {
        headers.emplace_back(std::move(name), std::move(value));
    }
    /// The value of header `name` set so far, or "".
    std::string Header(const std::string& name) const;
};

/// Receives a request body as it arrives instead of the body being held in
/// memory (large uploads). Write and Finish run on the server's threads, one
/// call at a time for one request; a sink destroyed before Finish removes
/// whatever it wrote.
class BodySink {
public:
    virtual ~BodySink() = default;
    /// The next bytes of the body. False refuses the request: `res` then holds
    /// the reply, and the rest of the body is read and dropped.
    virtual bool Write(const char* data, std::size_t size, HttpResponse& res) = 0;
    /// The whole body arrived: completes the request and fills `res`.
    virtual void Finish(const HttpRequest& req, HttpResponse& res) = 0;
};

namespace http_text {

/// Percent-decodes `text`; with `plusIsSpace` "+" becomes " " (query and form text).
std::string Decode(std::string_view text, bool plusIsSpace);
/// Adds the "name=value" pairs of `text` ("a=1&b=x+y") to `out`, decoded.
void ParseQuery(std::string_view text, HttpParams& out);
/// The value of parameter `name` in a header value such as
/// `multipart/form-data; boundary=XYZ` or `form-data;name="file"`, unquoted; "" when absent.
std::string HeaderParam(std::string_view value, std::string_view name);

} // namespace http_text

} // namespace devserver
