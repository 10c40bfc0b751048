// The chunk grid builder's table from grid keys to the chunks placed there:
// an open-addressed hash table over int keys. A row crossing asks it about
// every cell of the old and the new window; the generic dictionary spends
// two comparer calls on each of those questions, this table a few array
// reads.
public sealed class ChunkTable
{
    const int kFirstCapacity = 256;

    int[] m_Keys = new int[kFirstCapacity];
    WorldChunk[] m_Chunks = new WorldChunk[kFirstCapacity];
    bool[] m_Used = new bool[kFirstCapacity];
    int m_Mask = kFirstCapacity - 1;
    int m_Shift = 24;
    int m_Count;

    public int Count
    {
        get { return m_Count; }
    }

    // Removals so far (a cleared table counts one): whoever remembers which
    // keys are present can tell whether any may have gone since.
    public int Removals
    {
        get { return m_Removals; }
    }

    int m_Removals;

    // Fibonacci hashing: neighbouring cells (keys differing in their low
    // bits or by whole rows) spread over the table.
    int Home(int key)
    {
        return (int)(((uint)key * 2654435769u) >> m_Shift);
    }

    // The slot holding the key, or -1.
    int Find(int key)
    {
        int[] keys = m_Keys;
        bool[] used = m_Used;
        int mask = m_Mask;
        int i = (int)(((uint)key * 2654435769u) >> m_Shift);
        while (used[i])
        {
            if (keys[i] == key)
                return i;
            i = (i + 1) & mask;
        }
        return -1;
    }

    // Its own small loop, not Find inlined: a row crossing asks it for
    // every cell, and in a small method the runtime keeps the probe's
    // values in registers.
    public bool ContainsKey(int key)
    {
        int[] keys = m_Keys;
        bool[] used = m_Used;
        int mask = m_Mask;
        int i = (int)(((uint)key * 2654435769u) >> m_Shift);
        while (used[i])
        {
            if (keys[i] == key)
                return true;
            i = (i + 1) & mask;
        }
        return false;
    }

    public bool TryGetValue(int key, out WorldChunk chunk)
    {
        int i = Find(key);
        if (i < 0)
        {
            chunk = null;
            return false;
        }
        chunk = m_Chunks[i];
        return true;
    }

    // Adds the key or replaces its chunk.
    public void Set(int key, WorldChunk chunk)
    {
        int i = Home(key);
        while (m_Used[i])
        {
            if (m_Keys[i] == key)
            {
                m_Chunks[i] = chunk;
                return;
            }
            i = (i + 1) & m_Mask;
        }
        m_Used[i] = true;
        m_Keys[i] = key;
        m_Chunks[i] = chunk;
        m_Count++;
        if (m_Count * 2 > m_Keys.Length)
            Grow();
    }

    public bool Remove(int key)
    {
        int i = Find(key);
        if (i < 0)
            return false;
        // Backward-shift deletion: the entries after the hole that would no
        // longer be reached from their home slot move into it, so lookups
        // never need markers of removed entries.
        int mask = m_Mask;
        int hole = i;
        int j = i;
        while (true)
        {
            j = (j + 1) & mask;
            if (!m_Used[j])
                break;
            int home = Home(m_Keys[j]);
            // Entry j stays when its home lies cyclically in (hole, j].
            bool stays = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
            if (stays)
                continue;
            m_Keys[hole] = m_Keys[j];
            m_Chunks[hole] = m_Chunks[j];
            hole = j;
        }
        m_Used[hole] = false;
        m_Chunks[hole] = null;
        m_Count--;
        m_Removals++;
        return true;
    }

    public void Clear()
    {
        System.Array.Clear(m_Keys, 0, m_Keys.Length);
        System.Array.Clear(m_Chunks, 0, m_Chunks.Length);
        System.Array.Clear(m_Used, 0, m_Used.Length);
        m_Count = 0;
        m_Removals++;
    }

    void Grow()
    {
        int[] keys = m_Keys;
        WorldChunk[] chunks = m_Chunks;
        bool[] used = m_Used;
        int capacity = keys.Length * 2;
        m_Keys = new int[capacity];
        m_Chunks = new WorldChunk[capacity];
        m_Used = new bool[capacity];
        m_Mask = capacity - 1;
        m_Shift--;
        m_Count = 0;
        for (int i = 0; i < keys.Length; i++)
        {
            if (used[i])
                Set(keys[i], chunks[i]);
        }
    }
}
