#pragma once

namespace giants {

// The screens' and the sound players' component readers for content files.

/// Registers the readers of the UI folder's components.
void RegisterUIContent();

} // namespace giants
