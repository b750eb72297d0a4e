#include "app/giants-devserver/ParamsService.h"

#include "app/giants-devserver/Envelope.h"

#include <cstring>

namespace devserver {

using nlohmann::ordered_json;

bool ParamsService::Handle(const HttpRequest& req, HttpResponse& res) {
    const std::string base(kPrefix, std::strlen(kPrefix) - 1);
    if (req.path != base && req.path.rfind(kPrefix, 0) != 0) return false;
    if (req.method != "GET" && req.method != "HEAD") {
        res.SetHeader("Allow", "GET");
        Envelope::Error(res, 405, "the parameter endpoint takes GET, not " + req.method);
        return true;
    }
    const std::string key = req.path.size() > base.size() ? req.path.substr(base.size() + 1) : std::string();
    if (key.empty()) {
        Envelope::Error(res, 400, "missing application key: GET " + std::string(kPrefix) + "<key>");
        return true;
    }
    if (!ParamStore::IsAppKey(key)) {
        // The key is a secret: the message describes it without repeating it.
        Envelope::Error(res, 400,
                        "the application key must be 32 lower-case hexadecimal digits (got " +
                            std::to_string(key.size()) + " characters)");
        return true;
    }
    const auto units = store_.For(key);
    ordered_json doc;
    doc["code"] = 1;
    doc["dataCount"] = units.size();
    doc["message"] = units.empty() ? "no parameters configured" : "ok";
    doc["dataList"] = ordered_json::array();
    for (const auto& u : units)
        doc["dataList"].push_back({{"name", u.name}, {"value", u.value}, {"remark", u.remark}});
    Envelope::Json(res, doc);
    return true;
}

} // namespace devserver
