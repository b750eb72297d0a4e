#pragma once
// The content loader's entry points: the reader registry, templates by name,
// level files and animator controllers.
//
// Files live under ASSETS/game (see assets/game/README.md for the format):
//   templates/NAME.json   a template, loaded once per world by ContentTemplate
//   levels/NAME.json      a level template (LoadContentFile)
//   animators/NAME.json   an animator controller, loaded once per process
// A reader is registered per component type name ("Giants") and adds and fills
// that component on an object of the template being built; a behaviour reader
// makes an animator state behaviour ("PlaySoundScript"). A type name that no
// reader knows is one error line; the object is built without it.

#include "game/content/ContentReader.h"

#include "platform/animation/AnimatorController.h"
#include "platform/animation/StateMachineBehaviour.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform {
class SceneObject;
class World;
} // namespace platform

namespace giants {

/// Adds (or finds, when merging a template instance's overrides) the component and fills it.
using ComponentReaderFn = std::function<void(platform::SceneObject&, ContentReader&)>;
/// Makes a state behaviour from its fields; null when it cannot.
using BehaviourReaderFn =
    std::function<std::shared_ptr<const platform::StateMachineBehaviour>(ContentReader&)>;

/// Registers the reader of component type `type` (a later registration replaces an earlier one).
void RegisterComponentReader(std::string type, ComponentReaderFn fn);
/// Registers the reader of state behaviour type `type`.
void RegisterBehaviourReader(std::string type, BehaviourReaderFn fn);
/// True when a reader of that component type is registered.
bool HasComponentReader(std::string_view type);

/// The component of type T on `object`, added when missing (for readers that merge).
template <class T>
T& GetOrAddComponent(platform::SceneObject& object) {
    if (T* t = object.GetComponent<T>()) return *t;
    return object.AddComponent<T>();
}

/// The template ASSETS/game/templates/NAME.json of this world, loaded on first
/// use; null (with one error line, once per world and name) when it cannot be read.
platform::SceneObject* ContentTemplate(platform::World& world, std::string_view name);
/// Loads a content file (path relative to ASSETS/game, e.g. "levels/level0.json")
/// into a new world template, once per world; null with one error line when the
/// file is missing or not a JSON object. Errors inside the file are lines of their own.
platform::SceneObject* LoadContentFile(platform::World& world, const std::string& relativePath);
/// Builds a template from JSON text already read (tests, tools); `file` names it in error lines.
platform::SceneObject* BuildContentTemplate(platform::World& world, const std::string& file,
                                            const std::string& text);

/// The animator controller ASSETS/game/animators/NAME.json, loaded once per
/// process; null with one error line (once per name) when it cannot be read.
std::shared_ptr<const platform::AnimatorController> ContentAnimator(std::string_view name);
/// Builds a controller from JSON text (tests); `file` names it in error lines.
std::shared_ptr<const platform::AnimatorController>
BuildContentAnimator(const std::string& file, const std::string& name, const std::string& text);
/// Forgets the process's loaded animator controllers (tests).
void ClearContentAnimators();

} // namespace giants
