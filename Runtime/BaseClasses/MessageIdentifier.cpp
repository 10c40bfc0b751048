/*
 * Defines the engine's messages and keeps the list of constructed identifiers. The constructor
 * adds each record to the list, with no number yet. The message handler later asks for copies
 * sorted by name, numbers them and writes the numbers back through the list, so the records must
 * still exist at that point.
 */
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Returns the pointer itself by reference, so that callers can create or clear the list. A static
// inside a function is ready even when a constructor in another unit runs first.
std::vector<MessageIdentifier*>*& RegisteredList()
{
    static std::vector<MessageIdentifier*>* list = nullptr;
    return list;
}
} // namespace

std::vector<MessageIdentifier*>& GetRegisteredMessageIdentifiers()
{
    std::vector<MessageIdentifier*>*& list = RegisteredList();
    if (list == nullptr)
        list = new std::vector<MessageIdentifier*>();
    return *list;
}

void CleanupRegisteredMessageIdentifiers()
{
    // Deletes the list but not the identifiers it points to. Calling
    // GetRegisteredMessageIdentifiers afterwards starts an empty list.
    delete RegisteredList();
    RegisteredList() = nullptr;
}

MessageIdentifier::MessageIdentifier(const char* name, int opts, int parameterClass, const char* scriptParam)
    : messageName(name)
    , scriptParamName(scriptParam)
    , messageID(-1)
    , parameterClassId(parameterClass)
    , options(opts)
{
    // The address is stored, so a record has to stay where it is for as long as the list is used.
    GetRegisteredMessageIdentifiers().push_back(this);
}

std::map<std::string, MessageIdentifier> GetMessageIdentifiersSortedByName(bool notifications)
{
    std::map<std::string, MessageIdentifier> sorted;
    for (MessageIdentifier* m : GetRegisteredMessageIdentifiers())
    {
        bool isNotification = (m->options & MessageIdentifier::kIsNotification) != 0;
        if (isNotification != notifications)
            continue;
        // The first definition in construction order is kept. A later one of the same name is
        // compared and left out of the result, but stays in the registered list and so still gets
        // the shared number.
        std::map<std::string, MessageIdentifier>::iterator it = sorted.find(m->messageName);
        if (it == sorted.end())
        {
            sorted.insert(std::make_pair(std::string(m->messageName), *m));
            continue;
        }
        const MessageIdentifier& first = it->second;
        std::string conflict = std::string("There are conflicting definitions of the message: ") + m->messageName +
                               ". The parameter of one message has to be the same across all definitions of that message.";
        // Each difference is reported separately, so one duplicate can log several errors; none of
        // them stops the sort.
        if (first.parameterClassId != m->parameterClassId)
            LogStringWithLocation(conflict, 0, __FILE__, __LINE__, kError);
        if (first.scriptParamName != m->scriptParamName)
            LogStringWithLocation(conflict, 0, __FILE__, __LINE__, kError);
        if (first.options != m->options)
            LogStringWithLocation(std::string("There are conflicting options of the message: ") + m->messageName, 0, __FILE__, __LINE__, kError);
    }
    return sorted;
}

// Construction order is the order below (one unit, so it is fixed).

