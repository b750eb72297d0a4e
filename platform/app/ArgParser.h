#pragma once
// Command-line parsing shared by every executable.
//
// Options may stand before or after the subcommand and its arguments;
// "--name value" and "--name=value" both work; "--" ends the options. Every
// executable knows the global options --data-dir DIR, --assets DIR and
// --help; ApplyGlobals() puts the first two into effect.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class ArgParser {
public:
    ArgParser(std::string program, std::string usage);

    /// A switch without a value.
    void Flag(const std::string& name, const std::string& help);
    /// An option with a value.
    void Option(const std::string& name, const std::string& valueName, const std::string& help);
    /// Free text appended to --help (subcommands, examples).
    void Epilog(const std::string& text) { epilog_ = text; }

    /// False on an unknown option or a missing value; Error() says which.
    [[nodiscard]] bool Parse(int argc, const char* const* argv);
    [[nodiscard]] bool Parse(const std::vector<std::string>& args);
    const std::string& Error() const { return error_; }

    bool Has(const std::string& name) const;
    std::optional<std::string> Value(const std::string& name) const;
    std::string Get(const std::string& name, const std::string& fallback = {}) const;
    /// Everything that is not an option, in order (subcommand first).
    const std::vector<std::string>& Positional() const { return positional_; }

    /// The --help text.
    std::string Help() const;
    /// Applies --data-dir and --assets to Paths.
    void ApplyGlobals() const;

private:
    struct Spec {
        bool takesValue;
        std::string valueName;
        std::string help;
    };
    std::string program_, usage_, epilog_, error_;
    std::vector<std::pair<std::string, Spec>> specs_;
    std::map<std::string, std::string> values_;
    std::vector<std::string> positional_;
};

} // namespace platform
