#pragma once
#include <cstdint>

#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Network/RPCInvoker.h"

class MonoBehaviour;
class Object;
class Unit;

// Arriving RPCs for scripts: find the marked method, turn the parameter bits
// into managed arguments by the declared parameter types, invoke.
// 1 found, 0 this script has no such method, -1 error reported.
int FindRPCMethod(Object* component, const char* name, MonoMethod** method, Object* context);
void InvokeRPCOnGameObject(Vexel::GameObject& go, const char* name, NetBitStream& parameters, const NetAddress& sender,
                           const NetworkViewID& viewID, uint64_t remoteTimestamp, Object* context);
bool UnpackAndInvokeRPC(MonoBehaviour& script, MonoMethod* method, NetBitStream& parameters, const NetAddress& sender,
                        const NetworkViewID& viewID, uint64_t remoteTimestamp, Object* context);
bool UnpackRPCString(NetBitStream& stream, MonoString** out);

// The native pointer field of the managed BitStream (its packer while a
// script serializes, else null).
MonoClassField* BitStreamPointerField();

// Installs the scripts' invoker as the RPC invoker.
void InstallMonoRPCInvoker();
