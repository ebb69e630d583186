// The JS object model's emission vocabulary in one include: the session's emission rules
// (ExtThread.h), the mirror classes (ExtObject.h), value formatting (JSFormat.h) and the text
// utilities (ExtBridgeUtils.h).
#pragma once

#include "jsmodel/ExtBridgeErrors.h"
#include "jsmodel/ExtBridgeUtils.h"
#include "jsmodel/ExtObject.h"
#include "jsmodel/ExtThread.h"
#include "jsmodel/JSFormat.h"
#include "jsmodel/JSValue.h"
