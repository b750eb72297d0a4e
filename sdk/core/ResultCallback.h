#pragma once
// The completion convention of the service layer: (success, text). The empty
// text stands for a missing reply.

#include <functional>
#include <string>

using ResultCallback = std::function<void(bool success, const std::string& text)>;
