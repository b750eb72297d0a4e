#pragma once
// The class name of a C++ type without its namespace, as the service layer
// names objects and registers adapter classes.

#include <string>
#include <typeinfo>

namespace sdk_detail {

/// The class name of a type without any namespace ("ns::SDKService" gives "SDKService").
std::string BareClassName(const std::type_info& type);

} // namespace sdk_detail
