#pragma once
// What an X request is called ("X_GetProperty", "X_ShmPutImage"), for the
// errors that name it by number. Makes no request.
#include <X11/Xlib.h>

#ifdef __cplusplus
extern "C" {
#endif

void NameXRequest(Display* display, int major, int minor, char* out, int size);

#ifdef __cplusplus
}
#endif
