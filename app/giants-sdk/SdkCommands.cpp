/*
 * Builds the table of terminal commands and turns each one into calls on the service layer.
 * FindSdkCommand matches the typed words against the table and passes back the rest as arguments;
 * the caller has to test their number and run `check` before `start`, because the start functions
 * index the required ones without testing again. An operation reports its end through a callback,
 * a watched log line or a per-frame step, while some commands have their answer before `start`
 * returns. Listings and resource text go to stdout ahead of the result line.
 */
#include "app/giants-sdk/SdkCommands.h"

#include "app/giants-sdk/SdkSession.h"
#include "platform/app/Decimal.h"
#include "platform/core/Log.h"
#include "platform/services/PhoneServices.h"
#include "sdk/binding/SDKBinding.h"
#include "sdk/config/SDKConfigReader.h"
#include "sdk/config/SDKData.h"
#include "sdk/core/UFThreadLoom.h"
#include "services/account/SDKService.h"
#include "services/bundles/SDKBundleUpdate.h"
#include "services/http/HttpUtils.h"
#include "services/params/KXParamManager.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <poll.h>
#include <unistd.h>

namespace {

using Args = std::vector<std::string>;

std::string Join(const std::vector<std::string>& words, const char* separator = " ") {
    std::string out;
    for (const std::string& w : words) {
        // The test is on the text so far, not on the position, so empty words at the front add no
        // separator: {"", "a"} gives "a".
        if (!out.empty()) out += separator;
        out += w;
    }
    return out;
}

bool ParseInt(const std::string& text, int& out) {
    const auto v = platform::ParseDecimal<int>(text);
    // `out` keeps its old value when the text is no number, which lets a caller preset a fallback.
    if (v) out = *v;
    return v.has_value();
}

bool ParseFloat(const std::string& text, float& out) {
    const auto v = platform::ParseDecimal<float>(text);
    if (v) out = *v;
    return v.has_value();
}

/// A result callback that ends the session with the operation's result.
ResultCallback Ends(SdkSession& session) {
    return [&session](bool ok, const std::string& text) { session.Finish(ok, text); };
}

/// Rank operations refuse before a login with this error line and never call back.
void FailOnRefusal(SdkSession& session) {
    // The start-up chain also counts as ended when it has failed, so a rank command can start
    // without an account. Without this watcher a refusal would leave the session running to its
    // time limit.
    session.WatchLog([&session](const platform::LogLine& line) {
        if (line.text == "登录不成功，account不存在") session.Finish(false, line.text);
    });
}

bool IsTerminal(FILE* stream) {
    return ::isatty(::fileno(stream)) == 1;
}

// --- Commands ---------------------------------------------------------------

void StartRegister(SdkSession& session, const Args&) {
    // The result text is the device id, a credential: it is not shown.
    SDKService::Instance()->startRegister(
        [&session](bool ok, const std::string& text) { session.Finish(ok, ok ? std::string("***") : text); });
}

void StartLogin(SdkSession& session, const Args&) {
    SDKService::Instance()->loginWithGuest(Ends(session));
}

void StartTime(SdkSession& session, const Args&) {
    SDKBinding::Instance()->GetServerTime(Ends(session));
}

void StartRankUpload(SdkSession& session, const Args& args) {
    int head = 0;
    float score = 0;
    // The return values are ignored because `check` has already refused a HEAD or SCORE that does
    // not parse.
    ParseInt(args[1], head);
    ParseFloat(args[2], score);
    // uploadScore is given no callback, so the outcome is read from the log: the label followed by
    // exactly "成功" is success, while the two failure forms are matched by their beginning so that
    // details may follow.
    session.WatchLog([&session](const platform::LogLine& line) {
        static const std::string kLabel = "Korvasdk:上传排行信息";
        if (line.text == kLabel + "成功")
            session.Finish(true, line.text);
        else if (line.text.starts_with(kLabel + "－ ") || line.text.starts_with(kLabel + "转换Json格式失败:"))
            session.Finish(false, line.text);
    });
    FailOnRefusal(session);
    SDKBinding::Instance()->uploadScore(args[0], head, score);
}

void StartRankToday(SdkSession& session, const Args&) {
    FailOnRefusal(session);
    SDKBinding::Instance()->todayRankInfo(Ends(session));
}

void StartRankTotal(SdkSession& session, const Args&) {
    FailOnRefusal(session);
    SDKBinding::Instance()->totalRankInfo(Ends(session));
}

void StartParamsGet(SdkSession& session, const Args& args) {
    // The wait for the parameter fetch is over when this runs, so the answer is read at once and
    // the session ends without another frame. An omitted DEFAULT counts as empty text.
    session.Finish(true,
                   KXParamManager::Instance()->GetParam(args[0], args.size() > 1 ? args[1] : std::string()));
}

void StartParamsInt(SdkSession& session, const Args& args) {
    int fallback = 0;
    ParseInt(args[1], fallback);
    session.Finish(true, std::to_string(KXParamManager::Instance()->GetParam_Int(args[0], fallback)));
}

void StartParamsList(SdkSession& session, const Args&) {
    KXParamManager* params = KXParamManager::Instance();
    if (!params->paramsData) {
        session.Finish(false, "no parameters: no readable reply and no stored copy");
        return;
    }
    for (const KXParamUnit& unit : params->paramsData->dataList)
        std::printf("%s = %s\n", unit.name.c_str(), unit.value.c_str());
    session.Finish(true, std::to_string(params->paramsData->dataList.size()) + " parameters");
}

void StartBundlesUpdate(SdkSession& session, const Args&) {
    platform::World& world = session.GetWorld();
    auto& updater = world.CreateObject("SDKBundleUpdate").AddComponent<SDKBundleUpdate>();
    // Progress is for a person watching: with stderr redirected, the action below prints nothing.
    const bool terminal = IsTerminal(stderr);
    updater.progressAction = [&session, terminal](const SDKBundleUpdate::Progress& p) {
        using Kind = SDKBundleUpdate::Progress::Kind;
        if (p.kind == Kind::Compared) {
            if (terminal) std::fprintf(stderr, "%d file(s) to update\n", p.total);
            return;
        }
        if (!terminal) return;
        const char* what = p.kind == Kind::FileWritten  ? "ok"
                           : p.kind == Kind::FileFailed ? "NOT WRITTEN"
                                                        : "REFUSED";
        // A refused file is shown with "-" in place of an index, such as [-/12], and the other two
        // kinds as [3/12].
        if (p.kind == Kind::FileRefused)
            std::fprintf(stderr, "[-/%d] %s  %s\n", p.total, p.fileName.c_str(), what);
        else
            std::fprintf(stderr, "[%d/%d] %s  %s\n", p.index, p.total, p.fileName.c_str(), what);
        std::fflush(stderr);
    };
    const std::string local = updater.startLoadBoundle(Ends(session));
    platform::Ref<SDKBundleUpdate> ref(updater);
    // When nothing needs updating the updater calls nobody: end here then. A
    // server list that could not be read lists nothing either, but that is a
    // failure, not an up-to-date set.
    session.EveryFrame([&session, ref, local] {
        // The world has run a frame between the start and the first of these tests. Past this line
        // the updater is idle and no result has been reported, so only the server list is left to
        // tell failure from nothing to do.
        if (!ref || ref->IsUpdating() || session.Finished()) return;
        if (!ref->jdServerFile || !ref->jdServerFile->is_object()) {
            session.Finish(false, "the server's version file \"" + ref->SERVER_RES_URL +
                                      SDKBundleUpdate::VERSION_FILE + ".json\" is not a readable list");
            return;
        }
        session.Finish(true, "nothing to update, version \"" + ref->currentVersion + "\"");
    });
}

void StartBundlesLoad(SdkSession& session, const Args& args) {
    platform::World& world = session.GetWorld();
    auto& updater = world.CreateObject("SDKBundleUpdate").AddComponent<SDKBundleUpdate>();
    // The session ends in this frame, before the updater's first frame would start an update.
    const std::string text = updater.LoadRes(args[0]);
    // Empty text stands for both a missing and an empty resource. The return also keeps
    // text.back() below from being called on an empty string, where it is undefined.
    if (text.empty()) {
        session.Finish(false, "no resource \"" + args[0] + "\" (or it is empty)");
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    // The result line has to begin on a line of its own. The added newline is not counted: "abc"
    // prints as one line, followed by "true 3 bytes".
    if (text.back() != '\n') std::fputc('\n', stdout);
    session.Finish(true, std::to_string(text.size()) + " bytes");
}

void StartUpload(SdkSession& session, const Args& args) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(args[0], ec)) {
        session.Finish(false, "cannot read \"" + args[0] + "\"");
        return;
    }
    std::string host = SDKData::Get().UPLOAD_HOST;
    // The fallback is set before the port test, so it gets the port as well.
    if (host.empty()) host = "127.0.0.1";
    // A host without a port gets the endpoint's port 8080.
    if (host.find(':') == std::string::npos) host += ":8080";
    const std::string url = "http://" + host + "/app/v1/upload/image";
    // Empty text is taken as a failed upload and becomes a false result. The queued function holds
    // its own copy of the text because this callback may have returned by the time it runs.
    HttpUtils::AsyncUploadFile(url, args[0], "aaaa.jpg", [&session](const std::string& text) {
        // The upload thread only queues; the result is handled on the main thread.
        UFThreadLoom::QueueOnMainThread([&session, text] {
            platform::Log::Info("result:" + text);
            session.Finish(!text.empty(), text.empty() ? std::string("the upload failed") : text);
        });
    });
}

