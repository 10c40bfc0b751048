/* The name of a request an X error names, found without a request to the
   server (an error handler may make none): the core requests are in Xlib's
   error database, an extension's under the name the connection knows it by.
   C, and alone: the connection's extension list is only reachable through
   Xlib's internal header, whose macros would meet the C++ sources'. */
#include "PlatformDependent/Linux/XRequestNames.h"

#include <X11/Xlibint.h>
#include <stdio.h>

void NameXRequest(Display* display, int major, int minor, char* out, int size)
{
    char number[32];
    if (size <= 0)
        return;
    out[0] = 0;
    if (major < 128)
    {
        snprintf(number, sizeof number, "%d", major);
        XGetErrorDatabaseText(display, "XRequest", number, "", out, size);
        if (out[0] == 0)
            snprintf(out, (size_t)size, "request %d", major);
        return;
    }
    const _XExtension* extension = display->ext_procs;
    while (extension != NULL && extension->codes.major_opcode != major)
        extension = extension->next;
    if (extension == NULL || extension->name == NULL)
    {
        snprintf(out, (size_t)size, "request %d.%d of an extension", major, minor);
        return;
    }
    char key[96];
    snprintf(key, sizeof key, "%s.%d", extension->name, minor);
    XGetErrorDatabaseText(display, "XRequest", key, "", out, size);
    if (out[0] == 0)
        snprintf(out, (size_t)size, "%s request %d", extension->name, minor);
}
