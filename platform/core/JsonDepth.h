#pragma once
// A cheap guard for JSON text from outside (servers, downloaded files).
//
// The document library copies, compares and prints values recursively, so a
// reply nested a few ten thousand levels deep would overflow the stack of the
// thread that reads it. Callers refuse such text before parsing it.

#include <string_view>

namespace platform {

/// The deepest nesting of any document the game or the service layer reads.
inline constexpr int kMaxJsonDepth = 256;

/// True when `text` opens more than `maxDepth` objects or arrays inside each
/// other (brackets inside strings do not count).
bool JsonNestsDeeperThan(std::string_view text, int maxDepth = kMaxJsonDepth);

} // namespace platform
