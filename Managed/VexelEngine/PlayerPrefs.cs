using System;
using System.Runtime.CompilerServices;

namespace VexelEngine
{
    // Raised by the setters when the store refuses a value.
    public class PlayerPrefsException : Exception
    {
        public PlayerPrefsException(string error)
            : base(error)
        {
        }
    }

    // Small settings kept between runs. A value reads back only as the type it
    // was stored with; anything else (or a missing key) gives the default.
    public sealed class PlayerPrefs
    {
        private const string kRefused = "Could not store the player preference: the store refused the value.";

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool TrySetInt(string key, int value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool TrySetFloat(string key, float value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool TrySetSetString(string key, string value);

        public static void SetInt(string key, int value)
        {
            if (!TrySetInt(key, value))
                throw new PlayerPrefsException(kRefused);
        }

        public static void SetFloat(string key, float value)
        {
            if (!TrySetFloat(key, value))
                throw new PlayerPrefsException(kRefused);
        }

        public static void SetString(string key, string value)
        {
            if (!TrySetSetString(key, value))
                throw new PlayerPrefsException(kRefused);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int GetInt(string key, int defaultValue);

        public static int GetInt(string key)
        {
            return GetInt(key, 0);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float GetFloat(string key, float defaultValue);

        public static float GetFloat(string key)
        {
            return GetFloat(key, 0.0f);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string GetString(string key, string defaultValue);

        public static string GetString(string key)
        {
            return GetString(key, "");
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool HasKey(string key);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DeleteAll();

        // Writes the preferences to their file now (a temporary file renamed
        // over the old one), rather than when the player pauses or quits.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Save();
    }
}
