#pragma once
// LayoutGroup: lines up the children of a UI element in a row or a column
// (the entries of a list made from a template at run time).
//
// Every active child with a RectTransform takes its place in child order:
// a row runs from the left edge (after paddingStart) to the right, a column
// from the top edge down; consecutive children are `spacing` canvas units
// apart. Each child keeps its own size (sizeDelta) and is centred across the
// line; its anchors, pivot and anchoredPosition are ignored while the group
// is enabled. Inactive children take no room.

#include "platform/core/Component.h"

namespace platform {

class LayoutGroup : public Component {
    GIANTS_COMPONENT(LayoutGroup)
public:
    enum class Direction { Row, Column };
    Direction direction = Direction::Row;
    float spacing = 0.0f;      ///< canvas units between neighbours
    float paddingStart = 0.0f; ///< canvas units before the first child (left of a row, above a column)
};

} // namespace platform
