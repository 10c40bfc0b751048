#pragma once
// What the repairs made after a load share. They resolve references kept in
// lists that the resolving itself can change: resolving may load the object,
// and its own repair and wake may add to or take from that very list (a child
// transform adds itself to its father's children), moving its storage.
#include <cstddef>
#include <string>
#include "Runtime/BaseClasses/CachedPPtr.h"

// Resolves the reference entry(list[index]) through a copy, so that nothing
// is written into storage a load may have freed; the list keeps the result
// when it is unchanged. `changed` tells a walk over the list that the list
// changed meanwhile: it starts over (what it has seen is in memory by then).
template<class T, class List, class Entry>
T* ResolveListedReference(List& list, size_t index, Entry entry, bool& changed)
{
    changed = false;
    CachedPPtr<T> copy = entry(list[index]);
    if (copy.IsResolved())
        return copy.Resolve();
    const SInt32 id = copy.GetInstanceID();
    const void* storage = list.data();
    const size_t size = list.size();
    T* object = copy.Resolve();
    if (list.data() != storage || list.size() != size)
    {
        changed = true;
        return object;
    }
    CachedPPtr<T>& slot = entry(list[index]);
    if (!slot.IsResolved() && slot.GetInstanceID() == id)
        slot = copy;
    else if (!slot.IsResolved() || slot.Resolve() != object)
        changed = true;
    return object;
}

// The class of the object in memory, or the one its file stores it as, which
// is found without reading the object; -1 when neither is known.
int ClassIDOfAvailableObject(int instanceID);

// The path of the file the object was read from; empty when none.
std::string PathOfFileHoldingObject(int instanceID);

// The name of a class in a repair message: a damaged entry can name a class
// nobody registered, which has no name; its number is printed instead.
std::string ClassNameForRepair(int classID);

// Where a repair happened, appended to its message: the game object (the
// object itself, or the one a component belongs to) and the file it was
// read from, as in " (game object 'Backdrop', file "level0")".
std::string RepairPlace(Object& object);
