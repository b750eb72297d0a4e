/*
 * Turns command-line words into checked option values, positional words or one error text, and
 * prints help from the same declarations. Options and commands are declared first; a command is
 * itself an ArgParser with its own options. Parsing takes two passes: the first finds the command
 * word, since that decides which declarations apply, and the second checks and stores each word.
 * The results land in the parser on which Parse was called, even when the command declared the
 * option. Each Parse clears the earlier results.
 */
#include "platform/app/ArgParser.h"

#include "platform/app/Decimal.h"
#include "platform/core/Paths.h"

#include <cassert>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <system_error>

namespace platform {

struct ArgParser::Spec {
    enum class Kind { Flag, Text, Int, Decimal, Size };
    Kind kind = Kind::Flag;
    std::string valueName;
    std::string help;
    long long intMin = 0, intMax = 0; // Int, Size
    DecimalRange range;               // Decimal
};

namespace {

// "%g" keeps six significant digits and drops trailing zeros, so 10.0 reads "10" and 0.5 reads
// "0.5". Used for the bounds in messages, not for stored values.
std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// At least one character must follow the dashes. A lone "--" is thus no option, and neither are
// "-h" or "-5", which count as plain words.
bool IsOptionWord(const std::string& a) {
    return a.size() >= 3 && a.rfind("--", 0) == 0;
}

} // namespace

// Command builds its parsers through this constructor too, so these three options are known after
// every command without being declared again.
ArgParser::ArgParser(std::string program, std::string usage)
    : program_(std::move(program)), usage_(std::move(usage)) {
    Option("data-dir", "DIR", "keep the settings store, logs and downloads in DIR");
    Option("assets", "DIR", "read shipped content from DIR instead of the built-in assets folder");
    Flag("help", "show this help and exit");
}

ArgParser::~ArgParser() = default;

// A replacement keeps its old slot, so the help lists options in the order their names were first
// declared.
void ArgParser::Declare(const std::string& name, Spec spec) {
    for (auto& [n, s] : specs_)
        if (n == name) {
            *s = std::move(spec); // a later declaration replaces an earlier one
            return;
        }
    specs_.emplace_back(name, std::make_unique<Spec>(std::move(spec)));
}

void ArgParser::Flag(const std::string& name, const std::string& help) {
    Spec s;
    s.help = help;
    Declare(name, std::move(s));
}

void ArgParser::Option(const std::string& name, const std::string& valueName, const std::string& help) {
    Spec s;
    s.kind = Spec::Kind::Text;
    s.valueName = valueName;
    s.help = help;
    Declare(name, std::move(s));
}

void ArgParser::IntOption(const std::string& name, const std::string& valueName, const std::string& help,
                          long long min, long long max) {
    // The assert is gone in builds with NDEBUG; a reversed range would then refuse every number.
    assert(min <= max);
    Spec s;
    s.kind = Spec::Kind::Int;
    s.valueName = valueName;
    s.help = help;
    s.intMin = min;
    s.intMax = max;
    Declare(name, std::move(s));
}

void ArgParser::DecimalOption(const std::string& name, const std::string& valueName, const std::string& help,
                              DecimalRange range) {
    Spec s;
    s.kind = Spec::Kind::Decimal;
    s.valueName = valueName;
    s.help = help;
    s.range = range;
    Declare(name, std::move(s));
}

void ArgParser::SizeOption(const std::string& name, const std::string& valueName, const std::string& help,
                           int min, int max) {
    assert(min <= max);
    Spec s;
    s.kind = Spec::Kind::Size;
    s.valueName = valueName;
    s.help = help;
    s.intMin = min;
    s.intMax = max;
    Declare(name, std::move(s));
}

// Asking again for a known command returns the existing parser and ignores the new usage and
// summary. The reference stays valid as more commands are added, because the vector holds
// pointers. The new parser's program name includes the word, so its help shows the full call.
ArgParser& ArgParser::Command(const std::string& name, const std::string& usage, const std::string& summary) {
    for (auto& c : commands_)
        if (c->word_ == name) return *c;
    commands_.push_back(std::make_unique<ArgParser>(program_ + " " + name, usage));
    commands_.back()->word_ = name;
    commands_.back()->summary_ = summary;
    return *commands_.back();
}

const ArgParser::Spec* ArgParser::Find(const std::string& name) const {
    for (const auto& [n, s] : specs_)
        if (n == name) return s.get();
    return nullptr;
}

bool ArgParser::Parse(int argc, const char* const* argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    return Parse(args);
}

// First pass: the first word that is neither an option nor an option's value is looked up as the
// command. With "--out file run", where --out takes a value, "file" is stepped over and "run" is
// looked up. An unknown word gives null, and so does a parser without commands.
const ArgParser* ArgParser::CommandIn(const std::vector<std::string>& args) const {
    if (commands_.empty()) return nullptr;
    // Whether an option takes a value, by any declaration: enough to step over
    // the options before the command word (the second pass judges them).
    const auto takesValue = [this](const std::string& name) {
        const Spec* own = Find(name);
        if (own && own->kind != Spec::Kind::Flag) return true;
        for (const auto& c : commands_)
            if (const Spec* s = c->Find(name); s && s->kind != Spec::Kind::Flag) return true;
        return false;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // The word right after "--" is looked up even if it starts with dashes itself.
        if (a == "--") return i + 1 < args.size() ? CommandNamed(args[i + 1]) : nullptr;
        if (!IsOptionWord(a)) return CommandNamed(a);
        // "--size=3x4" carries its value, so only the form without '=' skips the next word.
        if (a.find('=') == std::string::npos && takesValue(a.substr(2))) ++i;
    }
    return nullptr;
}

const ArgParser* ArgParser::CommandNamed(const std::string& word) const {
    for (const auto& c : commands_)
        if (c->word_ == word) return c.get();
    return nullptr;
}

// The hint is added here once, so the messages set in ParseOptions and Store leave it out.
bool ArgParser::Parse(const std::vector<std::string>& args) {
    if (ParseOptions(args)) return true;
    error_ += " (see " + Name() + " --help)";
    return false;
}

// Stops at the first error. Options read before it stay in the maps, so the result has to be
// checked before any value is used.
bool ArgParser::ParseOptions(const std::vector<std::string>& args) {
    values_.clear();
    ints_.clear();
    decimals_.clear();
    sizes_.clear();
    positional_.clear();
    error_.clear();
    // Must come before the loop: an option written ahead of the command word may be declared by
    // that command alone.
    active_ = CommandIn(args);
    command_ = active_ ? active_->word_ : std::string();
    const ArgParser& set = Active();
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // The command word is an ordinary word here, so it lands in positional_ too: "run a" gives
        // "run" and "a".
        if (optionsEnded || !IsOptionWord(a)) {
            // Only the first "--" is dropped. In "a -- --b -- c" the positional words are "a",
            // "--b", "--" and "c".
            if (a == "--" && !optionsEnded) {
                optionsEnded = true;
                continue;
            }
            positional_.push_back(a);
            continue;
        }
        std::string name = a.substr(2);
        std::optional<std::string> inlineValue;
        // Splits at the first '=', so "--title=a=b" gives the name "title" and the value "a=b".
        // "--title=" is a given but empty value, not a missing one.
        if (const size_t eq = name.find('='); eq != std::string::npos) {
            inlineValue = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        const Spec* spec = set.Find(name);
        if (!spec) {
            error_ = "unknown option --" + name;
            return false;
        }
        if (spec->kind == Spec::Kind::Flag) {
            if (inlineValue) {
                error_ = "option --" + name + " takes no value";
                return false;
            }
            // The empty text marks the flag as present, which is all Has looks for.
            values_[name] = "";
            continue;
        }
        std::string value;
        if (inlineValue) {
            value = *inlineValue;
        } else if (i + 1 < args.size()) {
            // The next word is taken whatever it looks like, so "--offset -5" reads -5 as the
            // value. The increment keeps the loop from reading it again.
            value = args[++i];
        } else {
            error_ = "option --" + name + " needs a value (" + spec->valueName + ")";
            return false;
        }
        // The raw text is kept only after the check passes. When an option is repeated, the last
        // value wins.
        if (!Store(name, *spec, value)) return false;
        values_[name] = value;
    }
    return true;
}

// Checks one value against its declaration and files the number in the map for its kind; on
// failure it sets error_ and stores nothing. Flags and texts have nothing to check.
bool ArgParser::Store(const std::string& name, const Spec& spec, const std::string& text) {
    const std::string option = "--" + name;
    switch (spec.kind) {
    case Spec::Kind::Flag:
    case Spec::Kind::Text:
        return true;
    case Spec::Kind::Int: {
        const auto v = ParseDecimal<long long>(text);
        // Both ends are allowed: with 1 to 8, "8" passes and "9" fails. The empty result is tested
        // first, so it is never dereferenced.
        if (!v || *v < spec.intMin || *v > spec.intMax) {
            error_ =
                option + " needs a whole number from " + std::to_string(spec.intMin) +
                (spec.intMax < std::numeric_limits<long long>::max() ? " to " + std::to_string(spec.intMax)
                                                                     : "") +
                ", not \"" + text + "\"";
            return false;
        }
        ints_[name] = *v;
        return true;
    }
    case Spec::Kind::Decimal: {
        const DecimalRange& r = spec.range;
        const auto v = ParseDecimal<double>(text);
        // aboveMin shuts out the minimum itself: with a minimum of 0, "0" fails and "0.1" passes.
        // Without it "0" passes too.
        if (!v || (r.aboveMin ? *v <= r.min : *v < r.min) || *v > r.max) {
            // "SECONDS" reads as "a number of seconds".
            std::string unit;
            for (char c : spec.valueName)
                unit += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            std::string bounds = (r.aboveMin ? " above " : " from ") + Number(r.min);
            if (r.max < std::numeric_limits<double>::max()) bounds += " to " + Number(r.max);
            error_ = option + " needs a number of " + unit + bounds + ", not \"" + text + "\"";
            return false;
        }
        decimals_[name] = *v;
        return true;
    }
    case Spec::Kind::Size: {
        // Splits at the first small 'x': "640x480" gives 640 and 480. Without one, both halves
        // stay empty and the check below fails.
        const size_t x = text.find('x');
        const auto w = x == std::string::npos ? std::nullopt : ParseDecimal<int>(text.substr(0, x));
        const auto h = x == std::string::npos ? std::nullopt : ParseDecimal<int>(text.substr(x + 1));
        if (!w || !h || *w < spec.intMin || *w > spec.intMax || *h < spec.intMin || *h > spec.intMax) {
            error_ = option + " needs WIDTHxHEIGHT, each a whole number from " + std::to_string(spec.intMin) +
                     " to " + std::to_string(spec.intMax) + ", not \"" + text + "\"";
            return false;
        }
        sizes_[name] = {*w, *h};
        return true;
    }
    }
    return true;
}

// Prints the message and returns 2, the customary exit status for wrong usage; ending the program
// is left to the caller.
int ArgParser::UsageError(const std::string& message) const {
    std::fprintf(stderr, "%s: %s\n", Name().c_str(), message.c_str());
    return 2;
}

bool ArgParser::Has(const std::string& name) const {
    return values_.count(name) != 0;
}

std::optional<std::string> ArgParser::Value(const std::string& name) const {
    auto it = values_.find(name);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

// The fallback stands in only for an option that was not given; "--name=" yields the empty text.
std::string ArgParser::Get(const std::string& name, const std::string& fallback) const {
    return Value(name).value_or(fallback);
}

// Empty also when the option was declared as another kind: a text option given "5" is found by
// Value, not here. Decimal and SizeOf work the same way.
std::optional<long long> ArgParser::Int(const std::string& name) const {
    auto it = ints_.find(name);
    return it == ints_.end() ? std::nullopt : std::optional<long long>(it->second);
}

std::optional<double> ArgParser::Decimal(const std::string& name) const {
    auto it = decimals_.find(name);
    return it == decimals_.end() ? std::nullopt : std::optional<double>(it->second);
}

std::optional<ArgParser::Size> ArgParser::SizeOf(const std::string& name) const {
    auto it = sizes_.find(name);
    return it == sizes_.end() ? std::nullopt : std::optional<Size>(it->second);
}

// Follows the last Parse, so after "run --help" the text is that of the command "run". Parse
// itself only records the flag; printing is up to the caller.
std::string ArgParser::Help() const {
    return Active().OwnHelp();
}

std::string ArgParser::OwnHelp() const {
    std::ostringstream out;
    const auto column = [&](std::string left, const std::string& text) {
        // Pads the left part to 26 characters so the descriptions line up: "  --data-dir DIR" has
        // 16 and gets 10 spaces. A longer one gets two spaces and pushes its text to the right.
        if (left.size() < 26)
            left.resize(26, ' ');
        else
            left += "  ";
        out << left << text << "\n";
    };
    out << "usage: " << program_ << " " << usage_ << "\n\noptions (before or after the command):\n";
    for (const auto& [name, spec] : specs_)
        column("  --" + name + (spec->kind != Spec::Kind::Flag ? " " + spec->valueName : ""), spec->help);
    if (!commands_.empty()) {
        out << "\ncommands (" << program_ << " COMMAND --help tells more):\n";
        for (const auto& c : commands_)
            column("  " + c->word_, c->summary_);
    }
    if (!epilog_.empty()) out << "\n" << epilog_;
    if (!epilog_.empty() && epilog_.back() != '\n') out << "\n";
    return out.str();
}

// Works on the values of the last Parse, so it must follow it. The data folder is set before the
// assets folder is checked, and stays set when that check fails.
bool ArgParser::ApplyGlobals() {
    if (auto d = Value("data-dir")) Paths::SetDataDir(*d);
    if (auto a = Value("assets")) {
        std::error_code ec;
        // The overload with an error code returns false instead of throwing when the path cannot
        // be examined, so both cases end in the same message.
        if (!std::filesystem::is_directory(*a, ec)) {
            error_ = "--assets " + *a + ": no such folder";
            return false;
        }
        Paths::SetAssetsDir(*a);
    }
    return true;
}

} // namespace platform
