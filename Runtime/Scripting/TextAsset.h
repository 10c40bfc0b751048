#pragma once
#include "Runtime/BaseClasses/NamedObject.h"

#include <string>

// A text (or raw bytes) asset; scripts read it as a string or as bytes.
class TextAsset : public NamedObject
{
    REGISTER_DERIVED_CLASS(TextAsset, NamedObject)
    DECLARE_OBJECT_SERIALIZE(TextAsset)
public:
    TextAsset(BaseAllocator* allocator, ObjectCreationMode mode);

    // Stores the text. Text that is not raw bytes must be UTF-8: invalid text
    // keeps only its bytes 0-126, so scripts can still read it as a string.
    // Always true.
    virtual bool SetScript(const std::string& text, bool rawBytes);
    virtual bool SetScript(const std::string& text) { return SetScript(text, false); }
    const std::string& GetScript() const { return m_Script; }

    void SetPathName(const std::string& path) { m_PathName = path; }
    const std::string& GetPathName() const { return m_PathName; }

    // The managed class a script asset names; a plain text asset has none.
    virtual std::string GetScriptClassName() const { return std::string(); }

    void WakeUp(int mode) override {}

protected:
    std::string m_Script;
    std::string m_PathName;
};

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool IsWellFormedUTF8(const char* bytes, size_t length);
