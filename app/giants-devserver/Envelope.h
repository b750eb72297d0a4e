#pragma once
// Envelope: the JSON replies of the account and upload endpoints.
//
//   success: {"code": 0, "msg": "", "content": ...}       HTTP 200
//   refusal: {"code": N, "msg": "why"}                    HTTP 200 (N is not 0)
//   error:   {"code": S, "msg": "why"}                    HTTP S (400, 404, 405, 413, 503, ...)
//
// The client reads "code" as text and counts only "0" as success; it
// discards the body of any HTTP error status, so an error reply is for
// people (curl, logs) and a refusal is what the client shows as "msg".

#include "app/giants-devserver/HttpMessage.h"
#include <nlohmann/json.hpp>

#include <string>

namespace devserver {

class Envelope {
public:
    /// code 0, empty msg, `content` as the payload.
    static void Ok(HttpResponse& res, const nlohmann::ordered_json& content);
    /// A refusal: HTTP 200 with a non-zero `code` and `msg`.
    static void Refuse(HttpResponse& res, int code, const std::string& msg);
    /// An HTTP error `status` whose body is {"code": status, "msg": msg}.
    static void Error(HttpResponse& res, int status, const std::string& msg);
    /// Any JSON document as the body, with `status`.
    static void Json(HttpResponse& res, const nlohmann::ordered_json& doc, int status = 200);
};

} // namespace devserver
