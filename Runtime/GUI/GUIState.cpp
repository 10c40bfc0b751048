/*
 * Gives each control a stable ID by matching call-site hints from a cursor onwards, taking new IDs
 * from the one shared counter.
 */
#include "Runtime/GUI/GUIState.h"

GUIState& GetGUIState()
{
    static GUIState state;
    return state;
}

int IDList::CalculateNextFromHintList(int hint)
{
    const int count = (int)m_Entries.size();
    for (int i = m_Idx < 0 ? 0 : m_Idx; i < count; ++i)
    {
        if (m_Entries[i].hint != hint)
            continue;
        // Entries passed over stay behind the cursor: with hints 5, 6, 7, asking 7 then 6 appends
        // a new 6.
        m_Idx = i + 1;
        if (m_Entries[i].controlID != 0)
            return m_Entries[i].controlID;
        break;
    }
    GUIState& state = GetGUIState();
    const int id = state.nextControlID++;
    m_Entries.push_back(Entry{hint, id});
    m_Idx = (int)m_Entries.size();
    return id;
}

void IDList::SkipToControlID(int controlID)
{
    const int count = (int)m_Entries.size();
    for (int i = m_Idx < 0 ? 0 : m_Idx; i < count; ++i)
        if (m_Entries[i].controlID == controlID)
        {
            m_Idx = i;
            return;
        }
}
