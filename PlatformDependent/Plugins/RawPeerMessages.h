#pragma once
// Byte messages from the other players of a match: each calls a static
// method "Class:Method(byte[])" of the game's script assembly
// ("Assembly-Game"), on a worker thread of the plug-ins attached to the
// managed runtime; what the method throws is logged.
#include <cstdint>
#include <string>
#include <vector>

// Queues one message for the worker (any thread).
void QueueRawPeerMessage(const std::string& className, const std::string& methodName, std::vector<uint8_t> bytes);
// Delivers one message on the calling thread, which must be attached to the
// managed runtime. The class and method are matched by their exact names;
// false, with a logged warning, when there is no such method (the message
// is dropped). Receivers found are cached by their names.
bool DeliverRawPeerMessage(const std::string& className, const std::string& methodName, const uint8_t* bytes, size_t size);
// Waits until the worker has delivered everything queued (tests).
void WaitForRawPeerMessages();
