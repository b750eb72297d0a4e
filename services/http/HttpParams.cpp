/*
 * Parameters live in a vector searched linearly, and the constructor reuses Set to merge repeated
 * names.
 */
#include "services/http/HttpParams.h"

HttpParams::HttpParams(std::initializer_list<Pair> pairs) {
    for (const Pair& p : pairs)
        Set(p.first, p.second);
}

void HttpParams::Set(std::string name, std::string value) {
    for (Pair& p : pairs_) {
        if (p.first == name) {
            p.second = std::move(value);
            return;
        }
    }
    pairs_.emplace_back(std::move(name), std::move(value));
}

// The pointer aims into the vector, so a later Set may invalidate it.
const std::string* HttpParams::Find(std::string_view name) const {
    for (const Pair& p : pairs_)
        if (p.first == name) return &p.second;
    return nullptr;
}
