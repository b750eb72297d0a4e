/*
 * Builds the JSON replies. Ok, Refuse and Error each fill an ordered document, so "code" comes
 * first in the text, and pass it to Json, which sets the status and body.
 */
#include "app/giants-devserver/Envelope.h"

#include "app/giants-devserver/JsonFile.h"

namespace devserver {

void Envelope::Ok(httplib::Response& res, const nlohmann::ordered_json& content) {
    nlohmann::ordered_json doc;
    doc["code"] = 0;
    doc["msg"] = "";
    doc["content"] = content;
    Json(res, doc);
}

void Envelope::Refuse(httplib::Response& res, int code, const std::string& msg) {
    nlohmann::ordered_json doc;
    doc["code"] = code;
    doc["msg"] = msg;
    // No status is passed, so Json's default of 200 applies and only "code" tells a refusal from a
    // success.
    Json(res, doc);
}

void Envelope::Error(httplib::Response& res, int status, const std::string& msg) {
    nlohmann::ordered_json doc;
    doc["code"] = status;
    doc["msg"] = msg;
    Json(res, doc, status);
}

void Envelope::Json(httplib::Response& res, const nlohmann::ordered_json& doc, int status) {
    res.status = status;
    res.set_content(JsonFile::Dump(doc), "application/json;charset=UTF-8");
}

} // namespace devserver
