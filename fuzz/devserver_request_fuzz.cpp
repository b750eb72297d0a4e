// The reference server's request parser: the named values of a request (a
// GET's query, a POST's form body, both decoded by the server into the
// request's parameters) checked by RequestFields the way every handler reads them.
#include "app/giants-devserver/RequestFields.h"
#include "fuzz/FuzzSupport.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::QuietLog();
    const std::string text = fuzz_support::Text(data, size);
    devserver::HttpRequest req;
    devserver::http_text::ParseQuery(text, req.params);

    devserver::RequestFields fields(req);
    // The fields the account, ranking, parameter and upload handlers read, then every name sent.
    for (const char* name : {"kxUdid", "kxAccount", "nikename", "head", "score", "level", "rank", "product"})
        (void)fields.Text(name, true, 256);
    for (const auto& [name, value] : req.params) {
        const std::string t = fields.Text(name);
        if (!t.empty()) fuzz_support::Check(devserver::RequestFields::IsUtf8(t), "a text field is not UTF-8");
        devserver::RequestFields one(req);
        (void)one.Int(name);
        devserver::RequestFields number(req);
        const double d = number.Number(name);
        if (number.Ok()) fuzz_support::Check(std::isfinite(d), "a number field is not finite");
    }
    (void)fields.Ok();
    (void)devserver::RequestFields::IsUtf8(text);
    return 0;
}
