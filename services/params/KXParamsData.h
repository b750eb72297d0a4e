#pragma once
// KXParamsData: the parameter server's reply, and the copy kept in the
// settings store under "KXParams".
//
// JSON layout: one object with "code" and "dataCount" (integers), "message"
// (string) and "dataList" (array of objects with the strings "name", "value"
// and "remark"). Members are matched by exact name; others are ignored; an
// absent or null member leaves its field as it starts (0, "", empty list). A
// member of the wrong JSON type - a number where a string belongs, a string
// or a fraction where an integer belongs, an integer beyond 32 bits, a list
// entry that is not an object - makes the whole text unreadable. Writing
// gives the four members in declaration order, each unit with its three.
// A reply from the server must also carry its "code" and a "dataList" that is
// a list (FromReply): any other JSON object is no parameter list.
// Plain value type; parsing never throws.

#include "services/params/KXParamUnit.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct KXParamsData {
    int code = 0;                      ///< result code sent by the server; not examined
    int dataCount = 0;                 ///< number of entries as sent; not examined
    std::string message;               ///< server message; not examined
    std::vector<KXParamUnit> dataList; ///< the parameters, in the server's order

    /// The record in `text`, or none when the text is empty or unreadable.
    static std::optional<KXParamsData> FromJson(std::string_view text);
    /// The record in a server reply: as FromJson, and none when "code" or "dataList" is absent or null.
    static std::optional<KXParamsData> FromReply(std::string_view text);
    /// The record as JSON text, members in declaration order.
    std::string ToJson() const;
    friend bool operator==(const KXParamsData&, const KXParamsData&) = default;
};
