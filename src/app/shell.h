// The application shell's own operation. Its process-wide values and the
// window-side operations the core calls are part of the device seam.
#pragma once

#include "platform/device_seam.h"

// Opens a modal dialog from its template resource, owned by the main window.
INT_PTR RunDialog(UINT templateId, DLGPROC proc);
