#pragma once
// The engine log: two levels, plain text lines, any number of sinks.
//
// Lines carry no timestamp or tag of their own; what a line says is exactly
// the text handed in. Every sink sees every line in the order they were
// written. Safe to call from any thread: worker threads (HTTP exchanges) log
// too, so sinks are called under one lock.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class LogLevel { Info, Error };

/// One line as a sink receives it.
struct LogLine {
    LogLevel level = LogLevel::Info;
    std::string text;
};

/// Receives log lines. Called under the log's lock: a sink must not log.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void Write(const LogLine& line) = 0;
};

/// Writes each line to stderr (errors prefixed "error: " for a reader at a terminal).
class StderrSink final : public LogSink {
public:
    void Write(const LogLine& line) override;
};

/// Appends each line to a file, flushed per line so a crash loses nothing.
class FileSink final : public LogSink {
public:
    /// Opens (creating the folder if needed) or fails quietly: IsOpen() tells.
    explicit FileSink(const std::string& path);
    ~FileSink() override;
    bool IsOpen() const { return file_ != nullptr; }
    void Write(const LogLine& line) override;

private:
    std::FILE* file_ = nullptr;
};

/// Keeps every line in memory so tests (and the scripted-run report) can read them.
class CaptureSink final : public LogSink {
public:
    void Write(const LogLine& line) override;
    /// A copy of the lines so far.
    std::vector<LogLine> Lines() const;
    /// True when some line of that level contains `fragment`.
    bool Contains(std::string_view fragment, LogLevel level) const;
    bool Contains(std::string_view fragment) const;
    /// Number of lines that contain `fragment`, of any level.
    int Count(std::string_view fragment) const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::vector<LogLine> lines_;
};

/// The process-wide log.
class Log {
public:
    /// The ordinary log.
    static void Info(std::string_view text);
    /// The error log.
    static void Error(std::string_view text);
    static void Write(LogLevel level, std::string_view text);

    /// Adds a sink; it receives every later line. Returns it for convenience.
    static std::shared_ptr<LogSink> AddSink(std::shared_ptr<LogSink> sink);
    static void RemoveSink(const std::shared_ptr<LogSink>& sink);
    /// Drops every sink (tests start from a clean log).
    static void ClearSinks();
};

/// Adds a capture sink for the lifetime of this object (tests).
class ScopedLogCapture {
public:
    ScopedLogCapture();
    ~ScopedLogCapture();
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;
    CaptureSink& operator*() const { return *sink_; }
    CaptureSink* operator->() const { return sink_.get(); }

private:
    std::shared_ptr<CaptureSink> sink_;
};

} // namespace platform
