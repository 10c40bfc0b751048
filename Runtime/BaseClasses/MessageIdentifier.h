#pragma once
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// Argument types of messages that are not engine classes.
enum MessageParameterClass
{
    kMessageParamNone = 0,
    kMessageParamInt = 100000,
    kMessageParamBool = 100001,
    kMessageParamFloat = 100002,
    kMessageParamControllerColliderHit = 100003,
    kMessageParamCollision = 100004,
};

// The argument of one send: its parameter class and the value itself (an
// int, a bool, a float's bits, or a pointer to the object or record).
struct MessageData
{
    int32_t type = 0;
    intptr_t data = 0;

    MessageData() {}
    MessageData(int32_t t, intptr_t d) : type(t), data(d) {}

    static MessageData Int(int value) { return MessageData(kMessageParamInt, intptr_t(value)); }
    static MessageData Bool(bool value) { return MessageData(kMessageParamBool, value ? 1 : 0); }
    static MessageData Float(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        return MessageData(kMessageParamFloat, intptr_t(bits));
    }
    static MessageData Pointer(int classID, const void* p) { return MessageData(classID, reinterpret_cast<intptr_t>(p)); }

    int GetInt() const { return int(data); }
    bool GetBool() const { return data != 0; }
    float GetFloat() const
    {
        uint32_t bits = uint32_t(data);
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    template<class T> T* GetPointer() const { return reinterpret_cast<T*>(data); }
};

// One engine message. Every identifier is a static record; the message
// handler numbers them at start-up.
struct MessageIdentifier
{
    enum Options
    {
        kSendToScripts = 1,
        // Numbered and delivered by the notification manager instead.
        kIsNotification = 2,
        kDontSendToDisabled = 4,
    };

    const char* messageName;
    const char* scriptParamName;
    int messageID;
    int parameterClassId;
    int options;

    MessageIdentifier(const char* name, int options = 0, int parameterClass = 0, const char* scriptParamName = nullptr);
    // A plain copy; does not join the registered list.
    MessageIdentifier(const MessageIdentifier& o) = default;
    MessageIdentifier& operator=(const MessageIdentifier& o) = default;
};

// Every constructed identifier, in construction order.
std::vector<MessageIdentifier*>& GetRegisteredMessageIdentifiers();
void CleanupRegisteredMessageIdentifiers();

// Copies of the registered identifiers whose notification option equals the
// flag, by byte-wise name order. Conflicting definitions are logged; the first wins.
std::map<std::string, MessageIdentifier> GetMessageIdentifiersSortedByName(bool notifications);

// The engine's messages.
extern MessageIdentifier kOnTriggerEnter;
extern MessageIdentifier kOnTriggerExit;
extern MessageIdentifier kOnTriggerStay;
extern MessageIdentifier kOnCollisionEnter;
extern MessageIdentifier kOnCollisionExit;
extern MessageIdentifier kOnCollisionStay;
extern MessageIdentifier kOnJointBreak;
extern MessageIdentifier kOnTransformChanged;
extern MessageIdentifier kOnParticleCollision;
extern MessageIdentifier kOnDidModifyMeshValidity;
extern MessageIdentifier kOnDidModifyMeshDelete;
extern MessageIdentifier kOnDidModifyMeshBounds;
extern MessageIdentifier kOnDidModifyMesh;
extern MessageIdentifier kOnLayersChanged;
extern MessageIdentifier kOnDestroyedComponent;
extern MessageIdentifier kOnDidAddComponent;
extern MessageIdentifier kOnBecameVisible;
extern MessageIdentifier kOnBecameInvisible;
extern MessageIdentifier kOnWillRenderObject;
extern MessageIdentifier kOnPreCull;
extern MessageIdentifier kOnPostRender;
extern MessageIdentifier kOnPreRender;
extern MessageIdentifier kOnControllerColliderHit;
extern MessageIdentifier kForceRecreateCollider;
extern MessageIdentifier kShiftLightmapIndex;
extern MessageIdentifier kOnServerInitialized;
extern MessageIdentifier kOnPlayerConnected;
extern MessageIdentifier kOnConnectedToServer;
extern MessageIdentifier kOnPlayerDisconnected;
extern MessageIdentifier kOnDisconnectedFromServer;
extern MessageIdentifier kOnFailedToConnect;
extern MessageIdentifier kOnFailedToConnectToMasterServer;
extern MessageIdentifier kOnDisconnectedFromMasterServer;
extern MessageIdentifier kOnMasterServerEvent;
extern MessageIdentifier kOnLevelWasLoaded;
extern MessageIdentifier kOnApplicationPause;
extern MessageIdentifier kOnApplicationFocus;
extern MessageIdentifier kOnApplicationQuit;
extern MessageIdentifier kOnTerrainChanged;
extern MessageIdentifier kSetLightmapIndex;