void StartConfig(SdkSession& session, const Args&) {
    const SDKConfigReader::Reading reading = SDKConfigReader::Read();
    // A refused file leaves every service unselected: that is no configuration to show as one.
    if (!reading.problem.empty()) {
        session.Finish(false, reading.problem);
        return;
    }
    const SDKConfigData& config = reading.data;
    int selected = 0;
    for (const SDKUnitState& s : config.allState) {
        if (s.selected()) ++selected;
        std::printf("%-28s %s banner=%d inter=%d video=%d\n", s.sdkType.c_str(),
                    s.selected() ? "selected  " : "unselected", s.bannerSelected(), s.interSelected(),
                    s.videoSelected());
    }
    for (const auto& [name, value] : SDKData::Get().Entries(true))
        if (!value.empty()) std::printf("%s = %s\n", name.c_str(), value.c_str());
    session.Finish(true, std::to_string(selected) + " of " + std::to_string(config.allState.size()) +
                             " services selected");
}

void StartNewUser(SdkSession& session, const Args&) {
    // Both answers are true results: "true not a new user" still gives exit code 0.
    const bool fresh = SDKBinding::Instance()->checkNewUser();
    session.Finish(true, fresh ? "new user today" : "not a new user");
}

void StartReview(SdkSession& session, const Args&) {
    SDKBinding::Instance()->Review(
        [&session](bool rated) { session.Finish(rated, rated ? "评论成功" : "评论失败"); });
    // On the desktop the store page opens beside the terminal; the application
    // counts as in the background until the tester comes back with Enter.
    platform::PhoneServices::Lifecycle().NotifyPause(true);
    std::fprintf(stderr, "Rate the application in the store, then press Enter here.\n");
    auto back = std::make_shared<bool>(false);
    // The flag lets the step remember from frame to frame that the return was already reported;
    // otherwise further input would send NotifyPause(false) again.
    session.EveryFrame([back] {
        if (*back) return;
        pollfd in{0, POLLIN, 0};
        // A timeout of 0 makes this a glance at stdin, so the frame loop keeps running while the
        // tester is in the store. The end of the input counts as readable too and ends the pause
        // like Enter.
        if (::poll(&in, 1, 0) <= 0) return;
        char buffer[256];
        (void)!::read(0, buffer, sizeof buffer); // a line or the end of the input
        *back = true;
        platform::PhoneServices::Lifecycle().NotifyPause(false);
    });
}

