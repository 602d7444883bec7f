// The toolkit in one include: geometry, the renderer, bitmaps, views and controls, the frame and
// the editor base.
#pragma once

#include "platform/gui/bitmap.h"
#include "platform/gui/controls.h"
#include "platform/gui/draw_context.h"
#include "platform/gui/editor.h"
#include "platform/gui/frame.h"
#include "platform/gui/geometry.h"
#include "platform/gui/view.h"
