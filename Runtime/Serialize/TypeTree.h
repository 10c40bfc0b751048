#pragma once
#include <cstdint>
#include <list>
#include <string>

class Object;

// One node of a type tree: a field of an object's serialized layout. The root
// stands for the whole object; children are the fields in transfer order.
class TypeTree
{
public:
    typedef std::list<TypeTree> TypeTreeList;

    TypeTreeList m_Children;
    TypeTree* m_Father = nullptr;
    std::string m_Type;
    std::string m_Name;
    // Size of the field's serialized data; -1 when variable.
    int32_t m_ByteSize = -1;
    // Position in the order nodes were begun (root 0); -1 when unnumbered.
    int32_t m_Index = -1;
    int32_t m_IsArray = 0;
    int32_t m_Version = 1;
    int32_t m_MetaFlag = 0;
    // Offset of the field's storage in the object; -1 when outside it.
    int32_t m_ByteOffset = -1;
    // The storage address the transfer function gave (may be a temporary).
    void* m_DirectPtr = nullptr;

    TypeTree() = default;
    // Copies the whole subtree; the copied children point at the copy.
    TypeTree(const TypeTree& other);
    TypeTree& operator=(const TypeTree& other);
    TypeTree(TypeTree&& other) noexcept;
    TypeTree& operator=(TypeTree&& other) noexcept;

private:
    void CopyFrom(const TypeTree& other);
    void AdoptChildren();
};

// Resets the tree and builds the whole type tree of the object.
void BuildObjectTypeTree(Object& object, TypeTree& tree, uint32_t options = 0);

// Follows a "."-separated list of field names from the root; each name selects
// the first child with exactly that name. Null when a name matches no child.
const TypeTree* FindTypeTreeNodeByPath(const TypeTree& tree, const char* path);
