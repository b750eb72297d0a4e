#pragma once
// SDKBundleUpdate: keeps the folder of downloaded resource files
// (<data dir>/res/) in step with the list the update server publishes.
//
// The version file ("bundle_list": JSON {"version", "id", "resource": {name:
// token}}) is read locally (the downloaded copy, else the packaged text
// resource "bundle_list") and fetched from SERVER_RES_URL + "bundle_list.json".
// Every server entry whose token differs from the local one, or that is new,
// is downloaded, one after another in the server's order, and written into
// the local folder; at the end the local version file is replaced.
//
// Lifecycle: a scene singleton that no code creates; a scene object carries
// it. Its first frame sets the addresses, reads the local version file and
// starts one update without a callback. startLoadBoundle() starts another
// one (or, while one runs, hands its callback to the running one).
//
// Shape: the server's version file is a list only as a JSON object with a
// "resource" object; anything else (no "resource", one that is not an object,
// a document that is not an object) is a format error: one error line, nothing
// fetched or changed, jdServerFile left empty, and, as for a file that is no
// JSON, the callback is not called (a caller tells it from an up-to-date set
// by the empty jdServerFile). A server entry whose token is neither a string
// nor a number is refused like an unsafe name (below).
//
// Safety: names from the server become paths. A name that is empty or
// absolute, has a ".." segment, a backslash, a NUL or a control character, is
// the version file's own name, or resolves (through symbolic links too)
// outside LOCAL_RES_PATH is refused: one error line names it, it is not
// fetched, and the update goes on. Every file is written atomically
// (AtomicFile). A file that was refused or could not be written is not marked
// current: the version file written at the end keeps its old token (or no
// entry), and the callback gets (false, a message naming those files) while
// the local "version" stays the old one.
//
// Threading: main thread only. Downloads are the engine's web requests
// (platform::WebRequest), awaited by a frame routine on this component; one
// is in flight at a time. Destroying the object stops the routine and drops
// the download.
//
// Limits (SDKData): every download has the time limit
// BUNDLE_DOWNLOAD_TIMEOUT (seconds); past it the update fails with the
// request's error. The server's version file is read into memory only up to
// MAX_REPLY_BYTES. A resource file streams into a temporary file beside its
// target, which is then flushed and renamed over it (AtomicFile::Commit), so
// a large file never sits in memory and a failed or dropped download leaves
// the old file and no temporary one. REQUEST_THREADS bounds the engine's
// request threads.

#include "platform/web/WebRequest.h"
#include "sdk/core/Singleton.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class SDKBundleUpdate : public Singleton<SDKBundleUpdate> {
    GIANTS_COMPONENT(SDKBundleUpdate)
public:
    using FinishAction = std::function<void(bool, std::string)>;
    /// Completion of one download; receives the finished request.
    using HandleFinishDownload = std::function<void(const platform::WebRequest&)>;

    /// What an observer (a progress display) hears during an update.
    struct Progress {
        enum class Kind { Compared, FileWritten, FileFailed, FileRefused };
        Kind kind = Kind::Compared;
        std::string fileName; ///< empty for Compared
        int index = 0;        ///< files handled so far, this one included
        int total = 0;        ///< totalUpdateFileCount
    };

    /// The base name of the version file.
    static const std::string VERSION_FILE;
    /// The update server's resource folder for Android, ending in "/".
    std::string SERVER_RES_URL;
    /// The persistent data directory followed by "/res/".
    std::string LOCAL_RES_PATH;
    /// Completion callback of the running update.
    FinishAction finishAction;
    /// Version of the local resource set.
    std::string currentVersion;
    /// The local version file as read.
    std::optional<nlohmann::ordered_json> jdLocalFile;
    /// The server's version file as read.
    std::optional<nlohmann::ordered_json> jdServerFile;
    /// Entries of the local version file.
    std::map<std::string, std::string> LocalBundleVersion;
    /// Entries of the server's version file, in the server's order.
    std::vector<std::pair<std::string, std::string>> ServerBundleVersion;
    /// Files still to download, in download order.
    std::vector<std::string> NeedDownFiles;
    /// True when at least one file was found to need downloading.
    bool NeedUpdateLocalVersionFile = false;
    /// Number of files found to need downloading.
    int totalUpdateFileCount = 0;

    /// Optional observer of the update's steps (not part of the result).
    std::function<void(const Progress&)> progressAction;

    /// Stores the callback and starts fetching the server's version file;
    /// returns the local version at the time of the call. While an update
    /// runs, no second one starts: a given callback replaces the running
    /// one's. The callback gets (false, error text) when a download fails,
    /// (false, a message naming the files) when some file was refused or not
    /// written, (true, the new version) when the version file was replaced,
    /// and is not called when nothing needed updating.
    std::string startLoadBoundle(FinishAction callback);
    /// The text of the downloaded copy of `filePath` (relative to the resource
    /// folder) if it exists, else of the packaged text resource of that name,
    /// else empty. An unsafe name reads as empty with an error line; the
    /// version file itself ("bundle_list") may be read.
    std::string LoadRes(const std::string& filePath);
    /// Downloads the next file of NeedDownFiles, or finishes when none is left.
    void DownLoadRes();
    /// Writes one downloaded file atomically; false (after the two log lines) on failure.
    bool ReplaceLocalRes(const std::string& fileName, const std::string& data);
    /// Replaces the local version file after an update that found changes.
    void UpdateLocalVersionFile();
    /// Fills NeedDownFiles from the two maps, refusing unsafe names.
    void CompareVersion();
    /// Reads one version file into `dict`; `flag` 0 for the local file, 1 for the server's.
    template <class Dict>
    void ParseVersionFile(const std::string& content, Dict& dict, int flag);
    /// Frame routine: one GET of `url` into memory, with the version file's limits; on success
    /// `finishFun` runs with the request.
    platform::Routine DownLoad(std::string url, HandleFinishDownload finishFun);
    /// The same with the request's options (a time limit, a body file).
    platform::Routine DownLoad(std::string url, platform::WebRequest::Options options,
                               HandleFinishDownload finishFun);
    /// Makes the downloaded temporary file `temp` the content of resource `fileName`;
    /// false (after the two log lines of ReplaceLocalRes) on failure.
    bool CommitLocalRes(const std::string& fileName, const std::filesystem::path& temp);

    /// Why `fileName` may not become a path under `root`, or empty when it is
    /// safe. A name to be written (`writing`) may not be the version file's
    /// own name either; reading that file is harmless.
    static std::string RefusalReason(const std::string& fileName, const std::filesystem::path& root,
                                     bool writing = true);
    /// SERVER_RES_URL for a base address and a product folder.
    static std::string ResourceFolderUrl(const std::string& baseAddress, const std::string& product);
    /// True while an update runs.
    bool IsUpdating() const { return updating_; }

protected:
    void OnFirstFrame() override;

private:
    void EnsureStarted();
    void Finish(bool ok, const std::string& text);
    void Report(Progress::Kind kind, const std::string& fileName);
    /// Adds `entry` of a "resource" object to a map of either kind.
    static void AddEntry(std::map<std::string, std::string>& dict, std::string name, std::string token);
    static void AddEntry(std::vector<std::pair<std::string, std::string>>& dict, std::string name,
                         std::string token);

    /// The options of a download: the time limit, and for the version file the reply bound.
    static platform::WebRequest::Options DownloadOptions(bool versionFile);

    bool started_ = false;
    bool updating_ = false;
    int handled_ = 0;
    std::vector<std::string> notUpdated_; // refused or not written in this update, in order
    std::vector<std::string> badTokens_;  // server entries whose token is neither text nor a number
};
