// The parameter server's reply and the copy stored under "KXParams": both are
// read by KXParamsData::FromJson, and a stored copy is what ToJson wrote.
#include "fuzz/FuzzSupport.h"
#include "services/params/KXParamManager.h"
#include "services/params/KXParamsData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::QuietLog();
    const std::string text = fuzz_support::Text(data, size);
    const auto reply = KXParamsData::FromJson(text);
    if (reply) {
        // What is stored reads back as the same record.
        const std::string stored = reply->ToJson();
        const auto again = KXParamsData::FromJson(stored);
        fuzz_support::Check(again.has_value(), "a stored copy does not read back");
        // Invalid UTF-8 is replaced when written, so only valid text compares equal.
        if (again && KXParamsData::FromJson(again->ToJson()) != again)
            fuzz_support::Check(false, "a stored copy changes on a second round");
        for (const KXParamUnit& u : reply->dataList)
            (void)KXParamManager::ParseInt(u.value);
    }
    (void)KXParamManager::ParseInt(text);
    return 0;
}
