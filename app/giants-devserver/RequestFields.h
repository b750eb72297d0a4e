#pragma once
// RequestFields: validated access to the named values of one request (the
// query of a GET, the form body of a POST).
//
// Each getter checks its value and, on the first fault, records one message
// naming the field; later getters still answer (with empty text) so a
// handler reads all its fields and then asks Ok() once. Unknown extra fields
// are ignored: clients may send more than a handler needs.

#include "app/giants-devserver/HttpMessage.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace devserver {

class RequestFields {
public:
    explicit RequestFields(const HttpRequest& req) : req_(req) {}

    /// The value of `name`: present exactly once, valid UTF-8, at most
    /// `maxBytes` long and, unless `allowEmpty`, not empty.
    std::string Text(const std::string& name, bool allowEmpty = false, std::size_t maxBytes = 256);
    /// A decimal 32-bit integer (optional sign, nothing else).
    std::int32_t Int(const std::string& name);
    /// A finite decimal number ("11.2", "100", "1E+07", "-3").
    double Number(const std::string& name);

    /// True while no getter found a fault.
    bool Ok() const { return error_.empty(); }
    /// The first fault, e.g. `missing field "kxUdid"`.
    const std::string& Error() const { return error_; }

    /// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates).
    static bool IsUtf8(std::string_view text);

private:
    void Fail(const std::string& message);

    const HttpRequest& req_;
    std::string error_;
};

} // namespace devserver
