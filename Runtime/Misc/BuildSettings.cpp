/*
 * Turns the stored build description into what the runtime asks for: a comparable engine version,
 * and the file name and display name of each level. Loading fills the level list and version
 * string, then WakeUp derives the path list and the number from them, so the lookups are
 * meaningful only after it has run. The two lists are kept the same length, so one index serves
 * both.
 */
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

#include <cstdio>

namespace
{
    int DigitValue(char c) { return c - '0'; }

    // The values rise from d to f so that comparing whole numbers ranks the kinds; f and r rank
    // the same, and an unknown letter ranks lowest.
    int KindValue(char kind)
    {
        switch (kind)
        {
        case 'd': case 'D': return 0x2;
        case 'a': case 'A': return 0x4;
        case 'b': case 'B': return 0x6;
        case 'f': case 'F': case 'r': case 'R': return 0x8;
        default: return 0;
        }
    }
}

// Packs one decimal digit into each four bits, most significant part first, so a plain integer
// comparison orders versions. "3.4.0f5" becomes 0x03408005, and "1.6.0", with no letter, becomes
// 0x01608000. An empty string gives 0.
SInt32 GetNumericVersion(const std::string& s)
{
    if (s.empty())
        return 0;
    size_t n = s.size();
    size_t i = 0;
    // Past the end this yields a zero character, which fails the digit test below without reading
    // outside the string.
    auto at = [&](size_t k) -> char { return k < n ? s[k] : '\0'; };

    int major = DigitValue(s[i++]);
    // A second major digit only when it is 0-8: "19" and the like stay one digit
    // followed by a kind letter.
    if (at(i) >= '0' && at(i) <= '8')
        major = major * 10 + DigitValue(s[i++]);
    int minor = 0, patch = 0, build = 0;
    // A version without a kind letter counts as a final release.
    char kind = 'r';
    bool haveKind = false;

    if (i < n)
    {
        if (s[i] != '.')
        {
            kind = s[i++];
            haveKind = true;
        }
        else if (++i < n)
        {
            minor = DigitValue(s[i++]);
            if (i < n)
            {
                if (s[i] != '.')
                {
                    kind = s[i++];
                    haveKind = true;
                }
                else if (++i < n)
                {
                    patch = DigitValue(s[i++]);
                    if (i < n)
                    {
                        kind = s[i++];
                        haveKind = true;
                    }
                }
            }
        }
    }
    if (haveKind)
    {
        // Takes at most three digits, the room the build number has: "f12" ends in 0x012.
        for (int k = 0; k < 3 && i < n; ++k)
            build = build * 10 + DigitValue(s[i++]);
    }

    // The second modulo brings negative values into 0 to 9 as well (-2 becomes 8), so no part can
    // spill into its neighbour's bits.
    auto digit = [](int v) { return static_cast<UInt32>(((v % 10) + 10) % 10); };
    UInt32 value = 0;
    value |= digit(major / 10) << 28;
    value |= digit(major) << 24;
    value |= digit(minor) << 20;
    value |= digit(patch) << 16;
    value |= static_cast<UInt32>(KindValue(kind)) << 12;
    value |= digit(build / 100) << 8;
    value |= digit(build / 10) << 4;
    value |= digit(build);
    return static_cast<SInt32>(value);
}

BuildSettings::BuildSettings(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode)
{
    // Gives the default version a number before anything is loaded; WakeUp computes it again from
    // the loaded string.
    m_IntVersion = GetNumericVersion(m_Version);
}

BuildSettings::~BuildSettings()
{
}

void BuildSettings::WakeUp(int mode)
{
    Super::WakeUp(mode);
    // Copied for its length only: each element is overwritten below.
    m_LevelPaths = levels;
    if (levels.empty())
    {
        // Content built without a level list still has its first level in
        // "mainData".
        m_LevelPaths.assign(1, "mainData");
        // Keeps the level count at 1, in step with the one path above.
        levels.push_back(std::string());
    }
    else
    {
        m_LevelPaths[0] = "mainData";
        char name[32];
        for (size_t i = 1; i < m_LevelPaths.size(); ++i)
        {
            // The numbering lags the index by one because level 0 lives in "mainData": index 1 is
            // "level0", index 2 is "level1".
            snprintf(name, sizeof name, "level%d", static_cast<int>(i - 1));
            m_LevelPaths[i] = name;
        }
    }
    m_IntVersion = GetNumericVersion(m_Version);
}

std::string BuildSettings::GetLevelPathName(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_LevelPaths.size()))
        return std::string();
    return m_LevelPaths[index];
}

std::string BuildSettings::GetLevelName(int index) const
{
    if (index < 0 || index >= static_cast<int>(levels.size()))
        return std::string();
    return DeletePathNameExtension(GetLastPathNameComponent(levels[index]));
}

// Compares without regard to case, on the name stripped of folder and extension. When two levels
// share a name the first wins; -1 means none matched.
int BuildSettings::GetLevelIndex(const std::string& name) const
{
    for (int i = 0; i < static_cast<int>(levels.size()); ++i)
        if (StrICmp(GetLevelName(i), name) == 0)
            return i;
    return -1;
}

// The order of the fields is part of the stored layout. Eight bools come before Align, which
// restores the alignment for the strings after them.
template<class TransferFunction>
void BuildSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(levels, "levels");
    transfer.Transfer(m_UnusedFlags[0], "m_UnusedFlag0");
    transfer.Transfer(m_UnusedFlags[1], "m_UnusedFlag1");
    transfer.Transfer(m_UnusedFlags[2], "m_UnusedFlag2");
    transfer.Transfer(m_UnusedFlags[3], "m_UnusedFlag3");
    transfer.Transfer(m_UnusedFlags[4], "m_UnusedFlag4");
    transfer.Transfer(m_UnusedFlags[5], "m_UnusedFlag5");
    transfer.Transfer(enableDynamicBatching, "enableDynamicBatching");
    transfer.Transfer(m_UnusedFlags[6], "m_UnusedFlag6");
    transfer.Align();
    transfer.Transfer(m_Version, "m_Version");
    transfer.Transfer(m_UnusedString, "m_UnusedString");
}

BuildSettings& GetBuildSettings()
{
    // The cast is unchecked, so this slot of the context must hold a BuildSettings.
    return static_cast<BuildSettings&>(GetManagerFromContext(ManagerContext::kBuildSettings));
}

BuildSettings* GetBuildSettingsPtr()
{
    return static_cast<BuildSettings*>(GetManagerPtrFromContext(ManagerContext::kBuildSettings));
}

IMPLEMENT_CLASS(BuildSettings)
IMPLEMENT_OBJECT_SERIALIZE(BuildSettings)
