/*
 * Builds the account and upload replies as ordered documents, so the keys go out in the order they
 * were added, and passes each one to Json, which sets status and body together.
 */
#include "app/giants-devserver/Envelope.h"

#include "app/giants-devserver/JsonFile.h"

namespace devserver {

void Envelope::Ok(HttpResponse& res, const nlohmann::ordered_json& content) {
    nlohmann::ordered_json doc;
    doc["code"] = 0;
    doc["msg"] = "";
    doc["content"] = content;
    Json(res, doc);
}

// The HTTP status stays at Json's default of 200, so `code` must not be 0, which the client would
// count as success.
void Envelope::Refuse(HttpResponse& res, int code, const std::string& msg) {
    nlohmann::ordered_json doc;
    doc["code"] = code;
    doc["msg"] = msg;
    Json(res, doc);
}

void Envelope::Error(HttpResponse& res, int status, const std::string& msg) {
    nlohmann::ordered_json doc;
    doc["code"] = status;
    doc["msg"] = msg;
    Json(res, doc, status);
}

void Envelope::Json(HttpResponse& res, const nlohmann::ordered_json& doc, int status) {
    res.status = status;
    res.SetContent(JsonFile::Dump(doc), "application/json;charset=UTF-8");
}

} // namespace devserver
