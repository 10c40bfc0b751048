#pragma once
#include <string>

// A shader property name as one 32-bit ID. Bits 31-30 tag the device's
// built-in vectors (0x40000000), matrices (0x80000000) and textures
// (0xC0000000) with their slot in bits 29-0; other names get sequential
// numbers in order of first registration. Files store the name, never the
// ID, so IDs may differ from run to run.
struct FastPropertyName
{
    int index;

    FastPropertyName() : index(-1) {}
    explicit FastPropertyName(const char* name) : index(-1) { Init(name); }
    static FastPropertyName FromIndex(int id)
    {
        FastPropertyName n;
        n.index = id;
        return n;
    }

    // Never fails: an unknown name is registered.
    void Init(const char* name);
    const char* GetName() const { return GetName(index); }
    bool IsValid() const { return index != -1; }
    bool IsBuiltin() const { return (unsigned)index >= 0x40000000u && index != -1; }

    // "<noninit>" for -1 and for an ordinary ID no name holds; the first
    // table name of a tagged slot. Stays valid for the registry's life.
    static const char* GetName(int id);

    bool operator==(const FastPropertyName& o) const { return index == o.index; }
    bool operator!=(const FastPropertyName& o) const { return index != o.index; }
    bool operator<(const FastPropertyName& o) const { return index < o.index; }

    // Stored as its name ("name"), never as the ID: reading registers the name.
    static const char* GetTypeString() { return "FastPropertyName"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        std::string name = TransferFunction::IsReading() ? std::string() : std::string(GetName());
        transfer.Transfer(name, "name");
        if (TransferFunction::IsReading())
        {
            index = -1;
            Init(name.c_str());
        }
    }
};

enum
{
    kFastPropertyBuiltinVector = 0x40000000,
    kFastPropertyBuiltinMatrix = (int)0x80000000,
    kFastPropertyBuiltinTexture = (int)0xC0000000,
    kFastPropertyBuiltinMask = (int)0xC0000000,
    kFastPropertyIndexMask = 0x3FFFFFFF
};

// Frees every name copy. Shader-system shutdown only: no lookup follows.
void CleanupFastPropertyNames();
