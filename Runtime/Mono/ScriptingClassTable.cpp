/*
 * Maps each engine class ID to a managed class and its vtable through arrays indexed by the ID.
 * RebuildScriptingClassTable sizes and fills them and publishes raw pointers to their storage;
 * ClearScriptingClassTable withdraws both. The getters return null for an ID outside the table or
 * while none is built. Array vtables are made on demand from the class entries.
 */
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Mono/MonoIncludes.h"

#include <algorithm>
#include <vector>

namespace
{
    std::vector<MonoClass*> gClasses;
    std::vector<MonoVTable*> gVTables;
    // What the bindings index directly by class ID; null while no table is built.
    MonoClass** gClassTableStorage = nullptr;
    // Points into gVTables, so it must be set again whenever that vector is resized.
    MonoVTable** gVTableStorage = nullptr;
    // Vtables of one-dimensional arrays of the classes, made on first use.
    std::vector<MonoVTable*> gArrayVTables;

    MonoClass* ManagedCounterpart(MonoImage* image, MonoClass* managedObjectClass, int classID)
    {
        const char* name = Object::ClassIDToString(classID);
        if (name == nullptr || *name == 0)
            return nullptr;
        MonoClass* klass = mono_class_from_name(image, "VexelEngine", name);
        if (klass == nullptr)
            return nullptr;
        // A managed class that merely shares the name but does not derive from the managed Object
        // is rejected, and the search moves on to the ancestor.
        if (klass != managedObjectClass && !mono_class_is_subclass_of(klass, managedObjectClass, false))
            return nullptr;
        return klass;
    }
}

void RebuildScriptingClassTable(MonoImage* engineImage)
{
    std::vector<SInt32> classIDs;
    Object::FindAllDerivedClasses(ClassID_Object, classIDs, false);
    int largest = 0;
    for (SInt32 id : classIDs)
        largest = std::max(largest, (int)id);

    // IDs index the arrays directly, so gaps stay null: with IDs 0, 1 and 4 the size is 5, and
    // entries 2 and 3 are null.
    gClasses.assign(largest + 1, nullptr);
    gVTables.assign(largest + 1, nullptr);
    gArrayVTables.clear();
    // Taken after assign, which may move the storage.
    gClassTableStorage = gClasses.data();
    gVTableStorage = gVTables.data();
    if (engineImage == nullptr)
        return;

    MonoClass* managedObjectClass = mono_class_from_name(engineImage, "VexelEngine", "Object");
    if (managedObjectClass == nullptr)
        return;
    for (SInt32 id : classIDs)
    {
        MonoClass* found = nullptr;
        // Climbs from the ID towards the root and stops at the first counterpart. ID 0 ends the
        // climb, and if it has none either, the entry stays null.
        for (int current = id;; current = Object::GetSuperClassID(current))
        {
            found = ManagedCounterpart(engineImage, managedObjectClass, current);
            if (found != nullptr || current == 0)
                break;
        }
        gClasses[id] = found;
        gVTables[id] = found ? mono_class_vtable(mono_domain_get(), found) : nullptr;
    }
}

void ClearScriptingClassTable()
{
    gClasses.clear();
    gVTables.clear();
    gArrayVTables.clear();
    gClassTableStorage = nullptr;
    gVTableStorage = nullptr;
}

ScriptingClassPtr GetScriptingClassForClassID(int classID)
{
    if (gClassTableStorage == nullptr || classID < 0 || classID >= (int)gClasses.size())
        return nullptr;
    return gClassTableStorage[classID];
}

MonoVTable* GetScriptingVTableForClassID(int classID)
{
    if (gVTableStorage == nullptr || classID < 0 || classID >= (int)gVTables.size())
        return nullptr;
    return gVTableStorage[classID];
}

MonoVTable* GetScriptingArrayVTableForClassID(int classID)
{
    MonoClass* element = GetScriptingClassForClassID(classID);
    if (element == nullptr)
        return nullptr;
    // A rebuild empties this vector, so the first request afterwards sizes it anew with nulls and
    // no vtable of the earlier table is reused.
    if (gArrayVTables.size() != gClasses.size())
        gArrayVTables.assign(gClasses.size(), nullptr);
    // A reference to the slot, so the vtable made below is kept for the next call. The index is in
    // range because the class lookup above succeeded.
    MonoVTable*& vtable = gArrayVTables[classID];
    if (vtable == nullptr)
        vtable = mono_class_vtable(mono_domain_get(), mono_array_class_get(element, 1));
    return vtable;
}

int GetScriptingClassTableSize()
{
    // The largest ID plus one, gaps included, and not the number of classes; 0 once cleared.
    return (int)gClasses.size();
}
