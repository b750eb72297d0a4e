/*
 * Turns a database URL into the backend that serves it, and lets callers read a result column as
 * the type they want whichever form that backend delivered it in.
 */
#include "app/giants-devserver/SqlDatabase.h"

#include "app/giants-devserver/PostgresDatabase.h"
#include "app/giants-devserver/SqliteDatabase.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace devserver {

std::int64_t SqlRow::Int(std::size_t i) const {
    // `at` throws std::out_of_range for a column the row lacks; a NULL falls through to 0.
    const SqlValue& v = values.at(i);
    if (const auto* n = std::get_if<std::int64_t>(&v)) return *n;
    if (const auto* d = std::get_if<double>(&v)) return static_cast<std::int64_t>(*d);
    if (const auto* s = std::get_if<std::string>(&v)) {
        // `from_chars` stops at the first character that is no digit, so "12.5" gives 12; text
        // without a leading number, or too large for 64 bits, leaves 0.
        std::int64_t out = 0;
        std::from_chars(s->data(), s->data() + s->size(), out);
        return out;
    }
    return 0;
}

double SqlRow::Real(std::size_t i) const {
    const SqlValue& v = values.at(i);
    if (const auto* d = std::get_if<double>(&v)) return *d;
    if (const auto* n = std::get_if<std::int64_t>(&v)) return static_cast<double>(*n);
    if (const auto* s = std::get_if<std::string>(&v)) return std::strtod(s->c_str(), nullptr);
    return 0;
}

std::string SqlRow::Text(std::size_t i) const {
    const SqlValue& v = values.at(i);
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    if (const auto* n = std::get_if<std::int64_t>(&v)) return std::to_string(*n);
    if (const auto* d = std::get_if<double>(&v)) {
        char buf[40];
        // 17 significant digits bring back the same double when parsed again; 0.1 becomes
        // 0.10000000000000001.
        std::snprintf(buf, sizeof buf, "%.17g", *d);
        return buf;
    }
    return {};
}

std::unique_ptr<SqlDatabase> SqlDatabase::Open(const std::string& url, std::string& error) {
    if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0)
        return PostgresDatabase::Open(url, error);
    std::string path = url;
    // Drops the 7 characters of "sqlite:", so "sqlite:data/a.db" opens "data/a.db". A bare
    // "sqlite:" leaves nothing and is refused below, since SQLite would take an empty name as a
    // temporary database.
    if (path.rfind("sqlite:", 0) == 0) path = path.substr(7);
    if (path.empty()) {
        error = "no SQLite file named in \"" + url + "\"";
        return nullptr;
    }
    return SqliteDatabase::Open(path, error);
}

} // namespace devserver
