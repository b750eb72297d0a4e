/*
 * Checks a settings command line, runs it against the settings store and turns the outcome into an
 * exit code. RunSettingsCommand settles the command name, the argument count and the type flags
 * before it asks for the store, then hands over to List, Get, Set or Delete. Results go to stdout
 * through WriteOut and complaints to stderr, so piped output holds data alone. Set and Delete do
 * not take the store's word for a change: they look at the entry again and then flush.
 */
#include "app/giants/SettingsCommand.h"

#include "platform/app/Decimal.h"
#include "platform/core/Log.h"
#include "platform/settings/SettingsStore.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::SettingsStore;

constexpr const char* kHelp = R"(settings commands:
  giants settings list
      Prints one line per entry, sorted by key: KEY<TAB>TYPE<TAB>VALUE, TYPE being
      int, float or string. In keys and values a backslash, tab, newline and
      carriage return are written as \\, \t, \n and \r.
  giants settings get KEY
      Prints the value alone on its line, unchanged. Exit 0 when the entry exists,
      1 (after an empty line) when it does not.
  giants settings set KEY VALUE --int|--float|--string
      Stores VALUE with exactly one type flag; --int and --float reject anything
      but a whole number in range or a finite number. A value that starts with
      "--" goes after a "--" argument.
  giants settings delete KEY
      Removes the entry; exit 1 with a message when there was none.
  The store is DATA_DIR/settings.sqlite (see --data-dir). Exit codes: 0 done,
  1 failed or absent, 2 usage error.
)";

int Usage(const std::string& problem) {
    std::fprintf(stderr,
                 "giants settings: %s\nusage: giants settings list | get KEY | set KEY VALUE "
                 "--int|--float|--string | delete KEY (see giants settings --help)\n",
                 problem.c_str());
    return 2;
}

} // namespace

// Escaping the backslash as well keeps the result unambiguous: a tab becomes \t, while a backslash
// followed by the letter t becomes \\t.
std::string EscapeSettingsText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::optional<int> ParseSettingsInt(const std::string& text) {
    return platform::ParseDecimal<int>(text);
}

std::optional<float> ParseSettingsFloat(const std::string& text) {
    return platform::ParseDecimal<float>(text);
}

namespace {

// Flushes as well as writes, because stdout is buffered and a full disk may show up only then. An
// empty text passes the size test with 0 == 0.
bool WriteOut(const std::string& text) {
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
}

int List(SettingsStore& store) {
    // Gathered whole before printing, so a single write result decides the exit code; an empty
    // store prints nothing and returns 0.
    std::string out;
    for (const auto& e : store.List())
        out += EscapeSettingsText(e.key) + "\t" + SettingsStore::TypeName(e.type) + "\t" +
               EscapeSettingsText(e.Text()) + "\n";
    return WriteOut(out) ? 0 : 1;
}

int Get(SettingsStore& store, const std::string& key) {
    const auto type = store.TypeOf(key);
    // Stays empty for a missing key, which prints the same line as an entry holding an empty
    // string; the exit code tells the two apart.
    std::string out;
    if (type) {
        switch (*type) {
        case SettingsStore::Type::Int:
            out = std::to_string(store.GetInt(key));
            break;
        case SettingsStore::Type::Float: {
            // A temporary entry lends its Text(), so the number is written in the same form as in
            // the list.
            SettingsStore::Entry e;
            e.type = *type;
            e.floatValue = store.GetFloat(key);
            out = e.Text();
            break;
        }
        case SettingsStore::Type::String:
            out = store.GetString(key);
            break;
        }
    }
    // Comes before the missing-key check, so a script reading one line gets one in either case.
    if (!WriteOut(out + "\n")) return 1;
    if (!type) {
        std::fprintf(stderr, "giants settings: no entry \"%s\"\n", key.c_str());
        return 1;
    }
    return 0;
}

int Set(SettingsStore& store, const std::string& key, const std::string& value, SettingsStore::Type type) {
    bool stored = false;
    switch (type) {
    case SettingsStore::Type::Int: {
        const auto number = ParseSettingsInt(value);
        if (!number)
            return Usage("--int needs a whole number from -2147483648 to 2147483647, not \"" + value + "\"");
        store.SetInt(key, *number);
        // The type is compared first: a key with no entry, or one left with another type, fails
        // here without its value being read.
        stored = store.TypeOf(key) == type && store.GetInt(key) == *number;
        break;
    }
    case SettingsStore::Type::Float: {
        const auto number = ParseSettingsFloat(value);
        if (!number) return Usage("--float needs a finite number such as 1.5 or -2e3, not \"" + value + "\"");
        store.SetFloat(key, *number);
        // Exact equality is meant: the store has to return the very float that was parsed, not a
        // near one.
        stored = store.TypeOf(key) == type && store.GetFloat(key) == *number;
        break;
    }
    case SettingsStore::Type::String:
        store.SetString(key, value);
        stored = store.TypeOf(key) == type && store.GetString(key) == value;
        break;
    }
    // A failed write has already logged why; read-back catches it, Flush() catches a store that cannot
    // persist.
    if (!stored || !store.Flush()) {
        std::fprintf(stderr, "giants settings: \"%s\" was not saved in %s\n", key.c_str(),
                     store.Path().c_str());
        return 1;
    }
    return 0;
}

int Delete(SettingsStore& store, const std::string& key) {
    // Looked up first, since after the deletion a key that was never there looks the same as one
    // just removed.
    if (!store.HasKey(key)) {
        std::fprintf(stderr, "giants settings: no entry \"%s\" to delete\n", key.c_str());
        return 1;
    }
    store.DeleteKey(key);
    if (store.HasKey(key) || !store.Flush()) {
        std::fprintf(stderr, "giants settings: \"%s\" was not deleted from %s\n", key.c_str(),
                     store.Path().c_str());
        return 1;
    }
    return 0;
}

} // namespace

