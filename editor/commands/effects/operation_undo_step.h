#pragma once

// An effect operation over a file window's selection as one recorded edit:
// the undo point first, the run through the caller's progress window, the
// selection end following the operation, the checks after the edit.

#include "effects/framework/effect_operation.h"

#include <functional>

class KREditorFrame;
class KRFileWindow;

// How the caller runs the operation (a progress window); its status.
using OperationRunner = std::function<int(const std::function<int(LTaskContext*)>& run)>;

// False when the window is not usable, the point was refused, the run did
// not answer 0 or the checks after it refused; the document is then as it
// was.
bool ApplyOperationAsTransaction(KREditorFrame* frame, KRFileWindow* window, KREffectOperation& operation,
                                 const char* undoName, const OperationRunner& runner);