// An absent argument passes, since the count is tested elsewhere; empty text means no error.
std::string NeedsInt(const Args& args, size_t index, const char* what) {
    int v = 0;
    if (index < args.size() && !ParseInt(args[index], v))
        return std::string(what) + " must be a whole number";
    return {};
}

std::vector<SdkCommand> BuildCommands() {
    using W = SdkCommand::Wait;
    std::vector<SdkCommand> c;
    auto add = [&](std::vector<std::string> words, std::vector<std::string> args, std::string help, W wait,
                   auto start) {
        SdkCommand command;
        command.words = std::move(words);
        command.args = std::move(args);
        command.help = std::move(help);
        command.wait = wait;
        command.start = start;
        c.push_back(std::move(command));
        // The pointer is good only until the next add, which may move the vector's elements, so
        // `check` or `needs` has to be set through it at once.
        return &c.back();
    };
    add({"register"}, {}, "register the device (reports a stored id at once)", W::StartUpChain,
        &StartRegister);
    add({"login"}, {}, "log in as a guest", W::StartUpChain, &StartLogin);
    add({"time"}, {}, "the server's time", W::Nothing, &StartTime);
    add({"rank", "upload"}, {"NAME", "HEAD", "SCORE"}, "upload a score to the rank \"normal\"",
        W::StartUpChain, &StartRankUpload)
        ->check = [](const Args& a) {
        std::string e = NeedsInt(a, 1, "HEAD");
        float f = 0;
        // SCORE is parsed only once HEAD has passed, so one error is reported at a time. a[2]
        // exists because the caller tests the argument count before `check`.
        if (e.empty() && !ParseFloat(a[2], f)) e = "SCORE must be a number";
        return e;
    };
    add({"rank", "today"}, {}, "the day's ranking", W::StartUpChain, &StartRankToday);
    add({"rank", "total"}, {}, "the all-time ranking", W::StartUpChain, &StartRankTotal);
    add({"params", "get"}, {"NAME", "[DEFAULT]"}, "a remote parameter as text", W::ParamsFetch,
        &StartParamsGet);
    add({"params", "int"}, {"NAME", "DEFAULT"}, "a remote parameter as a whole number", W::ParamsFetch,
        &StartParamsInt)
        ->check = [](const Args& a) { return NeedsInt(a, 1, "DEFAULT"); };
    add({"params", "list"}, {}, "every remote parameter", W::ParamsFetch, &StartParamsList);
    add({"bundles", "update"}, {}, "bring the downloaded resource files up to date", W::Nothing,
        &StartBundlesUpdate);
    add({"bundles", "load"}, {"NAME"}, "a resource's text, the downloaded copy first", W::Nothing,
        &StartBundlesLoad);
    add({"upload"}, {"FILE"}, "upload FILE to the test upload endpoint as \"aaaa.jpg\"", W::Nothing,
        &StartUpload);
    add({"config"}, {}, "the merged service configuration and the settings (secrets masked)", W::Nothing,
        &StartConfig);
    add({"new-user"}, {}, "whether this is a new user today", W::Nothing, &StartNewUser);
    add({"review"}, {}, "open the store page and count the review on return", W::Nothing, &StartReview)
        ->needs = {"xdg-open",
                   "the store page opens in the browser through it; install the xdg-utils package"};
    return c;
}

} // namespace

