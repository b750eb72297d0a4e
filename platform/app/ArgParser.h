#pragma once
// Command-line parsing shared by every executable.
//
// Options may stand before or after the command and its arguments;
// "--name value" and "--name=value" both work; "--" ends the options. Every
// executable knows the global options --data-dir DIR, --assets DIR and
// --help; ApplyGlobals() puts the first two into effect.
//
// Each option's value is read once, by Parse, as its declaration says: text,
// a whole number or a decimal number within bounds (written as ParseDecimal
// reads it, Decimal.h), or a size WIDTHxHEIGHT. A value of the wrong form
// fails the parse with one line naming the option and what it takes; the
// typed getters (Int, Decimal, SizeOf) return what was read.
//
// A program with command words (`giants sim`, `giants settings`) declares each
// with Command(): a command has options and a --help of its own, and the
// options declared on the program itself hold only when no command is given.
// The command is the first argument that is neither an option nor an option's
// value; Positional() still starts with it.
//
// Every error is one line: Error() says what was wrong, UsageError() prints
// it after the program's name ("giants sim: unknown option --x (see giants
// sim --help)") and gives the exit status 2.

#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class ArgParser {
public:
    /// The numbers a decimal option takes: from `min` (or only above it) up to `max`.
    struct DecimalRange {
        double min = -std::numeric_limits<double>::max();
        bool aboveMin = false; ///< `min` itself is refused
        double max = std::numeric_limits<double>::max();
        static DecimalRange AtLeast(double min) { return {min, false, std::numeric_limits<double>::max()}; }
        static DecimalRange Above(double min) { return {min, true, std::numeric_limits<double>::max()}; }
    };
    /// A size option's value.
    struct Size {
        int width = 0, height = 0;
    };

    ArgParser(std::string program, std::string usage);
    ~ArgParser();
    ArgParser(const ArgParser&) = delete;
    ArgParser& operator=(const ArgParser&) = delete;

    /// A switch without a value.
    void Flag(const std::string& name, const std::string& help);
    /// An option with a text value.
    void Option(const std::string& name, const std::string& valueName, const std::string& help);
    /// An option whose value is a whole number from `min` to `max`.
    void IntOption(const std::string& name, const std::string& valueName, const std::string& help,
                   long long min, long long max);
    /// An option whose value is a decimal number within `range`; `valueName` names its unit
    /// ("SECONDS": a refused value "needs a number of seconds from 0").
    void DecimalOption(const std::string& name, const std::string& valueName, const std::string& help,
                       DecimalRange range);
    /// An option whose value is WIDTHxHEIGHT, each a whole number from `min` to `max`.
    void SizeOption(const std::string& name, const std::string& valueName, const std::string& help, int min,
                    int max);
    /// Free text appended to --help (subcommands, examples).
    void Epilog(const std::string& text) { epilog_ = text; }
    /// Declares the command word `name`, with its usage line and the one-line
    /// summary the program's --help lists; options are declared on the returned
    /// parser (it is only for declaring: Parse and the getters are this one's).
    ArgParser& Command(const std::string& name, const std::string& usage, const std::string& summary);

    /// False on an unknown option or a missing or malformed value; Error() says which and
    /// points to the --help ("unknown option --x (see giants sim --help)").
    [[nodiscard]] bool Parse(int argc, const char* const* argv);
    [[nodiscard]] bool Parse(const std::vector<std::string>& args);
    const std::string& Error() const { return error_; }
    /// The program, and the command word when one was given: "giants", "giants sim".
    const std::string& Name() const { return Active().program_; }
    /// The command word given, empty when none was.
    const std::string& CommandName() const { return command_; }
    /// Prints "NAME: message" on stderr as one line; returns 2, the exit status of a usage error.
    int UsageError(const std::string& message) const;

    bool Has(const std::string& name) const;
    std::optional<std::string> Value(const std::string& name) const;
    std::string Get(const std::string& name, const std::string& fallback = {}) const;
    /// The value of an IntOption, DecimalOption or SizeOption as read; empty when not given.
    std::optional<long long> Int(const std::string& name) const;
    std::optional<double> Decimal(const std::string& name) const;
    std::optional<Size> SizeOf(const std::string& name) const;
    /// Everything that is not an option, in order (the command word first).
    const std::vector<std::string>& Positional() const { return positional_; }

    /// The --help text: the given command's, or the program's (which lists the commands).
    std::string Help() const;
    /// Applies --data-dir and --assets to Paths. False (Error() says why) when
    /// --assets names no folder: a run would find none of its content.
    [[nodiscard]] bool ApplyGlobals();

private:
    struct Spec;
    const ArgParser& Active() const { return active_ ? *active_ : *this; }
    const Spec* Find(const std::string& name) const;
    bool ParseOptions(const std::vector<std::string>& args);
    void Declare(const std::string& name, Spec spec);
    /// The command the arguments name (the first word that is not an option or its value), or none.
    const ArgParser* CommandIn(const std::vector<std::string>& args) const;
    const ArgParser* CommandNamed(const std::string& word) const;
    /// Reads `text` as `spec` says into the typed values; false with error_ set.
    bool Store(const std::string& name, const Spec& spec, const std::string& text);
    std::string OwnHelp() const;

    std::string program_, usage_, epilog_, error_;
    std::string word_, summary_; // of a command
    std::vector<std::pair<std::string, std::unique_ptr<Spec>>> specs_;
    std::vector<std::unique_ptr<ArgParser>> commands_;
    const ArgParser* active_ = nullptr; // the command given, null for none
    std::string command_;
    std::map<std::string, std::string> values_;
    std::map<std::string, long long> ints_;
    std::map<std::string, double> decimals_;
    std::map<std::string, Size> sizes_;
    std::vector<std::string> positional_;
};

} // namespace platform
