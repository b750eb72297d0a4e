/*
 * Answers download requests below one URL prefix from the bundle catalog. Handle takes the path
 * apart from left to right, product, platform folder, then file name, and ends at the first part
 * that does not fit with an error response. The version file comes from the catalog itself, while
 * other names are resolved inside the catalog's folder and read from disk.
 */
#include "app/giants-devserver/UpdateService.h"

#include "app/giants-devserver/Envelope.h"
#include "app/giants-devserver/SafePath.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace devserver {

namespace fs = std::filesystem;

namespace {

// The slashes at both ends make the comparison match whole folder names only.
constexpr const char* kPlatformFolder = "/resource/android/";

const char* ContentType(const std::string& name) {
    const auto ends = [&](const char* ext) {
        const std::size_t n = std::strlen(ext);
        // The size test comes first, as the subtraction would wrap around for a name shorter than
        // the extension.
        return name.size() >= n && name.compare(name.size() - n, n, ext) == 0;
    };
    if (ends(".json")) return "application/json;charset=UTF-8";
    if (ends(".txt")) return "text/plain;charset=UTF-8";
    return "application/octet-stream";
}

} // namespace

bool UpdateService::Handle(const HttpRequest& req, HttpResponse& res) {
    const std::string& path = req.path;
    // False leaves the request to others, with `res` untouched; past this point the result is
    // true, errors included.
    if (path.rfind(kPrefix, 0) != 0) return false;
    if (req.method != "GET" && req.method != "HEAD") {
        res.SetHeader("Allow", "GET");
        Envelope::Error(res, 405, "the update server takes GET, not " + req.method);
        return true;
    }
    const std::size_t productStart = std::strlen(kPrefix);
    // For "/gameupdate/demo/resource/android/a.txt" the product spans 12 to 15, productEnd is 16,
    // and the name starts at 16 + 18 = 34.
    const std::size_t productEnd = path.find('/', productStart);
    const std::string product = path.substr(
        productStart, productEnd == std::string::npos ? std::string::npos : productEnd - productStart);
    std::string why;
    if (!SafePath::IsPlainName(product, why)) {
        Envelope::Error(res, 400, "product folder refused: " + why);
        return true;
    }
    // The npos test must stay first, because `compare` throws when its start lies beyond the
    // string.
    if (productEnd == std::string::npos ||
        path.compare(productEnd, std::strlen(kPlatformFolder), kPlatformFolder) != 0) {
        Envelope::Error(res, 404,
                        "no such folder: resource files are under " + std::string(kPrefix) + product +
                            kPlatformFolder);
        return true;
    }
    const std::string name = path.substr(productEnd + std::strlen(kPlatformFolder));
    // Checked before the disk is consulted, so a file of this name in the folder is not what gets
    // served.
    if (name == BundleCatalog::kVersionFile) {
        std::string text, error;
        if (!catalog_.VersionFile(text, error)) {
            Envelope::Error(res, 500, "the version file cannot be made: " + error);
            return true;
        }
        res.status = 200;
        res.SetContent(std::move(text), "application/json;charset=UTF-8");
        return true;
    }
    const auto file = SafePath::Resolve(catalog_.Folder(), name, why);
    if (!file) {
        Envelope::Error(res, 400, why);
        return true;
    }
    std::error_code ec;
    // With `ec` the test does not throw; directories and files that cannot be examined also end as
    // 404.
    if (!fs::is_regular_file(*file, ec)) {
        Envelope::Error(res, 404, "no resource file \"" + name + "\"");
        return true;
    }
    std::ifstream in(*file, std::ios::binary);
    std::string data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A file that failed to open has failbit set and becomes a 500, not an empty 200; a file that
    // is really empty passes.
    if (!in.good() && !in.eof()) {
        Envelope::Error(res, 500, "resource file \"" + name + "\" cannot be read");
        return true;
    }
    res.status = 200;
    res.SetContent(std::move(data), ContentType(name));
    return true;
}

} // namespace devserver
