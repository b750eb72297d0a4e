#pragma once
// SDKDefine: the framework's own constants. The editor entries name files of
// the editor tooling that writes "SDKConfig.json"; nothing at run time reads
// them. The repository address of that tooling is a setting (SDKData).

#include "platform/core/Paths.h"

#include <string>

struct SDKDefine {
    /// Version of the SDK framework.
    static constexpr const char* VERSION = "v2.2.0";
    /// Suffix of every adapter class name.
    static constexpr const char* SDK_SCRIPT_SUFFIX = "SDKManager";
    /// Resource folder of the configuration file.
    static constexpr const char* SDK_CONFIG_FILE_PATH = "Configs";
    /// File name of the configuration.
    static constexpr const char* SDK_CONFIG_FILE_NAME = "SDKConfig.json";
    /// File name of the editor tooling's saved data.
    static inline const std::string EDITOR_SAVE_DATA = "SaveData.json";
    /// Log file of framework updates made by the editor tooling.
    static constexpr const char* SDK_LOG_FILE_PATH = "_Common/SDK_UPDATE_LOG.txt";

    /// Where the editor tooling fetches framework updates from (the setting SDK_FILE_SVN_PATH).
    static std::string SDK_FILE_SVN_PATH();
    /// Folder in which the editor tooling writes the configuration file.
    static std::string SDK_CONFIG_FILE_PATH_INEDITOR() {
        return (platform::Paths::AssetsDir() / "KXSDKPackage/Resources/Configs").string();
    }
    /// Shell scripts of the editor tooling.
    static std::string SHELL_SCRIPTS_PATH() {
        return (platform::Paths::AssetsDir() / "KXSDKPackage/Scripts/SDKFramework/Editor/Shell").string();
    }
    /// Python scripts of the editor tooling.
    static std::string PYTHON_SCRIPTS_PATH() {
        return (platform::Paths::AssetsDir() / "KXSDKPackage/Scripts/SDKFramework/Editor/Python").string();
    }
};
