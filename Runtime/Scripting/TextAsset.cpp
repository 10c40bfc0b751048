/*
 * Tests an asset's text for UTF-8 before storing it. SetScript consults IsWellFormedUTF8 unless
 * the caller marks the text as raw bytes, and filters the text byte by byte when the test fails.
 * Transfer serializes the stored strings without testing them again.
 */
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Serialize/SerializeUtility.h"

TextAsset::TextAsset(BaseAllocator* allocator, ObjectCreationMode mode)
    : NamedObject(allocator, mode)
{
}

bool IsWellFormedUTF8(const char* bytes, size_t length)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
    size_t i = 0;
    while (i < length)
    {
        const unsigned char c = p[i];
        if (c < 0x80)
        {
            i++;
            continue;
        }
        int extra;
        unsigned int value;
        unsigned int minimum;
        if ((c & 0xE0) == 0xC0)
            extra = 1, value = c & 0x1F, minimum = 0x80;
        else if ((c & 0xF0) == 0xE0)
            extra = 2, value = c & 0x0F, minimum = 0x800;
        else if ((c & 0xF8) == 0xF0)
            extra = 3, value = c & 0x07, minimum = 0x10000;
        else
            return false;
        // A sequence takes extra + 1 bytes, so one cut off at the end fails before its missing
        // bytes are read: for a final E2 82, extra is 2 and length - i is 2.
        if (length - i <= (size_t)extra)
            return false;
        for (int k = 1; k <= extra; k++)
        {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            value = (value << 6) | (p[i + k] & 0x3F);
        }
        // C0 80 decodes to 0, below its minimum 0x80, and ED A0 80 to the surrogate 0xD800: both
        // fail.
        if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

bool TextAsset::SetScript(const std::string& text, bool rawBytes)
{
    if (rawBytes || IsWellFormedUTF8(text.data(), text.size()))
    {
        m_Script = text;
        return true;
    }
    m_Script.clear();
    for (char c : text)
    {
        if ((unsigned char)c <= 126)
            m_Script.push_back(c);
    }
    return true;
}

template<class TransferFunction>
void TextAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Script, "m_Script", kHiddenFieldMask);
    transfer.Transfer(m_PathName, "m_PathName", kHiddenFieldMask);
}

IMPLEMENT_CLASS(TextAsset)
IMPLEMENT_OBJECT_SERIALIZE(TextAsset)
