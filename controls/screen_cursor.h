#pragma once

#include <Qt>

namespace vrk {

// The screen cursor as one setting (Qt stacks override cursors; this keeps at most one).
// Qt::ArrowCursor is the default cursor: it removes the override.
void SetScreenCursor(Qt::CursorShape shape);
Qt::CursorShape ScreenCursor();

}  // namespace vrk
