// The bundle version files ("bundle_list"): the local copy and the server's,
// read into their lists and compared, where server names become paths.
//
// Input: the local file's text, a NUL byte, the server file's text (no NUL:
// the same text serves as both).
#include "fuzz/FuzzSupport.h"
#include "platform/core/World.h"
#include "services/bundles/SDKBundleUpdate.h"

namespace {

// One resource folder for the whole run; nothing is written into it.
const std::string& ResourceFolder() {
    static const fuzz_support::ScratchDir dir("giants-fuzz-bundles-");
    static const std::string path = [] {
        std::filesystem::create_directories(dir.Path() / "res");
        return (dir.Path() / "res").string() + "/";
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::QuietLog();
    const std::string text = fuzz_support::Text(data, size);
    const auto split = text.find('\0');
    const std::string local = split == std::string::npos ? text : text.substr(0, split);
    const std::string server = split == std::string::npos ? text : text.substr(split + 1);

    platform::World world;
    auto& updater = world.CreateObject("Updater").AddComponent<SDKBundleUpdate>();
    updater.LOCAL_RES_PATH = ResourceFolder();
    updater.ParseVersionFile(local, updater.LocalBundleVersion, 0);
    updater.ParseVersionFile(server, updater.ServerBundleVersion, 1);
    updater.CompareVersion();
    // Only names that are safe to write under the folder are fetched.
    for (const std::string& name : updater.NeedDownFiles)
        fuzz_support::Check(SDKBundleUpdate::RefusalReason(name, updater.LOCAL_RES_PATH).empty(),
                            "an unsafe name is to be downloaded");
    fuzz_support::Check(updater.totalUpdateFileCount == static_cast<int>(updater.NeedDownFiles.size()),
                        "the file count differs from the list");
    return 0;
}
