// The account server's replies: the {"code", "msg", "content"} envelope and
// the content members the client reads from it.
#include "fuzz/FuzzSupport.h"
#include "services/account/ServiceEnvelope.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::QuietLog();
    const std::string text = fuzz_support::Text(data, size);
    const auto envelope = ServiceEnvelope::Parse(text);
    if (!envelope) return 0;
    fuzz_support::Check(envelope->Succeeded() == (envelope->Code() == "0"), "success is not code \"0\"");
    (void)envelope->Msg();
    (void)envelope->ContentText();
    for (const char* name : {"kxUdid", "kxAccount", "nikename", "head", "rank", "list", ""})
        (void)envelope->HasContentMember(name);
    return 0;
}
