#pragma once
// The whole widget toolkit in one include.
#include "platform/ui/drag_area.h"
#include "platform/ui/event_system.h"
#include "platform/ui/events.h"
#include "platform/ui/focus.h"
#include "platform/ui/graphic.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/register.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/selectable.h"
#include "platform/ui/sprite.h"
#include "platform/ui/text_layout.h"
