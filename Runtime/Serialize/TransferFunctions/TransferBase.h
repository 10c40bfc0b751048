#pragma once
#include <cstdint>

// Bits of the meta-flag word that every transfer function passes with a
// field. A node's word is combined (OR) with those of all enclosing fields.
enum TransferMetaFlags : uint32_t
{
    kNoTransferFlags = 0,
    // Bookkeeping fields: the two IDs of every reference, a string's array.
    kHiddenFieldMask = 0x1,
    // Reference remapping keeps such a reference as it is.
    kRemapKeepReferenceMask = 0x2,
    // Reference remapping clears such a reference when asked to.
    kRemapClearableReferenceMask = 0x4,
    // The referenced object is part of the referrer: the collector follows it.
    kStrongPPtrMask = 0x40,
    // Reference remapping clears such a reference when it has no new ID for it.
    kClearUnmappedReferenceMask = 0x80,
    // With the type-tree option kIgnoreUnnumberedFields the node gets no index.
    kUnnumberedFieldMask = 0x1000,
    // Set on "Vector3f" and "Quaternionf" nodes (and so on their elements).
    kVectorChannelMask = 0x2000,
    // Alignment follows this field.
    kAlignBytesFlag = 0x4000,
    // Some field below this node is followed by alignment.
    kAnyChildUsesAlignBytesFlag = 0x8000,
};

// Options word of a transfer, set up by whoever starts it.
enum TransferOptions : uint32_t
{
    kNoTransferOptions = 0,
    // References are stored as file-relative (m_FileID, m_PathID) pairs and
    // converted to and from instance IDs; without it the pair is (ID, 0).
    kFileRelativeReferences = 0x1,
    // Type trees: fields flagged kUnnumberedFieldMask get index -1.
    kIgnoreUnnumberedFields = 0x20,
    // Every read from a serialized file.
    kReadingFromSerializedFile = 0x100,
    // The data comes from a file in the other byte order.
    kSwapEndianess = 0x200,
    // The object is read on the loading thread.
    kThreadedLoad = 0x800000,
    // The data comes from the built-in resources file.
    kLoadingBuiltinResources = 0x1000000,
};

// What all four transfer classes share: the options word and the questions a
// transfer function may ask about the pass it is run in.
class TransferBase
{
public:
    explicit TransferBase(uint32_t options = 0) : m_Flags(options) {}

    uint32_t GetFlags() const { return m_Flags; }
    void SetFlags(uint32_t options) { m_Flags = options; }
    bool HasOption(uint32_t option) const { return (m_Flags & option) != 0; }
    bool ConvertsReferences() const { return (m_Flags & kFileRelativeReferences) != 0; }

    // Overridden (hidden) by the classes for which they are true.
    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool IsBuildingTypeTree() { return false; }
    static constexpr bool IsRemappingPPtrs() { return false; }

    // Only the type-tree pass records versions and extra node flags; the
    // others accept the calls so that one transfer function serves all.
    void SetVersion(int) {}
    void AddMetaFlag(uint32_t) {}

protected:
    uint32_t m_Flags;
};
