#pragma once
// LegacyAccountFile: "accounts.json", the single JSON file earlier versions
// of the server kept devices, accounts, scores and games in. A new database
// imports it once (SqlAccountStore) and the file is kept beside it as
// "accounts.json.bak".

#include "app/giants-devserver/AccountRecords.h"

#include <filesystem>
#include <optional>
#include <string>

namespace devserver {

class LegacyAccountFile {
public:
    /// The file's content; none when it is absent, or when it cannot be read,
    /// in which case it was moved aside to "accounts.json.broken" and
    /// `warning` says so.
    static std::optional<AccountData> Read(const std::filesystem::path& file, std::string& warning);
};

} // namespace devserver
