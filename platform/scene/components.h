#pragma once
// The built-in components, one file each under platform/scene/components/: pictures, text,
// buttons, toggles, input fields, scroll views, opacity groups, canvases, masks, layout
// elements, layout groups and fitters. Include this for all of them, or the one you use.
#include "platform/scene/components/button.h"
#include "platform/scene/components/canvas.h"
#include "platform/scene/components/canvas_group.h"
#include "platform/scene/components/content_size_fitter.h"
#include "platform/scene/components/graphic.h"
#include "platform/scene/components/horizontal_layout_group.h"
#include "platform/scene/components/image.h"
#include "platform/scene/components/input_field.h"
#include "platform/scene/components/layout_element.h"
#include "platform/scene/components/layout_group.h"
#include "platform/scene/components/mask.h"
#include "platform/scene/components/scroll_rect.h"
#include "platform/scene/components/selectable.h"
#include "platform/scene/components/text.h"
#include "platform/scene/components/toggle.h"
#include "platform/scene/components/vertical_layout_group.h"
