#pragma once
// DevService: one role of the server (accounts, uploads, parameters,
// updates). A listener asks each of its services in turn; the first that
// knows the path answers.
//
// Threading: Handle runs on the listener's worker threads, several at once.

#include "app/giants-devserver/HttpMessage.h"

#include <memory>

namespace devserver {

class DevService {
public:
    virtual ~DevService() = default;
    /// True when `req.path` belongs to this service; `res` is then complete
    /// (a reply, or an error status with a message).
    virtual bool Handle(const HttpRequest& req, HttpResponse& res) = 0;
    /// Asked when a request's header is in, before its body: a service that
    /// takes the body as it arrives returns a sink; one that refuses it at
    /// once fills `res`. The default lets the body be read whole for Handle.
    virtual std::unique_ptr<BodySink> OpenBody(const HttpRequest& req, HttpResponse& res) {
        (void)req;
        (void)res;
        return nullptr;
    }
};

} // namespace devserver
