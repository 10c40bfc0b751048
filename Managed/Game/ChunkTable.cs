using System.Runtime.CompilerServices;

// The chunk grid builder's table from grid keys to the chunks placed there:
// an open-addressed hash table over int keys. A row crossing asks it about
// every cell of the old and the new window; the generic dictionary spends
// two comparer calls on each of those questions, this table a few array
// reads.
public sealed class ChunkTable
{
    const int kFirstCapacity = 256;

    // A slot's key, use and chunk side by side: one probe reads one place,
    // and a chunk stored into a slot needs no array type check (a call).
    struct Slot
    {
        public int key;
        public bool used;
        public WorldChunk chunk;
    }

    Slot[] m_Slots = new Slot[kFirstCapacity];
    int m_Mask = kFirstCapacity - 1;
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

    // A cell's home slot: eight slots a row, less its column (the key's
    // high 16 bits times eight, less its low ones). A row's cells lie in
    // neighbouring slots, one or two cache lines, so filling a row and
    // releasing one touch few lines of the table; with a window up to
    // eight columns wide an empty slot is left between rows, which ends
    // every probe within the row. The columns run down the slots: a prune
    // releases a row from its first column on, and each removal is then
    // the row's last slot, with no entry after it to shift.
    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    static int Home(int key, int mask)
    {
        return (((key >> 16) << 3) - key) & mask;
    }

    // The slot holding the key, or -1. Each probe names its slot once by
    // reference: every slots[i] written out again is another bounds check
    // and address sum in the runtime's code.
    int Find(int key)
    {
        Slot[] slots = m_Slots;
        int mask = m_Mask;
        int i = Home(key, mask);
        while (true)
        {
            ref Slot slot = ref slots[i];
            if (!slot.used)
                return -1;
            if (slot.key == key)
                return i;
            i = (i + 1) & mask;
        }
    }

    // Its own small loop, not Find inlined: a row crossing asks it for
    // every cell, and in a small method the runtime keeps the probe's
    // values in registers.
    public bool ContainsKey(int key)
    {
        Slot[] slots = m_Slots;
        int mask = m_Mask;
        int i = Home(key, mask);
        while (true)
        {
            ref Slot slot = ref slots[i];
            if (!slot.used)
                return false;
            if (slot.key == key)
                return true;
            i = (i + 1) & mask;
        }
    }

    public bool TryGetValue(int key, out WorldChunk chunk)
    {
        int i = Find(key);
        if (i < 0)
        {
            chunk = null;
            return false;
        }
        chunk = m_Slots[i].chunk;
        return true;
    }

    // Adds the key or replaces its chunk.
    public void Set(int key, WorldChunk chunk)
    {
        Slot[] slots = m_Slots;
        int mask = m_Mask;
        int i = Home(key, mask);
        while (true)
        {
            ref Slot slot = ref slots[i];
            if (!slot.used)
            {
                slot.used = true;
                slot.key = key;
                slot.chunk = chunk;
                break;
            }
            if (slot.key == key)
            {
                slot.chunk = chunk;
                m_Version++;
                return;
            }
            i = (i + 1) & mask;
        }
        m_Count++;
        m_Version++;
        if (m_Count * 2 > slots.Length)
            Grow();
    }

    // Changes so far: a slot found while this stays the same still holds
    // what it held.
    public int Version
    {
        get { return m_Version; }
    }

    int m_Version;

    // The slot holding the key, or -1; its chunk and its removal follow.
    public int SlotOf(int key)
    {
        return Find(key);
    }

    // SlotOf and ChunkInSlot in one call (null with slot -1 when the key is
    // not held).
    public int SlotOf(int key, out WorldChunk chunk)
    {
        Slot[] slots = m_Slots;
        int mask = m_Mask;
        int i = Home(key, mask);
        while (true)
        {
            ref Slot slot = ref slots[i];
            if (!slot.used)
            {
                chunk = null;
                return -1;
            }
            if (slot.key == key)
            {
                chunk = slot.chunk;
                return i;
            }
            i = (i + 1) & mask;
        }
    }

    public WorldChunk ChunkInSlot(int slot)
    {
        return m_Slots[slot].chunk;
    }

    public bool Remove(int key)
    {
        int i = Find(key);
        if (i < 0)
            return false;
        RemoveSlot(i);
        return true;
    }

    public void RemoveSlot(int i)
    {
        // Backward-shift deletion: the entries after the hole that would no
        // longer be reached from their home slot move into it, so lookups
        // never need markers of removed entries.
        Slot[] slots = m_Slots;
        int mask = m_Mask;
        int hole = i;
        int j = i;
        while (true)
        {
            j = (j + 1) & mask;
            ref Slot next = ref slots[j];
            if (!next.used)
                break;
            int home = Home(next.key, mask);
            // Entry j stays when its home lies cyclically in (hole, j].
            bool stays = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
            if (stays)
                continue;
            ref Slot moved = ref slots[hole];
            moved.key = next.key;
            moved.chunk = next.chunk;
            hole = j;
        }
        ref Slot emptied = ref slots[hole];
        emptied.used = false;
        emptied.chunk = null;
        m_Count--;
        m_Removals++;
        m_Version++;
    }

    public void Clear()
    {
        System.Array.Clear(m_Slots, 0, m_Slots.Length);
        m_Count = 0;
        m_Removals++;
        m_Version++;
    }

    void Grow()
    {
        Slot[] old = m_Slots;
        int capacity = old.Length * 2;
        m_Slots = new Slot[capacity];
        m_Mask = capacity - 1;
        m_Count = 0;
        for (int i = 0; i < old.Length; i++)
        {
            if (old[i].used)
                Set(old[i].key, old[i].chunk);
        }
    }
}
