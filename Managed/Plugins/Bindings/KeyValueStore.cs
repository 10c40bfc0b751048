using System;
using System.Collections.Generic;

public class KeyValueEntry
{
    public string key;
    public object value;
}

// Values passed between scenes while the game runs; nothing is stored on
// disk. Keys are compared as exact text, the first entry of a key counts.
public class KeyValueStore
{
    static KeyValueStore s_Instance;

    List<KeyValueEntry> entries = new List<KeyValueEntry>();

    public KeyValueStore()
    {
        if (s_Instance == null)
            s_Instance = this;
    }

    public static KeyValueStore Instance
    {
        get
        {
            if (s_Instance == null)
                new KeyValueStore();
            return s_Instance;
        }
    }

    KeyValueEntry Find(string key)
    {
        foreach (KeyValueEntry entry in entries)
            if (string.Equals(entry.key, key, StringComparison.Ordinal))
                return entry;
        return null;
    }

    public bool Contains(string key)
    {
        return Find(key) != null;
    }

    public void Set(string key, object value)
    {
        KeyValueEntry entry = Find(key);
        if (entry == null)
        {
            entry = new KeyValueEntry();
            entry.key = key;
            entries.Add(entry);
        }
        entry.value = value;
    }

    // Only for a key that is there: a missing one is a null-reference failure.
    public void SetExisting(string key, object value)
    {
        KeyValueEntry entry = Find(key);
        entry.value = value;
    }

    public void Clear()
    {
        entries = new List<KeyValueEntry>();
    }

    // The typed reads take the value as it was stored: no conversion.
    public int GetInt(string key)
    {
        KeyValueEntry entry = Find(key);
        return entry == null ? 0 : (int)entry.value;
    }

    public float GetFloat(string key)
    {
        KeyValueEntry entry = Find(key);
        return entry == null ? 0f : (float)entry.value;
    }

    public string GetString(string key)
    {
        KeyValueEntry entry = Find(key);
        return entry == null ? "" : (string)entry.value;
    }

    public bool GetBool(string key)
    {
        KeyValueEntry entry = Find(key);
        return entry == null ? false : (bool)entry.value;
    }
}
