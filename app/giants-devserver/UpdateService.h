#pragma once
// UpdateService: the update server's version file and resource files.
//
//   GET /gameupdate/<product>/resource/android/bundle_list.json   version file
//   GET /gameupdate/<product>/resource/android/<path>             one file
//
// Every product name (a plain name, see SafePath) serves the same bundle
// folder; "android" is the only platform folder. A path that is not plain
// segment by segment ("..", hidden names, backslashes, NUL) or that leads
// out of the folder through a link is refused with HTTP 400; a file that is
// not there gets 404.

#include "app/giants-devserver/BundleCatalog.h"
#include "app/giants-devserver/DevService.h"

namespace devserver {

class UpdateService final : public DevService {
public:
    static constexpr const char* kPrefix = "/gameupdate/";

    explicit UpdateService(BundleCatalog& catalog) : catalog_(catalog) {}
    bool Handle(const HttpRequest& req, HttpResponse& res) override;

private:
    BundleCatalog& catalog_;
};

} // namespace devserver
