/*
 * Lays out a live object as bytes and finds the references in them by following its type tree.
 * AddObject writes the object into a memory cache, builds the tree and runs a LayoutWalker, which
 * moves a single position through the bytes and pushes reference offsets into the pending entry.
 * The entry reaches the writer's maps only if the walk ends exactly at the last byte, so a failed
 * object leaves the writer unchanged.
 */
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <cstring>

// An object is written with references as raw instance IDs, and its type
// tree tells where in those bytes the references lie; Build then turns each
// into (file ID, path ID). This keeps the writer independent of the
// persistent manager, and objects may refer to objects added after them.
namespace
{
    // A prefix test, so PPtr<Transform> matches whatever the target class; a type name shorter
    // than five characters simply compares unequal.
    bool IsReferenceNode(const TypeTree& node)
    {
        return node.m_Type.compare(0, 5, "PPtr<") == 0;
    }

    // Searches the whole subtree, so a structure with a reference several levels down counts too.
    bool ContainsReference(const TypeTree& node)
    {
        if (IsReferenceNode(node))
            return true;
        for (const TypeTree& child : node.m_Children)
        {
            if (ContainsReference(child))
                return true;
        }
        return false;
    }

    class LayoutWalker
    {
    public:
        LayoutWalker(const std::vector<uint8_t>& bytes, std::vector<size_t>& references) : m_Bytes(bytes), m_References(references) {}

        bool Walk(const TypeTree& node)
        {
            bool aligns = (node.m_MetaFlag & 0x4000) != 0;
            if (!WalkNode(node, aligns))
                return false;
            // Rounds relative to the object's start, 5 becoming 8. This agrees with the file
            // because Build starts each object at a multiple of 4. The padding must be present in
            // the bytes as well, or the check below fails.
            if (aligns)
                m_Position = (m_Position + 3) & ~(size_t)3;
            return m_Position <= m_Bytes.size();
        }
        size_t Position() const { return m_Position; }

    private:
        // aligns: whether alignment follows the node; an empty typeless block
        // is its count alone, without the alignment its flag announces.
        bool WalkNode(const TypeTree& node, bool& aligns)
        {
            if (IsReferenceNode(node))
            {
                if (m_Position + 8 > m_Bytes.size())
                    return false;
                // The eight bytes are taken as one unit and the node's children are not visited.
                // The first four hold the instance ID; Build overwrites both words.
                m_References.push_back(m_Position);
                m_Position += 8;
                return true;
            }
            if (node.m_IsArray)
            {
                // The children are the count and the element. The count is read here directly, so
                // just the last child is ever walked.
                if (node.m_Children.size() != 2 || m_Position + 4 > m_Bytes.size())
                    return false;
                int32_t count;
                memcpy(&count, &m_Bytes[m_Position], 4);
                m_Position += 4;
                // Must precede the casts to size_t below, which would turn a negative count into a
                // huge one.
                if (count < 0)
                    return false;
                const TypeTree& element = node.m_Children.back();
                if (count == 0 && node.m_Type == "TypelessData")
                {
                    // This is a reference to the local in Walk, so clearing it makes Walk skip the
                    // rounding.
                    aligns = false;
                    return true;
                }
                // Plain fixed-size elements are stepped over in one go: 1000 elements of 4 bytes
                // advance the position by 4000. Elements that hold references must be walked one
                // by one so that each offset is recorded.
                if (element.m_ByteSize >= 0 && !ContainsReference(element) && element.m_Children.empty())
                {
                    m_Position += (size_t)count * (size_t)element.m_ByteSize;
                    return m_Position <= m_Bytes.size();
                }
                for (int32_t i = 0; i < count; ++i)
                {
                    if (!Walk(element))
                        return false;
                }
                return true;
            }
            if (node.m_Children.empty())
            {
                // A leaf with a negative size gives no length to step over, so the walk cannot go
                // on.
                if (node.m_ByteSize < 0)
                    return false;
                m_Position += (size_t)node.m_ByteSize;
                return m_Position <= m_Bytes.size();
            }
            for (const TypeTree& child : node.m_Children)
            {
                if (!Walk(child))
                    return false;
            }
            return true;
        }

        const std::vector<uint8_t>& m_Bytes;
        std::vector<size_t>& m_References;
        size_t m_Position = 0;
    };
}

bool SerializedFileWriter::AddObject(LocalIdentifierInFileType localID, Object& object)
{
    BlockMemoryCacher cache;
    {
        BinaryWriteTransfer transfer;
        transfer.SetupWrite(cache, kNoTransferOptions);
        object.VirtualRedirectTransfer(transfer);
        transfer.EndWrite();
    }
    PendingObject pending;
    pending.classID = object.GetClassID();
    pending.bytes = cache.CopyContents();

    // A class without serialized fields writes nothing and has no tree to follow.
    TypeTree tree;
    if (!pending.bytes.empty())
        BuildObjectTypeTree(object, tree);
    LayoutWalker walker(pending.bytes, pending.references);
    // Leftover bytes are as bad as an overrun: a tree that covers 12 of 16 bytes does not describe
    // this data, and the offsets found with it cannot be relied on.
    if (!pending.bytes.empty() && (!walker.Walk(tree) || walker.Position() != pending.bytes.size()))
    {
        ErrorString(Format("The layout of the %s written under local ID %d does not match its type tree; the object is not written.",
                           object.GetClassName(), (int)localID));
        return false;
    }
    m_Objects[localID] = std::move(pending);
    // File ID 0 means this file, so references to this object become (0, localID) in Build,
    // including those from objects added earlier.
    m_KnownObjects[object.GetInstanceID()] = std::make_pair(0, localID);
    return true;
}
