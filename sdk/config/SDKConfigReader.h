#pragma once
// SDKConfigReader: reads "SDKConfig.json" (the resource "Configs/SDKConfig")
// and merges it into the built-in list of every known service.
//
// The built-in list has one entry per SDKPackageType in enum order (reserved
// values and Unidentify left out), none selected, all ad flags on. Each file
// entry whose `selected` is true selects the built-in entry of the same
// `sdkName` (exact, case-sensitive); for an Ads entry it also copies the
// three ad flags. Nothing else of a file entry is applied, unselected entries
// clear nothing, and unknown names are ignored.
//
// A missing resource is no error: the built-in list is returned. A resource
// that is not valid JSON or not of the layout (an object whose "allState" is
// an array of objects with the documented member types) logs one error line
// naming the resource and the parser's message, and the built-in list is
// returned as with no file. Read() also tells why, so that a tool can report
// a refused file as the failure it is.

#include "sdk/config/SDKConfigData.h"
#include "sdk/config/SDKPackageTheme.h"
#include "sdk/config/SDKPackageType.h"

#include <string>
#include <string_view>

class SDKConfigReader {
public:
    /// The merged list, and why the file was refused ("" when it was applied or there is none).
    struct Reading {
        SDKConfigData data;
        std::string problem;
    };
    /// ReadConfigData with the reason for a refused file.
    static Reading Read();
    /// ReadConfigText with the reason for a refused text.
    static Reading ReadText(const std::string& text, std::string_view resourceName);
    /// The built-in list merged with the configuration file; never empty.
    static SDKConfigData ReadConfigData();
    /// The same for a configuration text; `resourceName` names it in the error line.
    static SDKConfigData ReadConfigText(const std::string& text, std::string_view resourceName);
    /// The built-in list with every service unselected.
    static SDKConfigData GetInitConfigData();
    /// The first theme, in value order, whose name occurs in `sdkTheme`; Unidentify if none.
    static SDKPackageTheme GetSDKPackageTheme(std::string_view sdkTheme);
    /// The first service, in value order, whose name occurs in `sdkType`; Unidentify if none.
    static SDKPackageType GetSDKPackageType(std::string_view sdkType);
};
