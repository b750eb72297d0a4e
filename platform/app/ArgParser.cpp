/*
 * Turns an argument list into named values and positional words, checked against the options
 * declared beforehand. Flag and Option fill specs_, which Parse uses for lookup and Help prints in
 * order of declaration. Parse must therefore come after the declarations, and Has, Value, Get and
 * ApplyGlobals read what it left in values_. A failed Parse stops at the first bad argument and
 * keeps what it stored until then.
 */
#include "platform/app/ArgParser.h"

#include "platform/core/Paths.h"

#include <sstream>

namespace platform {

ArgParser::ArgParser(std::string program, std::string usage)
    : program_(std::move(program)), usage_(std::move(usage)) {
    Option("data-dir", "DIR", "keep the settings store, logs and downloads in DIR");
    Option("assets", "DIR", "read shipped content from DIR instead of the built-in assets folder");
    Flag("help", "show this help and exit");
}

void ArgParser::Flag(const std::string& name, const std::string& help) {
    specs_.push_back({name, {false, "", help}});
}

void ArgParser::Option(const std::string& name, const std::string& valueName, const std::string& help) {
    specs_.push_back({name, {true, valueName, help}});
}

bool ArgParser::Parse(int argc, const char* const* argv) {
    std::vector<std::string> args;
    // Starts at 1 because argv[0] is the program's own name.
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    return Parse(args);
}

bool ArgParser::Parse(const std::vector<std::string>& args) {
    values_.clear();
    positional_.clear();
    error_.clear();
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // The size test leaves "-" and "--" out of the options, and the prefix test does so for
        // "-x". Of these, the first "--" is swallowed as the end mark; the others become
        // positional.
        if (optionsEnded || a.size() < 3 || a.rfind("--", 0) != 0) {
            if (a == "--" && !optionsEnded) {
                optionsEnded = true;
                continue;
            }
            positional_.push_back(a);
            continue;
        }
        std::string name = a.substr(2);
        std::optional<std::string> inlineValue;
        // Splits at the first '=', so "--assets=a=b" gives the name "assets" and the value "a=b".
        // "--assets=" counts as an empty value and does not take the next argument.
        if (const size_t eq = name.find('='); eq != std::string::npos) {
            inlineValue = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        const Spec* spec = nullptr;
        // There is no break, so when a name was declared twice the later declaration decides
        // whether it takes a value.
        for (const auto& s : specs_)
            if (s.first == name) spec = &s.second;
        if (!spec) {
            error_ = "unknown option --" + name;
            return false;
        }
        if (!spec->takesValue) {
            if (inlineValue) {
                error_ = "option --" + name + " takes no value";
                return false;
            }
            values_[name] = "";
            continue;
        }
        if (inlineValue) {
            values_[name] = *inlineValue;
        } else if (i + 1 < args.size()) {
            // Takes the next argument whatever it looks like, even one starting with "--", and ++i
            // keeps the loop from reading it again. A repeated option keeps its last value.
            values_[name] = args[++i];
        } else {
            error_ = "option --" + name + " needs a value (" + spec->valueName + ")";
            return false;
        }
    }
    return true;
}

bool ArgParser::Has(const std::string& name) const {
    return values_.count(name) != 0;
}

std::optional<std::string> ArgParser::Value(const std::string& name) const {
    auto it = values_.find(name);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

std::string ArgParser::Get(const std::string& name, const std::string& fallback) const {
    return Value(name).value_or(fallback);
}

std::string ArgParser::Help() const {
    std::ostringstream out;
    out << "usage: " << program_ << " " << usage_ << "\n\noptions (before or after the command):\n";
    for (const auto& [name, spec] : specs_) {
        std::string left = "  --" + name + (spec.takesValue ? " " + spec.valueName : "");
        // Help texts start at column 26: "  --data-dir DIR" has 16 characters and gets 10 spaces.
        // A left part of 26 or more gets two spaces instead, so it never runs into its help.
        if (left.size() < 26)
            left.resize(26, ' ');
        else
            left += "  ";
        out << left << spec.help << "\n";
    }
    if (!epilog_.empty()) out << "\n" << epilog_;
    if (!epilog_.empty() && epilog_.back() != '\n') out << "\n";
    return out.str();
}

void ArgParser::ApplyGlobals() const {
    if (auto d = Value("data-dir")) Paths::SetDataDir(*d);
    if (auto a = Value("assets")) Paths::SetAssetsDir(*a);
}

} // namespace platform
