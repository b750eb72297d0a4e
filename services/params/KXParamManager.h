#pragma once
// KXParamManager: the remote parameters.
//
// It fetches a list of named string parameters from the parameter server
// once per run, keeps the last readable list in the settings store
// ("KXParams") and answers lookups by name or by KXParamsType, with the
// caller's default for anything missing or malformed.
//
// Lifecycle: a scene singleton (Singleton<KXParamManager>) kept across scene
// loads; creating it starts the one fetch (InitialParams, from OnCreated).
// Until the reply has been handled on the main thread every lookup gives its
// default, even when a stored copy exists. Then paramsData holds, in order of
// precedence, the server's readable reply (stored at once, whatever its
// code), else the stored copy, else nothing; it is not refreshed again.
//
// Threading: the request, the reading of its reply (parsing, the text to
// store, the log line) and the hand-off run on a worker thread
// (UFThreadLoom::QueueOnMainThread), so a reply of megabytes costs the frame
// only its storing; the record is replaced and read on the main thread only.
// The hand-off holds a Ref, so a reply arriving after the object is gone is
// dropped.
//
// A reply is readable only as a JSON object with its "code" and a "dataList"
// list (KXParamsData::FromReply); anything else leaves the stored copy as it
// was.
//
// Log lines: "获取在线参数:" with " || name : value" per unit once loaded;
// "转换Json格式失败:" + reply for an unreadable reply; on the error log
// "KXParamManager: the parameter reply is empty; ..." for a request that
// succeeded with nothing in it (a failed request has the transport's line); "在线参数列表中无该值=>"
// name " 使用默认值:" default for a missing set or name; "在线参数格式错误=>"
// name ":" value " 使用默认值:" default for a value that is not an integer.

#include "sdk/core/Singleton.h"
#include "services/params/KXParamsData.h"
#include "services/params/KXParamsType.h"

#include <optional>
#include <string>
#include <string_view>

class KXParamManager : public Singleton<KXParamManager> {
    GIANTS_COMPONENT(KXParamManager)
public:
    /// The current parameter set; none until the fetch was handled, and none when nothing was available.
    std::optional<KXParamsData> paramsData;

    /// Starts the fetch. Runs once, when the object is created.
    void InitialParams();

    /// The value of the first unit named `pType` (exact, case-sensitive), else `defaultVal`.
    std::string GetParam(const std::string& pType, const std::string& defaultVal);
    /// The first unit named `pType` read as a 32-bit integer, else `defaultVal`.
    int GetParam_Int(const std::string& pType, int defaultVal);
    /// GetParam under the member's name.
    std::string GetParam(KXParamsType pType, const std::string& defaultVal);
    /// GetParam_Int under the member's name.
    int GetParam_Int(KXParamsType pType, int defaultVal);

    /// The stored copy read back; none when it is absent, empty or unreadable.
    std::optional<KXParamsData> GetParamsFromLocal();
    /// Stores `pData` under "KXParams" and flushes the settings store.
    void SaveParamsToLocal(const KXParamsData& pData);

    /// True once the fetch's reply (or its failure) was handled.
    bool Loaded() const { return loaded_; }
    /// The integer rule of GetParam_Int: optional sign, digits, white space around; 32 bits.
    static std::optional<int> ParseInt(std::string_view text);

protected:
    void OnCreated() override;

private:
    /// A reply read on the worker thread.
    struct Reading {
        std::string text;                 ///< as received ("" for a failure)
        bool exchanged = false;           ///< the request succeeded (so an empty text is an empty reply)
        std::optional<KXParamsData> data; ///< the record, when readable
        std::string stored;               ///< the record's JSON text, to store
        std::string line;                 ///< the "获取在线参数:" log line
        static Reading Of(const std::string& text);
    };
    void HandleReply(Reading reading);
    static std::string LoadedLine(const KXParamsData& data);
    const KXParamUnit* Find(const std::string& name) const;

    bool started_ = false;
    bool loaded_ = false;
};
