#pragma once
// DevService: one role of the server (accounts, uploads, parameters,
// updates). A listener asks each of its services in turn; the first that
// knows the path answers.
//
// Threading: Handle runs on the listener's worker threads, several at once.

#include <httplib.h>

namespace devserver {

class DevService {
public:
    virtual ~DevService() = default;
    /// True when `req.path` belongs to this service; `res` is then complete
    /// (a reply, or an error status with a message).
    virtual bool Handle(const httplib::Request& req, httplib::Response& res) = 0;
};

} // namespace devserver
