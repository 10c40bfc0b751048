#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/BaseClasses/PPtr.h"

static PersistentManager* gPersistentManager = nullptr;

PersistentManager* GetPersistentManager() { return gPersistentManager; }

std::string PersistentManager::PathNameOfInstanceID(int instanceID) { return std::string(); }

// Until a persistent manager exists nothing is persistent.
Object* LoadPersistentObject(int instanceID) { return nullptr; }
int FileAndPathIDToInstanceID(int fileID, int pathID) { return 0; }
void InstanceIDToFileAndPathID(int instanceID, int& fileID, int& pathID) { fileID = 0; pathID = 0; }
Object* ResolveInstanceIDAnyThread(int instanceID) { return FindObjectByInstanceID(instanceID); }
bool IsObjectAvailable(int instanceID) { return FindObjectByInstanceID(instanceID) != nullptr; }
