#pragma once
// ParamsService: the parameter endpoint.
//
//   GET /gameserver/app/v1/gameParam/<key>    key: 32 lower-case hex digits
//   -> {"code": 1, "dataCount": N, "message": "...",
//       "dataList": [{"name", "value", "remark"}, ...]}
//
// The reply is always code 1; with nothing configured for the key the list
// is empty ("message": "no parameters configured"). A malformed key gets
// HTTP 400 with {"code": 400, "msg": "..."}.

#include "app/giants-devserver/DevService.h"
#include "app/giants-devserver/ParamStore.h"

namespace devserver {

class ParamsService final : public DevService {
public:
    /// The path in front of the application key.
    static constexpr const char* kPrefix = "/gameserver/app/v1/gameParam/";

    explicit ParamsService(const ParamStore& store) : store_(store) {}
    bool Handle(const HttpRequest& req, HttpResponse& res) override;

private:
    const ParamStore& store_;
};

} // namespace devserver
