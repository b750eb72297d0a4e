#pragma once
// ServiceEnvelope: one reply of the account server, read as text.
//
// Every reply is a JSON object {"code", "msg", "content"}. Members are read as
// text: a string gives its characters, a number its decimal digits, a missing
// or null member the empty text (an object or array its JSON text). "code"
// decides success by its text: the number 0 and the string "0" both succeed.
// A reply whose "code" is missing, null or neither text nor a number says
// nothing about the outcome: HasCode() tells, and callers take it as a format
// error.
// A reply that is empty, not JSON, JSON but not an object, or nested more
// than 256 levels deep has no envelope.
// Plain value type; parsing never throws.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

class ServiceEnvelope {
public:
    /// The envelope of `reply`, or none when it is not a JSON object.
    static std::optional<ServiceEnvelope> Parse(std::string_view reply);
    /// A JSON value as text (see the header comment).
    static std::string Text(const nlohmann::json& value);

    /// "code" as text.
    const std::string& Code() const { return code_; }
    /// "msg" as text.
    const std::string& Msg() const { return msg_; }
    /// True when "code" is a string or a number (see the header comment).
    bool HasCode() const { return hasCode_; }
    /// True when Code() is "0".
    bool Succeeded() const { return code_ == "0"; }
    /// "content" as text.
    std::string ContentText() const { return Text(content_); }
    /// "content" as text when it is a string or a number; none for anything else (absent or null
    /// included).
    std::optional<std::string> Content() const;
    /// The member `name` of "content" as text ("" when content is not an object or lacks it).
    std::string ContentMember(std::string_view name) const;
    /// The member `name` of "content" as text when it is a string or a number, "" when content
    /// is not an object, lacks it or holds null; none when it holds an object, an array or a
    /// boolean (a value no account field can take).
    std::optional<std::string> ContentValue(std::string_view name) const;
    /// True when "content" is an object with a member `name` holding a non-empty value.
    bool HasContentMember(std::string_view name) const { return !ContentMember(name).empty(); }

private:
    std::string code_;
    bool hasCode_ = false;
    std::string msg_;
    nlohmann::json content_;
};
