/*
 * Keeps the installed invoker, not owned and null until one is set.
 */
#include "Runtime/Network/RPCInvoker.h"

namespace
{
    RPCInvoker* gInvoker = nullptr;
}

void SetRPCInvoker(RPCInvoker* invoker) { gInvoker = invoker; }
RPCInvoker* GetRPCInvoker() { return gInvoker; }
