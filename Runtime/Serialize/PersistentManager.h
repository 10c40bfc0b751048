#pragma once
#include <string>

// The one store of persistent objects (objects that belong to serialized files).
class PersistentManager
{
public:
    virtual ~PersistentManager() {}
    // The path of the object's file; empty when the ID belongs to no file.
    std::string PathNameOfInstanceID(int instanceID);
};

// The single manager, or null before start-up and after shutdown.
PersistentManager* GetPersistentManager();
