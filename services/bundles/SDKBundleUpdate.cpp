#include "services/bundles/SDKBundleUpdate.h"

#include "platform/core/JsonDepth.h"

#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/Resources.h"
#include "sdk/config/SDKData.h"
#include "services/bundles/AtomicFile.h"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;
using platform::Log;

const std::string SDKBundleUpdate::VERSION_FILE = "bundle_list";

namespace {

/// A token's text: a string's characters, a number's digits, else the JSON text.
std::string TokenText(const nlohmann::ordered_json& value) {
    // The string "12" and the number 12 give the same text, so they count as equal tokens in
    // CompareVersion.
    if (value.is_string()) return value.get<std::string>();
    return value.dump();
}

/// A name as it may appear in a log line: control characters and NUL escaped.
std::string Printable(const std::string& name) {
    static const char* kHex = "0123456789abcdef";
    std::string out = "\"";
    for (unsigned char c : name) {
        // Names come from the server, and a raw line break in one could pass for a new log line;
        // byte 0x0a is shown as \x0a. Bytes from 0x80 up go through, so UTF-8 names stay readable.
        if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

/// The name appended to the resource folder's address. Only bytes that can
/// never stand in a URL (space, controls, non-ASCII, a few symbols) are
/// percent-encoded, so a name that is already a valid URL path goes as it is.
std::string UrlPath(const std::string& name) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name) {
        // "a b.png" becomes "a%20b.png". The percent sign is not in the list, so a name that
        // already holds "%20" is not encoded a second time.
        const bool invalid = c <= 0x20 || c >= 0x7f || c == '"' || c == '<' || c == '>' || c == '\\' ||
                             c == '^' || c == '`' || c == '{' || c == '|' || c == '}';
        if (invalid) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string JoinNames(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) {
        if (!out.empty()) out += ", ";
        out += Printable(n);
    }
    return out;
}

} // namespace

// ---------------------------------------------------------------------------
// Names and addresses

std::string SDKBundleUpdate::RefusalReason(const std::string& fileName, const fs::path& root, bool writing) {
    // An empty result means the name is accepted. The text checks come first: front() and back()
    // below need a non-empty name, and system calls would end the name at a NUL.
    if (fileName.empty()) return "empty name";
    if (fileName.find('\0') != std::string::npos) return "NUL in name";
    if (fileName.find('\\') != std::string::npos) return "backslash in name";
    for (unsigned char c : fileName)
        if (c < 0x20 || c == 0x7f) return "control character in name";
    if (fileName.front() == '/') return "absolute name";
    if (fileName.back() == '/') return "names a folder";
    size_t start = 0;
    // Compares whole segments: "a/../b" is refused at its second segment, while "..a" passes. The
    // bound includes size(), which does no harm because compare accepts a start at the very end.
    while (start <= fileName.size()) {
        const size_t end = std::min(fileName.find('/', start), fileName.size());
        if (fileName.compare(start, end - start, "..") == 0) return "\"..\" segment in name";
        start = end + 1;
    }
    // Normalizing also catches spellings such as "./bundle_list". A downloaded file of that name
    // would take the place of the list the next comparison relies on.
    if (writing && fs::path(fileName).lexically_normal() == fs::path(VERSION_FILE))
        return "the version file's own name";

    std::error_code ec;
    // Both paths have their symbolic links resolved, so a link inside the folder that leads
    // elsewhere is noticed. With the folder at /d/res and "link" pointing to /etc, "link/x"
    // becomes "../../etc/x" relative to the base and is refused.
    const fs::path base = fs::weakly_canonical(root, ec);
    if (ec) return "resource folder cannot be resolved: " + ec.message();
    const fs::path full = fs::weakly_canonical(root / fileName, ec);
    if (ec) return "name cannot be resolved: " + ec.message();
    const auto rel = full.lexically_relative(base);
    if (rel.empty() || rel == "." || *rel.begin() == "..") return "resolves outside the resource folder";
    return {};
}

std::string SDKBundleUpdate::ResourceFolderUrl(const std::string& baseAddress, const std::string& product) {
    std::string base = baseAddress;
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base + "/gameupdate/" + product + "/resource/android/";
}

// ---------------------------------------------------------------------------
// Start

void SDKBundleUpdate::OnFirstFrame() {
    // If an update is already running, the null callback below leaves the one that was set for it
    // in place.
    EnsureStarted();
    startLoadBoundle(nullptr);
}

void SDKBundleUpdate::EnsureStarted() {
    if (started_) return;
    started_ = true;
    const SDKData& data = SDKData::Get();
    const std::string& base = data.UPDATE_SERVER.empty() ? data.GAME_UPDATE_BOUNDLE : data.UPDATE_SERVER;
    SERVER_RES_URL = base.empty() ? std::string() : ResourceFolderUrl(base, data.UPDATE_PRODUCT);
    LOCAL_RES_PATH = (platform::Paths::DataDir() / "res").string() + "/";
    // An update killed mid-write leaves its temporary file; clear those before this one begins.
    if (const int stale = AtomicFile::RemoveStale(LOCAL_RES_PATH); stale > 0)
        platform::Log::Info("removed " + std::to_string(stale) +
                            " temporary file(s) left by an interrupted update");
    platform::WebRequest::SetThreadLimit(data.REQUEST_THREADS);
    LocalBundleVersion.clear();
    ServerBundleVersion.clear();
    NeedDownFiles.clear();

    std::string text;
    const fs::path localFile = fs::path(LOCAL_RES_PATH) / VERSION_FILE;
    std::error_code ec;
    if (fs::is_regular_file(localFile, ec)) {
        text = platform::ReadFile(localFile.string()).value_or("");
    } else {
        text = platform::Resources::LoadText(VERSION_FILE).value_or("");
    }
    ParseVersionFile(text, LocalBundleVersion, 0);
}

// ---------------------------------------------------------------------------
// Version files

void SDKBundleUpdate::AddEntry(std::map<std::string, std::string>& dict, std::string name,
                               std::string token) {
    dict[std::move(name)] = std::move(token);
}

void SDKBundleUpdate::AddEntry(std::vector<std::pair<std::string, std::string>>& dict, std::string name,
                               std::string token) {
    // Searches for the name so that a repeated one replaces its token in place, keeping the
    // position of its first appearance.
    for (auto& entry : dict)
        if (entry.first == name) {
            entry.second = std::move(token);
            return;
        }
    dict.emplace_back(std::move(name), std::move(token));
}

template <class Dict>
void SDKBundleUpdate::ParseVersionFile(const std::string& content, Dict& dict, int flag) {
    if (content.empty()) return;
    if (platform::JsonNestsDeeperThan(content)) {
        Log::Error("version file nested more than " + std::to_string(platform::kMaxJsonDepth) +
                   " levels deep; it is not read");
        return;
    }
    nlohmann::ordered_json document;
    try {
        document = nlohmann::ordered_json::parse(content);
    } catch (const nlohmann::json::exception& e) {
        Log::Error(e.what());
        return;
    }
    if (flag == 1) {
        // The server's list must be one: a document of another shape lists nothing because it is
        // broken, not because the set is up to date.
        std::string problem;
        const auto resource = document.is_object() ? document.find("resource") : document.end();
        if (!document.is_object())
            problem = "it is not a JSON object";
        else if (resource == document.end())
            problem = "\"resource\" is missing";
        else if (!resource->is_object())
            problem = "\"resource\" is not an object";
        if (!problem.empty()) {
            Log::Error("the server's version file is not a list of resource files: " + problem +
                       "; nothing is updated");
            return;
        }
        jdServerFile = document;
    } else if (flag == 0) {
        jdLocalFile = document;
        if (document.is_object() && document.contains("version"))
            currentVersion = TokenText(document["version"]);
    } else {
        return;
    }
    if (!document.is_object()) return;
    auto resource = document.find("resource");
    if (resource == document.end() || !resource->is_object() || resource->empty()) return;
    for (auto it = resource->begin(); it != resource->end(); ++it) {
        const bool token = it.value().is_string() || it.value().is_number();
        if (flag == 1 && !token) {
            // Its JSON text would be fetched and then written into the local list as a version.
            Log::Error("Refused bundle file from the server: " + Printable(it.key()) +
                       " (its version token is neither text nor a number)");
            badTokens_.push_back(it.key());
            continue;
        }
        AddEntry(dict, it.key(), TokenText(it.value()));
    }
}

// The template's body is in this source file, so each dictionary type used from another one has to
// be instantiated here.
template void SDKBundleUpdate::ParseVersionFile(const std::string&, std::map<std::string, std::string>&, int);
template void SDKBundleUpdate::ParseVersionFile(const std::string&,
                                                std::vector<std::pair<std::string, std::string>>&, int);

// ---------------------------------------------------------------------------
// The update

std::string SDKBundleUpdate::startLoadBoundle(FinishAction callback) {
    EnsureStarted();
    if (updating_) {
        if (callback) finishAction = std::move(callback);
        return currentVersion;
    }
    finishAction = std::move(callback);
    ServerBundleVersion.clear();
    NeedDownFiles.clear();
    notUpdated_.clear();
    badTokens_.clear();
    jdServerFile.reset();
    NeedUpdateLocalVersionFile = false;
    totalUpdateFileCount = 0;
    handled_ = 0;
    updating_ = true;

    const std::string version = currentVersion;
    platform::Ref<SDKBundleUpdate> self(this);
    const std::string url = SERVER_RES_URL + VERSION_FILE + ".json";
    if (SERVER_RES_URL.empty()) {
        Log::Error("www.url is " + url + ". error:no update server is configured");
        Finish(false, "no update server is configured");
        return version;
    }
    const platform::RoutineId id = StartRoutine(DownLoad(url, [self](const platform::WebRequest& request) {
        if (!self) return;
        self->ParseVersionFile(request.Bytes(), self->ServerBundleVersion, 1);
        self->CompareVersion();
        self->DownLoadRes();
    }));
    if (!id.IsValid()) Finish(false, "the bundle updater is not active");
    return version;
}

platform::WebRequest::Options SDKBundleUpdate::DownloadOptions(bool versionFile) {
    const SDKData& data = SDKData::Get();
    platform::WebRequest::Options options;
    // The setting is in seconds: 30 gives 30000 ms. The size limit applies to the version list
    // only; bundle files go to a file on disk instead.
    options.timeoutMs = static_cast<long>(data.BUNDLE_DOWNLOAD_TIMEOUT) * 1000L;
    if (versionFile) options.maxBytes = static_cast<std::uint64_t>(data.MAX_REPLY_BYTES);
    return options;
}

platform::Routine SDKBundleUpdate::DownLoad(std::string url, HandleFinishDownload finishFun) {
    return DownLoad(std::move(url), DownloadOptions(true), std::move(finishFun));
}

platform::Routine SDKBundleUpdate::DownLoad(std::string url, platform::WebRequest::Options options,
                                            HandleFinishDownload finishFun) {
    // The parameters are taken by value because the routine outlives the call that created it, and
    // the Ref tells after the wait whether the object still exists. The body file's name is copied
    // before the options are moved away.
    platform::Ref<SDKBundleUpdate> self(this);
    const std::string bodyFile = options.bodyFile;
    auto request = platform::WebRequest::Get(url, std::move(options));
    co_await *request;
    if (!self) {
        std::error_code ec;
        if (!bodyFile.empty()) fs::remove(bodyFile, ec); // nobody will commit it
        co_return;
    }
    // One failed request ends the whole run: Finish empties the queue and the local list is not
    // rewritten. Files already committed in this run therefore still carry their old local token
    // and are fetched again next time.
    if (!request->Succeeded()) {
        const std::string error = request->Error();
        Log::Error("www.url is " + url + ". error:" + error);
        self->Finish(false, error);
        co_return;
    }
    finishFun(*request);
}

void SDKBundleUpdate::CompareVersion() {
    const fs::path root(LOCAL_RES_PATH);
    notUpdated_.insert(notUpdated_.end(), badTokens_.begin(), badTokens_.end());
    for (const auto& [name, token] : ServerBundleVersion) {
        auto local = LocalBundleVersion.find(name);
        if (local != LocalBundleVersion.end() && local->second == token) continue;
        const std::string reason = RefusalReason(name, root);
        if (!reason.empty()) {
            Log::Error("Refused bundle file name from the server: " + Printable(name) + " (" + reason + ")");
            notUpdated_.push_back(name);
            continue;
        }
        NeedDownFiles.push_back(name);
    }
    totalUpdateFileCount = static_cast<int>(NeedDownFiles.size());
    Log::Info("本次更新文件数：" + std::to_string(totalUpdateFileCount));
    // A refused name still differs from the local list: the version file is
    // rewritten so that what was fetched counts, and the refusal is reported.
    NeedUpdateLocalVersionFile = totalUpdateFileCount > 0 || !notUpdated_.empty();
    Report(Progress::Kind::Compared, {});
    for (const std::string& refused : notUpdated_)
        Report(Progress::Kind::FileRefused, refused);
}

void SDKBundleUpdate::DownLoadRes() {
    // Files whose target cannot be prepared count as failed without a download.
    while (!NeedDownFiles.empty()) {
        // Copied before the erase, which destroys the element. Taking the name off the queue first
        // also means the next call continues with the following file.
        const std::string name = NeedDownFiles.front();
        NeedDownFiles.erase(NeedDownFiles.begin());
        // Checked again although CompareVersion accepted the name, because the answer depends on
        // the links and folders on disk at this moment.
        std::string problem = RefusalReason(name, LOCAL_RES_PATH);
        const fs::path target = fs::path(LOCAL_RES_PATH) / name;
        if (problem.empty()) {
            std::error_code ec;
            fs::create_directories(target.parent_path(), ec);
            if (ec) problem = "cannot create " + target.parent_path().string() + ": " + ec.message();
        }
        if (!problem.empty()) {
            Log::Info("e is " + problem);
            Log::Info("file is " + name);
            ++handled_;
            notUpdated_.push_back(name);
            Report(Progress::Kind::FileFailed, name);
            continue;
        }
        // The download goes straight to a temporary file beside the target, so CommitLocalRes only
        // has to rename it and the old file stays in place until then.
        const fs::path temp = AtomicFile::TempPathFor(target);
        platform::WebRequest::Options options = DownloadOptions(false);
        options.bodyFile = temp.string();
        platform::Ref<SDKBundleUpdate> self(this);
        const platform::RoutineId id = StartRoutine(DownLoad(
            SERVER_RES_URL + UrlPath(name), std::move(options),
            [self, name, temp](const platform::WebRequest&) {
                if (!self) {
                    std::error_code ec;
                    fs::remove(temp, ec);
                    return;
                }
                const bool written = self->CommitLocalRes(name, temp);
                // Counted before the report, so the first of three files arrives as index 1 of 3,
                // whether it was written or failed. The last step calls DownLoadRes again, which
                // starts the next file or finishes the run.
                ++self->handled_;
                if (!written) self->notUpdated_.push_back(name);
                self->Report(written ? Progress::Kind::FileWritten : Progress::Kind::FileFailed, name);
                self->DownLoadRes();
            }));
        if (!id.IsValid()) Finish(false, "the bundle updater is not active");
        // One download at a time: the loop goes round again only for files that failed before
        // their request was started.
        return;
    }
    UpdateLocalVersionFile();
}

bool SDKBundleUpdate::CommitLocalRes(const std::string& fileName, const fs::path& temp) {
    std::string error;
    // On failure the temporary file is already gone, and the caller records the name in
    // notUpdated_.
    if (AtomicFile::Commit(temp, fs::path(LOCAL_RES_PATH) / fileName, error)) return true;
    Log::Info("e is " + error);
    Log::Info("file is " + fileName);
    return false;
}

bool SDKBundleUpdate::ReplaceLocalRes(const std::string& fileName, const std::string& data) {
    auto fail = [&](const std::string& message) {
        Log::Info("e is " + message);
        Log::Info("file is " + fileName);
        return false;
    };
    const std::string reason = RefusalReason(fileName, LOCAL_RES_PATH);
    if (!reason.empty()) return fail(reason);
    const fs::path path = fs::path(LOCAL_RES_PATH) / fileName;
    std::error_code ec;
    // An existing file already has its folder, so folders are created only for a new one. The
    // version lists are not touched here.
    if (!fs::exists(path, ec)) {
        fs::create_directories(path.parent_path(), ec);
        if (ec) return fail("cannot create " + path.parent_path().string() + ": " + ec.message());
    }
    std::string error;
    if (!AtomicFile::Write(path, data, error)) return fail(error);
    return true;
}

void SDKBundleUpdate::UpdateLocalVersionFile() {
    // Nothing was queued or refused, so the file on disk stays as it is.
    if (!NeedUpdateLocalVersionFile) {
        updating_ = false;
        return;
    }
    nlohmann::ordered_json document = jdServerFile.value_or(nlohmann::ordered_json::object());
    const bool complete = notUpdated_.empty();
    if (document.is_object()) {
        // Files that were not brought up to date keep their old entry (or none),
        // so that the next update fetches them again.
        auto resource = document.find("resource");
        if (!complete && resource != document.end() && resource->is_object()) {
            const nlohmann::ordered_json* oldResource = nullptr;
            if (jdLocalFile && jdLocalFile->is_object()) {
                auto it = jdLocalFile->find("resource");
                if (it != jdLocalFile->end() && it->is_object()) oldResource = &*it;
            }
            // Example: the server lists a:2 and b:5, the local list has b:4, and b failed. The
            // file then says a:2 and b:4, so only b differs next time. Without an old entry b is
            // left out, which also counts as different.
            for (const std::string& name : notUpdated_) {
                if (oldResource && oldResource->contains(name))
                    (*resource)[name] = (*oldResource)[name];
                else
                    resource->erase(name);
            }
        }
        if (!complete) {
            // The set is not at the server's version yet: keep the local one.
            if (jdLocalFile && jdLocalFile->is_object() && jdLocalFile->contains("version"))
                document["version"] = (*jdLocalFile)["version"];
            else
                document.erase("version");
        }
    }

    const fs::path folder(LOCAL_RES_PATH);
    std::error_code ec;
    fs::create_directories(folder, ec);
    std::string error;
    // Text that is not valid UTF-8 would make dump throw; the handler puts the replacement
    // character there instead.
    const std::string text = document.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    if (ec) {
        error = "cannot create " + folder.string() + ": " + ec.message();
    } else if (!AtomicFile::Write(folder / VERSION_FILE, text, error)) {
        // error already says why
    }
    // The lists in memory are left alone as well, so they keep matching the file on disk and the
    // next run compares against the old state.
    if (!error.empty()) {
        Log::Error("Cannot write the local version file: " + error);
        Finish(false, "the local version file could not be written: " + error);
        return;
    }
    // Only a version file that was written moves the local version on.
    if (complete && document.is_object() && document.contains("version"))
        currentVersion = TokenText(document["version"]);
    // Memory follows the file just written, because EnsureStarted reads it only once and a later
    // run compares against this map. It has to happen before Finish, whose callback may begin that
    // run.
    jdLocalFile = document;
    LocalBundleVersion.clear();
    if (auto resource = document.find("resource"); resource != document.end() && resource->is_object())
        for (auto it = resource->begin(); it != resource->end(); ++it)
            LocalBundleVersion[it.key()] = TokenText(it.value());

    if (complete)
        Finish(true, currentVersion);
    else
        Finish(false, "resource files not updated: " + JoinNames(notUpdated_));
}

void SDKBundleUpdate::Finish(bool ok, const std::string& text) {
    // Cleared before the callback; otherwise startLoadBoundle called from inside it would merely
    // swap the callback instead of beginning a run.
    updating_ = false;
    NeedDownFiles.clear();
    if (finishAction) {
        FinishAction action = finishAction; // the callback may start the next update
        action(ok, text);
    }
}

void SDKBundleUpdate::Report(Progress::Kind kind, const std::string& fileName) {
    if (!progressAction) return;
    Progress p;
    p.kind = kind;
    p.fileName = fileName;
    // The index is the number of files dealt with so far, so the reports sent by CompareVersion
    // carry 0.
    p.index = handled_;
    p.total = totalUpdateFileCount;
    progressAction(p);
}

// ---------------------------------------------------------------------------
// Reading

std::string SDKBundleUpdate::LoadRes(const std::string& filePath) {
    // Works before EnsureStarted too: while LOCAL_RES_PATH is empty, the same folder is worked out
    // here.
    const fs::path root =
        LOCAL_RES_PATH.empty() ? platform::Paths::DataDir() / "res" : fs::path(LOCAL_RES_PATH);
    const std::string reason = RefusalReason(filePath, root, /*writing=*/false);
    if (!reason.empty()) {
        Log::Error("Refused resource name: " + Printable(filePath) + " (" + reason + ")");
        return {};
    }
    std::error_code ec;
    const fs::path local = root / filePath;
    // A local file that exists but cannot be read falls through to the packed resource. A name
    // found in neither place gives an empty text, the same as an empty file.
    if (fs::is_regular_file(local, ec))
        if (auto text = platform::ReadFile(local.string())) return *text;
    return platform::Resources::LoadText(filePath).value_or("");
}