void AddSettingsOptions(platform::ArgParser& settings) {
    settings.Flag("int", "set: store VALUE as an integer");
    settings.Flag("float", "set: store VALUE as a float");
    settings.Flag("string", "set: store VALUE as a string");
    settings.Epilog(kHelp);
}

int RunSettingsCommand(const platform::ArgParser& args) {
    const auto& pos = args.Positional(); // pos[0] is "settings"
    // Collected in a list, so its size catches both a missing flag and several at once.
    std::vector<SettingsStore::Type> types;
    if (args.Has("int")) types.push_back(SettingsStore::Type::Int);
    if (args.Has("float")) types.push_back(SettingsStore::Type::Float);
    if (args.Has("string")) types.push_back(SettingsStore::Type::String);

    // Has to precede the read of pos[1], and keeps the subtraction of 2 below from wrapping
    // around.
    if (pos.size() < 2) return Usage("which settings command? list, get, set or delete");
    const std::string& command = pos[1];
    struct Shape {
        const char* name;
        size_t arguments;
        const char* what;
    };
    // The counts leave out "settings" and the command word: settings set volume 3 has four
    // positionals, and 4 - 2 = 2 matches set.
    static constexpr Shape kShapes[] = {
        {"list", 0, "list takes no arguments"},
        {"get", 1, "get needs exactly one KEY"},
        {"set", 2, "set needs exactly KEY and VALUE"},
        {"delete", 1, "delete needs exactly one KEY"},
    };
    const Shape* shape = nullptr;
    for (const auto& s : kShapes)
        if (command == s.name) shape = &s;
    if (!shape) return Usage("unknown settings command \"" + command + "\"");
    // Also guards the reads of pos[2] and pos[3] further down.
    if (pos.size() - 2 != shape->arguments) return Usage(shape->what);
    // Past this check set has exactly one type, which types.front() relies on.
    if (command == "set" && types.size() != 1)
        return Usage(types.empty() ? "set needs one type flag: --int, --float or --string"
                                   : "set takes only one of --int, --float and --string");
    if (command != "set" && !types.empty()) return Usage("--int, --float and --string go with set only");

    // The store reports a moved-aside or unusable file through the log: show it here.
    auto sink = platform::Log::AddSink(std::make_shared<platform::StderrSink>());
    SettingsStore& store = SettingsStore::Current();
    int code = 0;
    if (command == "list")
        code = List(store);
    else if (command == "get")
        code = Get(store, pos[2]);
    else if (command == "set")
        code = Set(store, pos[2], pos[3], types.front());
    else
        code = Delete(store, pos[2]);
    SettingsStore::SetCurrent(nullptr); // closes the store before the sink goes
    platform::Log::RemoveSink(sink);
    return code;
}
