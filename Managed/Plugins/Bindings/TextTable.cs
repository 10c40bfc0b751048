using System;
using System.Collections;
using VexelEngine;

// Every display text of the game by key, loaded from text assets: one entry
// a line, the key and the text split by the key separator. Nothing is
// trimmed; a later line of the same key wins.
public class TextTable
{
    static TextTable s_Instance;

    Hashtable texts = new Hashtable();
    Hashtable warned = new Hashtable();
    bool loaded;
    // A text asset that was lost (a damaged data file) while no other
    // loaded: each text shows its key, which says more than the placeholder.
    bool showKeys;
    // Counts loads, so that a caller may keep a text until the table changes.
    int version;

    public TextTable()
    {
        if (s_Instance == null)
            s_Instance = this;
    }

    public static TextTable Instance
    {
        get
        {
            if (s_Instance == null)
                new TextTable();
            return s_Instance;
        }
    }

    public void Load(TextAsset textAsset)
    {
        if (textAsset == null)
        {
            showKeys = true;
            Debug.LogWarning(PluginTexts.MissingTextAssetWarning);
            return;
        }
        LoadText(textAsset.text);
    }

    // The text of a text asset, as Load reads it.
    public void LoadText(string text)
    {
        foreach (string line in text.Split(PluginTexts.LineSeparator))
        {
            if (line.Length == 0)
                continue;
            string[] parts = line.Split(PluginTexts.KeySeparator);
            if (parts.Length >= 2)
                texts[parts[0]] = parts[1];
        }
        loaded = true;
        version++;
    }

    public int Version { get { return version; } }

    public string Get(string key)
    {
        object text = texts[key ?? ""];
        if (text == null)
        {
            // Said once a key: the placeholder on screen is easy to miss.
            if (!warned.ContainsKey(key ?? ""))
            {
                warned[key ?? ""] = true;
                Debug.LogWarning(PluginTexts.MissingTextWarning + "\"" + key + "\"");
            }
            return showKeys && !loaded ? key ?? "" : PluginTexts.MissingText;
        }
        return (string)text;
    }

    public bool IsLoaded()
    {
        return loaded;
    }
}
