/*
 * Turns the text of an action script into a list of actions sorted by time, or into one error that
 * names the file and line. LoadScript reads the file and hands its text to ParseScript, which
 * takes each line through comment stripping, word splitting and the checks of its verb. Parsing
 * stops at the first bad line and drops the actions read so far, so a caller gets a complete
 * script or none.
 */
#include "platform/app/Script.h"

#include "platform/core/Resources.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace platform {
namespace {

std::string Trim(std::string_view s) {
    // Every character the word splitting below treats as a space.
    const auto b = s.find_first_not_of(" \t\r\v\f");
    // A blank string has no first character to keep, and the length computed below would be
    // meaningless.
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\v\f");
    return std::string(s.substr(b, e - b + 1));
}

// A # starts a comment only at the start of the line or after a space or tab, so "press
// Guns/Item#2" keeps its index suffix while "press Start # begin" becomes "press Start".
std::string StripComment(std::string_view line) {
    for (size_t i = 0; i < line.size(); ++i)
        if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
            return Trim(line.substr(0, i));
    return Trim(line);
}

std::vector<std::string> Words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

} // namespace

ParsedScript ParseScript(std::string_view text, const std::string& fileLabel) {
    ParsedScript result;
    // Editors on some systems start a UTF-8 file with a byte-order mark; it is not part of the first line.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    int lineNo = 0;
    size_t pos = 0;
    // The bound is inclusive so that a last line without a newline is still read; pos then becomes
    // size + 1, which ends the loop. Text ending in a newline gives one more, empty line, which is
    // skipped.
    while (pos <= text.size()) {
        const size_t nl = text.find('\n', pos);
        const std::string_view raw =
            text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        ++lineNo;
        const std::string line = StripComment(raw);
        if (line.empty()) continue;
        // Clearing the actions keeps a half-read script from being played. The lambda returns a
        // copy of result, ready to be returned by the caller.
        const auto fail = [&](const std::string& message) {
            result.actions.clear();
            result.error = fileLabel + ":" + std::to_string(lineNo) + ": " + message;
            return result;
        };
        const std::vector<std::string> w = Words(line);
        if (w.empty()) continue;
        const auto time = ParseDecimal(w[0]);
        if (!time || *time < 0.0)
            return fail("\"" + w[0] + "\" is not a time in seconds (a number, 0 or more)");
        if (w.size() < 2) return fail("an action is missing after the time");
        ScriptAction a;
        a.time = *time;
        a.line = lineNo;
        a.text = line;
        const std::string& verb = w[1];
        const size_t args = w.size() - 2;
        // Both helpers return a message on failure and nothing on success, hence the "if (auto e =
        // ...)" tests below.
        const auto wantArgs = [&](size_t n, const char* usage) -> std::optional<std::string> {
            if (args != n) return std::string(verb + " takes " + usage);
            return std::nullopt;
        };
        // Reads w[2] and w[3] unchecked, so wantArgs(2) must have passed first.
        const auto xy = [&]() -> std::optional<std::string> {
            const auto x = ParseDecimal(w[2]);
            const auto y = ParseDecimal(w[3]);
            if (!x || !y) return std::string(verb + ": \"" + w[2] + " " + w[3] + "\" are not two numbers");
            // Coordinates are floats: a finite double beyond their range would become an infinite position.
            a.xy = Vec2(static_cast<float>(*x), static_cast<float>(*y));
            if (!std::isfinite(a.xy.x) || !std::isfinite(a.xy.y))
                return std::string(verb + ": \"" + w[2] + " " + w[3] + "\" are out of range for coordinates");
            return std::nullopt;
        };
        if (verb == "press") {
            if (args == 0) return fail("press needs the name of a control");
            a.kind = ScriptAction::Kind::Press;
            // The name is the rest of the line, so names with spaces work.
            const size_t at = line.find("press") + 5;
            a.name = Trim(std::string_view(line).substr(at));
        } else if (verb == "pointer-down" || verb == "pointer-move" || verb == "joystick") {
            if (auto e = wantArgs(2, "two numbers: X Y")) return fail(*e);
            if (auto e = xy()) return fail(*e);
            a.kind = verb == "pointer-down"   ? ScriptAction::Kind::PointerDown
                     : verb == "pointer-move" ? ScriptAction::Kind::PointerMove
                                              : ScriptAction::Kind::Joystick;
        } else if (verb == "pointer-up" || verb == "quit") {
            if (auto e = wantArgs(0, "no arguments")) return fail(*e);
            a.kind = verb == "quit" ? ScriptAction::Kind::Quit : ScriptAction::Kind::PointerUp;
        } else if (verb == "key") {
            if (auto e = wantArgs(1, "one key name")) return fail(*e);
            const auto k = KeyFromName(w[2]);
            if (!k) return fail("key: unknown key \"" + w[2] + "\"");
            a.kind = ScriptAction::Kind::Key;
            a.key = *k;
        } else {
            return fail("unknown action \"" + verb +
                        "\" (press, pointer-down, pointer-move, pointer-up, joystick, key, quit)");
        }
        result.actions.push_back(std::move(a));
    }
    // Lines may stand in any order in the file. The sort must be stable so that actions with equal
    // times, such as a pointer-down and pointer-up both at 1.0, keep their file order.
    std::stable_sort(result.actions.begin(), result.actions.end(),
                     [](const ScriptAction& x, const ScriptAction& y) { return x.time < y.time; });
    return result;
}

// An unreadable file comes back as an error without a line number, in the same field as a parse
// error, so callers need just one check.
ParsedScript LoadScript(const std::string& path) {
    const auto text = ReadFile(path);
    if (!text) {
        ParsedScript r;
        r.error = path + ": cannot read the script file";
        return r;
    }
    return ParseScript(*text, path);
}

} // namespace platform
