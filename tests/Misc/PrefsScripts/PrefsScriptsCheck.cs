using System;
using System.Collections;
using VexelEngine;

// The preferences as scripts see them, across a restart of the player: the
// first run starts with an empty store and leaves values behind, the second
// finds them (the runner keeps the store between the two runs only).
public class PrefsScriptsCheck : SceneCheck
{
    const string kName = "Zo\u00eb \u2603 \u65e5\u672c";

    protected override IEnumerator Run()
    {
        if (Environment.GetEnvironmentVariable("VEXEL_SCENE_RUN") == "2")
            AfterRestart();
        else
            FirstRun();
        yield return null;
    }

    void FirstRun()
    {
        Check(!PlayerPrefs.HasKey("count"), "a fresh store has no keys");
        // Never stored: the one-argument getters give 0, 0.0 and "" (not null).
        CheckEqual(0, PlayerPrefs.GetInt("never"), "missing int");
        CheckEqual(0f, PlayerPrefs.GetFloat("never"), "missing float");
        CheckEqual("", PlayerPrefs.GetString("never"), "missing string");
        Check(PlayerPrefs.GetString("never") != null, "a missing string is not null");
        CheckEqual(7, PlayerPrefs.GetInt("never", 7), "missing int, own default");
        CheckEqual("d", PlayerPrefs.GetString("never", "d"), "missing string, own default");

        // A value reads back only as the type it was stored with.
        PlayerPrefs.SetInt("count", 3);
        CheckEqual(3, PlayerPrefs.GetInt("count"), "int");
        CheckEqual(1.5f, PlayerPrefs.GetFloat("count", 1.5f), "an int read as a float gives the default");
        CheckEqual("s", PlayerPrefs.GetString("count", "s"), "an int read as a string gives the default");
        Check(PlayerPrefs.HasKey("count"), "HasKey whatever the type");
        PlayerPrefs.SetFloat("volume", 2.5f);
        CheckEqual(2.5f, PlayerPrefs.GetFloat("volume"), "float");
        CheckEqual(7, PlayerPrefs.GetInt("volume", 7), "a float read as an int gives the default");
        PlayerPrefs.SetString(kName, kName);
        CheckEqual(kName, PlayerPrefs.GetString(kName), "non-ASCII key and value");
        PlayerPrefs.SetString("nothing", null);
        CheckEqual("", PlayerPrefs.GetString("nothing", "d"), "a null string is stored as the empty one");
        Check(PlayerPrefs.TrySetInt("count", -4), "the store takes a value");
        CheckEqual(-4, PlayerPrefs.GetInt("count"), "a try-setter stores");

        // DeleteAll clears every key, the engine's own too.
        PlayerPrefs.DeleteAll();
        Check(!PlayerPrefs.HasKey("count") && !PlayerPrefs.HasKey("volume") && !PlayerPrefs.HasKey(kName) && !PlayerPrefs.HasKey("nothing"),
              "DeleteAll removes every key");
        CheckEqual(0, PlayerPrefs.GetInt("count"), "a deleted int reads as the default");

        // What the next run must find.
        PlayerPrefs.SetInt("count", 12);
        PlayerPrefs.SetFloat("volume", 0.25f);
        PlayerPrefs.SetString(kName, "kept");
        PlayerPrefs.SetString("deleted", "only until DeleteAll");
        PlayerPrefs.DeleteAll();
        PlayerPrefs.SetInt("count", 12);
        PlayerPrefs.SetFloat("volume", 0.25f);
        PlayerPrefs.SetString(kName, "kept");
    }

    void AfterRestart()
    {
        CheckEqual(12, PlayerPrefs.GetInt("count"), "an int survives the restart");
        CheckEqual(0.25f, PlayerPrefs.GetFloat("volume"), "a float survives the restart");
        CheckEqual("kept", PlayerPrefs.GetString(kName), "a string under a non-ASCII key survives the restart");
        CheckEqual(5, PlayerPrefs.GetInt("volume", 5), "its type survives too");
        Check(!PlayerPrefs.HasKey("deleted"), "a key deleted before quitting stays deleted");
    }
}
