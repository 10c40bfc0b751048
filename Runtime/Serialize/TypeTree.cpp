/*
 * Builds a tree that describes how an object is serialized, and finds nodes in it by path.
 * BuildObjectTypeTree empties the tree and lets the object run its transfer function against a
 * TypeTreeBuildTransfer, which opens a node for a field and closes it when the field is done.
 * m_Current marks the open node, so begin and end calls must pair up; a new field becomes its last
 * child, and closing a field passes its size and alignment mark up to the father. Father pointers
 * are raw, so copying or moving a node has to point its children at the new address.
 */
#include "Runtime/Serialize/TypeTree.h"
#include <cstring>
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"

TypeTree::TypeTree(const TypeTree& other)
{
    CopyFrom(other);
}

TypeTree& TypeTree::operator=(const TypeTree& other)
{
    if (this != &other)
    {
        // The source may be inside this tree: copy it aside first.
        TypeTree copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// Moving a std::list leaves its elements where they are, so only the direct children need a new
// father pointer; deeper nodes still point at fathers that have not moved.
TypeTree::TypeTree(TypeTree&& other) noexcept
    : m_Children(std::move(other.m_Children)), m_Father(other.m_Father), m_Type(std::move(other.m_Type)),
      m_Name(std::move(other.m_Name)), m_ByteSize(other.m_ByteSize), m_Index(other.m_Index), m_IsArray(other.m_IsArray),
      m_Version(other.m_Version), m_MetaFlag(other.m_MetaFlag), m_ByteOffset(other.m_ByteOffset), m_DirectPtr(other.m_DirectPtr)
{
    AdoptChildren();
}

TypeTree& TypeTree::operator=(TypeTree&& other) noexcept
{
    if (this != &other)
    {
        // After the swap this local holds the old children until the block ends. other may be one
        // of them or lie below one, and its fields are still read in the lines that follow.
        TypeTreeList children(std::move(other.m_Children));
        m_Children.swap(children);
        // m_Father is not assigned: this node keeps its place in its own tree.
        m_Type = std::move(other.m_Type);
        m_Name = std::move(other.m_Name);
        m_ByteSize = other.m_ByteSize;
        m_Index = other.m_Index;
        m_IsArray = other.m_IsArray;
        m_Version = other.m_Version;
        m_MetaFlag = other.m_MetaFlag;
        m_ByteOffset = other.m_ByteOffset;
        m_DirectPtr = other.m_DirectPtr;
        AdoptChildren();
    }
    return *this;
}

void TypeTree::CopyFrom(const TypeTree& other)
{
    m_Father = other.m_Father;
    m_Type = other.m_Type;
    m_Name = other.m_Name;
    m_ByteSize = other.m_ByteSize;
    m_Index = other.m_Index;
    m_IsArray = other.m_IsArray;
    m_Version = other.m_Version;
    m_MetaFlag = other.m_MetaFlag;
    m_ByteOffset = other.m_ByteOffset;
    m_DirectPtr = other.m_DirectPtr;
    // Copying the list runs the copy constructor for each child and so recurses through the
    // subtree. Until AdoptChildren runs, the copied children still name the source as their
    // father.
    m_Children = other.m_Children;
    AdoptChildren();
}

void TypeTree::AdoptChildren()
{
    for (TypeTree& child : m_Children)
        child.m_Father = this;
}

TypeTreeBuildTransfer::TypeTreeBuildTransfer(TypeTree& root, uint32_t options, void* objectBase, int objectSize)
    : TransferBase(options), m_Root(root), m_ObjectBase(static_cast<char*>(objectBase)), m_ObjectSize(objectSize)
{
}

void TypeTreeBuildTransfer::BeginTransfer(const char* name, const char* typeName, void* data, uint32_t metaFlags)
{
    TypeTree* node;
    if (m_Current == nullptr)
    {
        // With no node open this is the root: it reuses the caller's tree and inherits no flags.
        node = &m_Root;
        node->m_Father = nullptr;
        node->m_MetaFlag = int32_t(metaFlags);
    }
    else
    {
        // A std::list does not move its elements when it grows, so m_Current and the father
        // pointers stay valid while siblings are added.
        m_Current->m_Children.emplace_back();
        node = &m_Current->m_Children.back();
        node->m_Father = m_Current;
        // Flags pass down from father to child, except the mark for alignment somewhere below,
        // which may only travel up. A child begun with 0 under a father holding 0x8001 gets 0x1.
        node->m_MetaFlag = int32_t((metaFlags | uint32_t(m_Current->m_MetaFlag)) & ~uint32_t(kAnyChildUsesAlignBytesFlag));
    }
    node->m_Name = name;
    node->m_Type = typeName;
    node->m_ByteSize = 0;

    // An unnumbered field does not use up a number, so the next numbered one continues without a
    // gap.
    if ((node->m_MetaFlag & kUnnumberedFieldMask) && (m_Flags & kIgnoreUnnumberedFields))
        node->m_Index = -1;
    else
        node->m_Index = m_NextIndex++;

    m_Current = node;

    char* address = static_cast<char*>(data);
    // Temporaries, such as the element that stands for an array's contents, lie outside the object
    // and get no offset.
    if (m_ObjectBase != nullptr && address != nullptr && address >= m_ObjectBase && address - m_ObjectBase < m_ObjectSize)
        node->m_ByteOffset = int32_t(address - m_ObjectBase);
    node->m_DirectPtr = data;
}

void TypeTreeBuildTransfer::EndTransfer()
{
    TypeTree* ended = m_Current;
    if (ended == nullptr)
        return;
    m_Current = ended->m_Father;
    if (m_Current == nullptr)
        return;
    // -1 is sticky: one child of variable size makes its father variable, and so on upward as each
    // is closed. Otherwise sizes add up, so the two 4-byte IDs of a reference give 8.
    if (m_Current->m_ByteSize == -1 || ended->m_ByteSize == -1)
        m_Current->m_ByteSize = -1;
    else
        m_Current->m_ByteSize += ended->m_ByteSize;
    if (ended->m_MetaFlag & kAnyChildUsesAlignBytesFlag)
        m_Current->m_MetaFlag |= kAnyChildUsesAlignBytesFlag;
}

void TypeTreeBuildTransfer::BeginArrayTransfer(const char* name, const char* typeName, int32_t& size, uint32_t metaFlags)
{
    BeginTransfer(name, typeName, nullptr, metaFlags);
    m_Current->m_IsArray = 1;
    TransferWithTypeString(size, "size", "SInt32", 0);
}

void TypeTreeBuildTransfer::EndArrayTransfer()
{
    if (m_Current == nullptr)
        return;
    // The sum so far covers the size field and a single element, 4 + 4 for an array of ints. The
    // real length varies, so it is replaced before EndTransfer passes it up.
    m_Current->m_ByteSize = -1;
    EndTransfer();
}

void TypeTreeBuildTransfer::Align()
{
    if (m_Current == nullptr || m_Current->m_Children.empty())
        return;
    // Align is called once the field before it is closed, so that field is the last child of the
    // open node.
    m_Current->m_Children.back().m_MetaFlag |= kAlignBytesFlag;
    m_Current->m_MetaFlag |= kAnyChildUsesAlignBytesFlag;
}

void TypeTreeBuildTransfer::SetVersion(int version)
{
    if (m_Current != nullptr)
        m_Current->m_Version = version;
}

void TypeTreeBuildTransfer::AddMetaFlag(uint32_t flags)
{
    if (m_Current != nullptr)
        m_Current->m_MetaFlag |= int32_t(flags);
}

bool TypeTreeBuildTransfer::TransferPPtr(int32_t& instanceID, void* storage)
{
    BeginTransfer("m_FileID", "SInt32", storage, kHiddenFieldMask);
    TransferBasicData(instanceID);
    EndTransfer();
    int32_t pathID = 0;
    BeginTransfer("m_PathID", "SInt32", &pathID, kHiddenFieldMask);
    TransferBasicData(pathID);
    EndTransfer();
    return false;
}

void TypeTreeBuildTransfer::TransferTypelessData(unsigned int& size, const char* name, uint32_t metaFlags)
{
    int32_t count = int32_t(size);
    BeginArrayTransfer(name, "TypelessData", count, metaFlags);
    unsigned char element = 0;
    BeginTransfer("data", "UInt8", &element, metaFlags);
    TransferBasicData(element);
    EndTransfer();
    EndArrayTransfer();
    // The array is closed by now, so this marks the TypelessData node itself, not its element.
    Align();
}

void BuildObjectTypeTree(Object& object, TypeTree& tree, uint32_t options)
{
    tree = TypeTree();
    const ClassRTTI* rtti = Object::ClassIDToRTTI(object.GetClassID());
    // Without class information the size is 0, no address counts as inside the object, and no node
    // gets an offset.
    int size = rtti ? int(rtti->size) : 0;
    TypeTreeBuildTransfer transfer(tree, options, &object, size);
    object.VirtualRedirectTransfer(transfer);
}

// The root's own name is not part of the path: "a.Array.size" starts at the root's child "a". The
// search does not back up to try a later child of the same name.
const TypeTree* FindTypeTreeNodeByPath(const TypeTree& tree, const char* path)
{
    const TypeTree* node = &tree;
    const char* name = path;
    while (true)
    {
        const char* dot = std::strchr(name, '.');
        size_t length = dot ? size_t(dot - name) : std::strlen(name);
        const TypeTree* found = nullptr;
        for (const TypeTree& child : node->m_Children)
        {
            if (child.m_Name.size() == length && std::memcmp(child.m_Name.data(), name, length) == 0)
            {
                found = &child;
                break;
            }
        }
        if (found == nullptr)
            return nullptr;
        node = found;
        if (dot == nullptr)
            return node;
        name = dot + 1;
    }
}