MessageIdentifier kOnTriggerEnter("OnTriggerEnter", 1, 56, nullptr);
MessageIdentifier kOnTriggerExit("OnTriggerExit", 1, 56, nullptr);
MessageIdentifier kOnTriggerStay("OnTriggerStay", 1, 56, nullptr);
// 100004 is kMessageParamCollision; the parameter classes from 100000 up are arguments that are
// not engine classes.
MessageIdentifier kOnCollisionEnter("OnCollisionEnter", 1, 100004, nullptr);
MessageIdentifier kOnCollisionExit("OnCollisionExit", 1, 100004, nullptr);
MessageIdentifier kOnCollisionStay("OnCollisionStay", 1, 100004, nullptr);
MessageIdentifier kOnJointBreak("OnJointBreak", 1, 100002, nullptr);
// Option 0 lacks kSendToScripts, so a class with just a general handler does not receive it.
MessageIdentifier kOnTransformChanged("OnTransformChanged", 0, 100000, nullptr);
MessageIdentifier kOnParticleCollision("OnParticleCollision", 1, 1, nullptr);
MessageIdentifier kOnDidModifyMeshValidity("OnDidModifyMeshValidity", 0, 0, nullptr);
MessageIdentifier kOnDidModifyMeshDelete("OnDidModifyMeshDelete", 0, 0, nullptr);
MessageIdentifier kOnDidModifyMeshBounds("OnDidModifyMeshBounds", 0, 0, nullptr);
MessageIdentifier kOnDidModifyMesh("OnDidModifyMesh", 0, 0, nullptr);
MessageIdentifier kOnLayersChanged("OnLayersChanged", 0, 0, nullptr);
// Option 2 is kIsNotification, which keeps this record out of the message handler's numbering.
MessageIdentifier kOnDestroyedComponent("OnDestroyedComponent", 2, 0, nullptr);
MessageIdentifier kOnDidAddComponent("OnDidAddComponent", 0, 2, nullptr);
MessageIdentifier kOnBecameVisible("OnBecameVisible", 1, 0, nullptr);
MessageIdentifier kOnBecameInvisible("OnBecameInvisible", 1, 0, nullptr);
// 5 is kSendToScripts plus kDontSendToDisabled (1 + 4).
MessageIdentifier kOnWillRenderObject("OnWillRenderObject", 5, 0, nullptr);
MessageIdentifier kOnPreCull("OnPreCull", 5, 0, nullptr);
MessageIdentifier kOnPostRender("OnPostRender", 5, 0, nullptr);
MessageIdentifier kOnPreRender("OnPreRender", 5, 0, nullptr);
MessageIdentifier kOnControllerColliderHit("OnControllerColliderHit", 1, 100003, nullptr);
MessageIdentifier kForceRecreateCollider("ForceRecreateCollider", 0, 0, nullptr);
MessageIdentifier kShiftLightmapIndex("ShiftLightmapIndex", 1, 100000, nullptr);
// The argument travels as an int (100000); the script parameter name is kept beside it.
MessageIdentifier kOnServerInitialized("OnServerInitialized", 1, 100000, "NetworkPlayer");
MessageIdentifier kOnPlayerConnected("OnPlayerConnected", 1, 100000, "NetworkPlayer");
MessageIdentifier kOnConnectedToServer("OnConnectedToServer", 1, 0, nullptr);
MessageIdentifier kOnPlayerDisconnected("OnPlayerDisconnected", 1, 100000, "NetworkPlayer");
MessageIdentifier kOnDisconnectedFromServer("OnDisconnectedFromServer", 1, 100000, "NetworkDisconnection");
MessageIdentifier kOnFailedToConnect("OnFailedToConnect", 1, 100000, "NetworkConnectionError");
MessageIdentifier kOnFailedToConnectToMasterServer("OnFailedToConnectToMasterServer", 1, 100000, "NetworkConnectionError");
MessageIdentifier kOnDisconnectedFromMasterServer("OnDisconnectedFromMasterServer", 1, 100000, "NetworkDisconnection");
MessageIdentifier kOnMasterServerEvent("OnMasterServerEvent", 1, 100000, "MasterServerEvent");
MessageIdentifier kOnLevelWasLoaded("OnLevelWasLoaded", 1, 100000, nullptr);
// 100001 is kMessageParamBool, for which MessageData::Bool stores 0 or 1.
MessageIdentifier kOnApplicationPause("OnApplicationPause", 1, 100001, nullptr);
MessageIdentifier kOnApplicationFocus("OnApplicationFocus", 1, 100001, nullptr);
MessageIdentifier kOnApplicationQuit("OnApplicationQuit", 1, 0, nullptr);
MessageIdentifier kOnTerrainChanged("OnTerrainChanged", 1, 100000, "TerrainChangedFlags");
// Defined last but not numbered last: SetLightmapIndex sorts before ShiftLightmapIndex. A new
// message moves the numbers of the names that sort after it, so a number is not a lasting
// identity.
MessageIdentifier kSetLightmapIndex("SetLightmapIndex", 1, 100000, nullptr);
