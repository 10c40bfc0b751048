#pragma once
#include <cstdint>
#include <vector>

// The control IDs one GUI owner asked for, by call-site hint, in the order it
// asked: the same controls asked for in the same order get the same IDs on
// every event. Entries are never removed.
class IDList
{
public:
    struct Entry
    {
        int32_t hint;
        int32_t controlID;
    };

    void ResetIdx() { m_Idx = 0; }
    int CalculateNextFromHintList(int hint);
    // The cursor lands on the entry (not after it), so asking for its hint
    // next answers the same ID.
    void SkipToControlID(int controlID);

    int GetIdx() const { return m_Idx; }
    const std::vector<Entry>& GetEntries() const { return m_Entries; }
    void Clear()
    {
        m_Idx = 0;
        std::vector<Entry>().swap(m_Entries);
    }

private:
    int32_t m_Idx = 0;
    std::vector<Entry> m_Entries;
};

// The process-wide GUI record: one ID counter for every list (IDs are never
// reused), and the list of the in-game windows with its managed wrapper.
struct GUIState
{
    int32_t nextControlID = 1;
    IDList inGameWindowsIDList;
    uint32_t inGameWindowsIDListHandle = 0; // strong GC handle; 0 none
};

GUIState& GetGUIState();
