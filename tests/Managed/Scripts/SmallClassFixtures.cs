using System;
using VexelEngine;

namespace VexelTests
{
    public static class PrefsFixtures
    {
        // Each setter against a store that refuses keys starting "locked":
        // the try-setter says false, the setter throws, nothing is stored.
        public static string Refused()
        {
            string seen = PlayerPrefs.TrySetSetString("locked.name", "x") + "|" + PlayerPrefs.TrySetInt("locked.n", 1)
                + "|" + PlayerPrefs.TrySetFloat("locked.f", 1f);
            string[] messages = new string[3];
            try { PlayerPrefs.SetString("locked.name", "x"); } catch (PlayerPrefsException e) { messages[0] = e.Message; }
            try { PlayerPrefs.SetInt("locked.n", 1); } catch (PlayerPrefsException e) { messages[1] = e.Message; }
            try { PlayerPrefs.SetFloat("locked.f", 1f); } catch (PlayerPrefsException e) { messages[2] = e.Message; }
            seen += "|" + (messages[0] != null && messages[0].Length > 0 && messages[0] == messages[1] && messages[1] == messages[2]);
            seen += "|" + PlayerPrefs.HasKey("locked.name") + "|" + PlayerPrefs.HasKey("locked.n") + "|" + PlayerPrefs.HasKey("locked.f");
            // A key the store takes still works, through both paths.
            PlayerPrefs.SetString("open", "yes");
            seen += "|" + PlayerPrefs.TrySetInt("open.n", 4) + "|" + PlayerPrefs.GetString("open") + "|" + PlayerPrefs.GetInt("open.n");
            return seen;
        }
    }
}

namespace VexelTests
{
    public static class BundleFixtures
    {
        // The request's bundle as scripts read it: its name, or "null".
        public static string BundleName(AssetBundleCreateRequest request)
        {
            AssetBundle bundle = request.assetBundle;
            return bundle == null ? "null" : bundle.name;
        }
    }
}
