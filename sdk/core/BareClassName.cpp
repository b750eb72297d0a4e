#include "sdk/core/BareClassName.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>

namespace sdk_detail {

std::string BareClassName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    std::string name = (status == 0 && demangled) ? demangled.get() : type.name();
    // Template arguments may hold "::" too; only the outer name's scope is cut.
    const auto angle = name.find('<');
    const auto scope = name.rfind("::", angle == std::string::npos ? std::string::npos : angle);
    if (scope != std::string::npos) name.erase(0, scope + 2);
    return name;
}

} // namespace sdk_detail
