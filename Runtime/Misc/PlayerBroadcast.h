#pragma once
#include "Runtime/BaseClasses/MessageIdentifier.h"

// Sends one message to every active game object, in ascending instance-ID
// order. Objects destroyed or deactivated by an earlier receiver are skipped;
// objects created during the broadcast receive nothing.
void BroadcastMessageToAllGameObjects(const MessageIdentifier& message, MessageData data);
