/*
 * Maps class names to their creation functions behind one mutex; Find hands the header's templates
 * a pointer that they use after the lock is released.
 */
#include "sdk/core/SDKFactory.h"

#include "sdk/config/SDKDefine.h"

#include <map>
#include <mutex>

namespace {

std::mutex g_mutex;

// Built on first call, so registering works even during static initialization; callers hold
// g_mutex.
std::map<std::string, SDKFactory::ClassEntry, std::less<>>& Registry() {
    static std::map<std::string, SDKFactory::ClassEntry, std::less<>> registry;
    return registry;
}

} // namespace

std::string SDKFactory::GetSDKClassName(const std::string& sdkType) {
    return sdkType + SDKDefine::SDK_SCRIPT_SUFFIX;
}

void SDKFactory::Register(const std::string& className, ClassEntry entry) {
    std::lock_guard<std::mutex> guard(g_mutex);
    // Overwrites an existing entry in place, so a pointer from an earlier Find then sees the new
    // functions.
    Registry()[className] = std::move(entry);
}

void SDKFactory::Unregister(const std::string& className) {
    std::lock_guard<std::mutex> guard(g_mutex);
    // Erasing an unknown name does nothing.
    Registry().erase(className);
}

bool SDKFactory::IsRegistered(const std::string& className) {
    return Find(className) != nullptr;
}

const SDKFactory::ClassEntry* SDKFactory::Find(const std::string& className) {
    std::lock_guard<std::mutex> guard(g_mutex);
    auto& registry = Registry();
    auto it = registry.find(className);
    // Map nodes are stable: the entry stays valid until it is unregistered.
    return it == registry.end() ? nullptr : &it->second;
}
