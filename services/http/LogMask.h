#pragma once
// LogMask: keeps credentials out of the log.
//
// Request lines ("发送请求信息:", "HttpGet URL:", the account client's "=>"
// lines) show the values of the parameters "kxUdid", "imei", "androidId" and
// "address" as "***"; reply lines ("<=") show the values of the JSON members
// "kxUdid" and "kxAccount" as "***", wherever they sit in the document. Only
// the logged copy changes: the request still carries the real values and the
// callers still get the real reply. Stateless; callable from any thread.

#include "services/http/HttpParams.h"

#include <string>
#include <string_view>

class LogMask {
public:
    /// The text "***" that stands for a masked value.
    static constexpr std::string_view kMasked = "***";

    /// True for a request parameter whose value must not be logged.
    static bool IsSecretParam(std::string_view name);
    /// True for a reply member whose value must not be logged.
    static bool IsSecretMember(std::string_view name);

    /// The encoded parameter text of `params` (as sent) with every secret value replaced by "***".
    static std::string MaskedParamText(const HttpParams& params);
    /// `url`, then "?" and the masked parameter text when `params` is not empty.
    static std::string MaskedAddress(std::string_view url, const HttpParams& params);
    /// `reply` with the value of every secret member replaced: a string value by "\"***\"",
    /// any other value by "***". Everything else, spacing included, is kept; text that is
    /// not JSON is scanned the same way and otherwise left as it is.
    static std::string MaskedReply(std::string_view reply);
};
