/*
 * Turns each logged text into one line and hands it to the registered sinks in the order they were
 * added. The sink list is process-wide, and one mutex guards both changes to it and the delivery
 * of lines, so sinks see concurrent lines in the same order. The capture sink has a second mutex
 * of its own, because its readers do not go through the log.
 */
#include "platform/core/Log.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace platform {
namespace {

struct LogState {
    std::mutex mutex;
    std::vector<std::shared_ptr<LogSink>> sinks;
};

LogState& State() {
    static LogState* state = new LogState(); // never destroyed: threads may log during exit
    return *state;
}

} // namespace

void StderrSink::Write(const LogLine& line) {
    if (line.level == LogLevel::Error)
        std::fprintf(stderr, "error: %s\n", line.text.c_str());
    else
        std::fprintf(stderr, "%s\n", line.text.c_str());
}

FileSink::FileSink(const std::string& path) {
    std::error_code ec;
    // A failure here, such as the empty parent of a bare file name, is ignored: the fopen below
    // decides whether the sink is open.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    // Append mode keeps the lines of earlier runs.
    file_ = std::fopen(path.c_str(), "a");
}

FileSink::~FileSink() {
    if (file_) std::fclose(file_);
}

void FileSink::Write(const LogLine& line) {
    if (!file_) return;
    std::fprintf(file_, "%s%s\n", line.level == LogLevel::Error ? "error: " : "", line.text.c_str());
    std::fflush(file_);
}

void CaptureSink::Write(const LogLine& line) {
    // The log's lock covers only writers; this one keeps a reader on another thread from seeing
    // the vector while it grows.
    std::lock_guard lock(mutex_);
    lines_.push_back(line);
}

std::vector<LogLine> CaptureSink::Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

bool CaptureSink::Contains(std::string_view fragment, LogLevel level) const {
    std::lock_guard lock(mutex_);
    return std::any_of(lines_.begin(), lines_.end(), [&](const LogLine& l) {
        return l.level == level && l.text.find(fragment) != std::string::npos;
    });
}

bool CaptureSink::Contains(std::string_view fragment) const {
    std::lock_guard lock(mutex_);
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const LogLine& l) { return l.text.find(fragment) != std::string::npos; });
}

int CaptureSink::Count(std::string_view fragment) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&](const LogLine& l) {
        return l.text.find(fragment) != std::string::npos;
    }));
}

void CaptureSink::Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

void Log::Info(std::string_view text) {
    Write(LogLevel::Info, text);
}
void Log::Error(std::string_view text) {
    Write(LogLevel::Error, text);
}

void Log::Write(LogLevel level, std::string_view text) {
    LogLine line{level, std::string(text)};
    LogState& s = State();
    // Held until the last sink returns, so a slow sink delays every thread that logs, and a sink
    // that adds or removes sinks here would deadlock.
    std::lock_guard lock(s.mutex);
    for (auto& sink : s.sinks)
        sink->Write(line);
}

std::shared_ptr<LogSink> Log::AddSink(std::shared_ptr<LogSink> sink) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    // Duplicates are not filtered: a sink added twice gets each line twice.
    s.sinks.push_back(sink);
    return sink;
}

void Log::RemoveSink(const std::shared_ptr<LogSink>& sink) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    // Matches by pointer and drops every entry of that sink; an unknown one changes nothing.
    s.sinks.erase(std::remove(s.sinks.begin(), s.sinks.end(), sink), s.sinks.end());
}

void Log::ClearSinks() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.sinks.clear();
}

ScopedLogCapture::ScopedLogCapture() : sink_(std::make_shared<CaptureSink>()) {
    Log::AddSink(sink_);
}
ScopedLogCapture::~ScopedLogCapture() {
    Log::RemoveSink(sink_);
}

} // namespace platform