std::string SdkCommand::Usage() const {
    std::string out = Join(words);
    if (!args.empty()) {
        out += ' ';
        out += Join(args);
    }
    return out;
}

int SdkCommand::MinArgs() const {
    int n = 0;
    // Names in brackets are optional: "params get" has NAME and [DEFAULT], so it takes at least 1
    // and at most 2 arguments.
    for (const std::string& a : args)
        if (!a.starts_with("[")) ++n;
    return n;
}

int SdkCommand::MaxArgs() const {
    return static_cast<int>(args.size());
}

const std::vector<SdkCommand>& SdkCommands() {
    // Built once and constant from then on, so the pointers that FindSdkCommand hands out stay
    // valid.
    static const std::vector<SdkCommand> commands = BuildCommands();
    return commands;
}

const SdkCommand* FindSdkCommand(const std::vector<std::string>& positional,
                                 std::vector<std::string>& argsOut) {
    for (const SdkCommand& c : SdkCommands()) {
        // The size is tested first because std::equal would read past the end of a shorter input;
        // "rank" alone matches nothing.
        if (positional.size() < c.words.size()) continue;
        if (!std::equal(c.words.begin(), c.words.end(), positional.begin())) continue;
        // "rank upload Bob 3 9.5" has two command words, which leaves Bob, 3 and 9.5 as the
        // arguments. Without a match `argsOut` is left as it was.
        argsOut.assign(positional.begin() + static_cast<long>(c.words.size()), positional.end());
        return &c;
    }
    return nullptr;
}

std::string SdkCommandsHelp() {
    std::string out = "Commands:\n";
    for (const SdkCommand& c : SdkCommands()) {
        std::string usage = c.Usage();
        // Shorter usages are padded to 30 characters so that the help texts line up: "rank upload
        // NAME HEAD SCORE" has 27 and gets 3 spaces. A longer one is kept whole and pushes its
        // help text to the right.
        if (usage.size() < 30) usage.resize(30, ' ');
        out += "  " + usage + " " + c.help + "\n";
    }
    return out;
}
