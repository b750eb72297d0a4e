#pragma once
// KXParamUnit: one named parameter as the parameter server sends it. Plain value type.

#include <string>
#include <utility>

struct KXParamUnit {
    std::string name;   ///< the parameter's name
    std::string value;  ///< its value
    std::string remark; ///< a note that nothing reads

    KXParamUnit() = default;
    KXParamUnit(std::string name_, std::string value_, std::string remark_)
        : name(std::move(name_)), value(std::move(value_)), remark(std::move(remark_)) {}
    friend bool operator==(const KXParamUnit&, const KXParamUnit&) = default;
};
