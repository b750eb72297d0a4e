// "SDKConfig.json": the configuration text merged into the built-in service list.
#include "fuzz/FuzzSupport.h"
#include "sdk/config/SDKConfigReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::QuietLog();
    const std::string text = fuzz_support::Text(data, size);
    const SDKConfigData merged = SDKConfigReader::ReadConfigText(text, "Configs/SDKConfig");
    const SDKConfigData builtIn = SDKConfigReader::GetInitConfigData();
    // Whatever the file says, the list keeps one entry per known service.
    fuzz_support::Check(merged.allState.size() == builtIn.allState.size(), "the merged list changed length");
    // The name lookups take any text.
    (void)SDKConfigReader::GetSDKPackageTheme(text);
    (void)SDKConfigReader::GetSDKPackageType(text);
    return 0;
}
