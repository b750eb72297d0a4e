#pragma once
// HttpParams: the parameter set of one request, an ordered map from names to
// values (both strings). Pairs go on the wire in the order they were first
// set; names are unique, so setting a name again replaces its value in place.
// Callers build a fresh set per request. Plain value type, no threading.

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class HttpParams {
public:
    using Pair = std::pair<std::string, std::string>;

    HttpParams() = default;
    /// A set with these pairs, in order (a repeated name keeps its first place and its last value).
    HttpParams(std::initializer_list<Pair> pairs);

    /// Sets `name` to `value`: a new name goes last, a known one keeps its place.
    void Set(std::string name, std::string value);
    /// The value of `name`, or null when the set has no such name.
    const std::string* Find(std::string_view name) const;

    bool Empty() const { return pairs_.empty(); }
    std::size_t Size() const { return pairs_.size(); }
    /// The pairs in wire order.
    const std::vector<Pair>& Pairs() const { return pairs_; }
    auto begin() const { return pairs_.begin(); }
    auto end() const { return pairs_.end(); }

private:
    std::vector<Pair> pairs_;
};
