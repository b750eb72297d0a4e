#include "sdk/config/SDKDefine.h"

#include "sdk/config/SDKData.h"

// Returns a copy; the first SDKData::Get() may load the settings file.
std::string SDKDefine::SDK_FILE_SVN_PATH() {
    return SDKData::Get().SDK_FILE_SVN_PATH;
}
