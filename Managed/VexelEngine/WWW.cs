using System;
using System.Collections;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace VexelEngine
{
    // An HTTP request for a URL, with an optional body and headers; a
    // coroutine may yield it to wait until it is done. The object owns one
    // reference to the engine's download, given back by Dispose or when the
    // object is collected.
    [StructLayout(LayoutKind.Sequential)]
    public class WWW : IDisposable
    {
        // The engine's download; the coroutine scheduler reads it as the
        // object's first field.
        internal IntPtr m_Ptr;

        public WWW(string url)
            : this(url, null, null)
        {
        }

        public WWW(string url, WWWForm form)
        {
            Hashtable headers = form.headers;
            byte[] body = form.data;
            InitWWW(url, body, FlattenHeaders(headers));
        }

        public WWW(string url, byte[] postData, Hashtable headers)
        {
            InitWWW(url, postData, FlattenHeaders(headers));
        }

        // Keys and values alternate, in the table's enumeration order.
        private static string[] FlattenHeaders(Hashtable headers)
        {
            if (headers == null)
                return null;
            string[] flat = new string[headers.Count * 2];
            int k = 0;
            foreach (DictionaryEntry entry in headers)
            {
                flat[k * 2] = entry.Key.ToString();
                flat[k * 2 + 1] = entry.Value.ToString();
                k++;
            }
            return flat;
        }

        public void Dispose()
        {
            DestroyWWW(true);
        }

        ~WWW()
        {
            DestroyWWW(false);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void InitWWW(string url, byte[] postData, string[] iHeaders);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void DestroyWWW(bool cancel);

        // Null while there is none; a disposed request reads as cancelled.
        public extern string error { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // A new texture from the downloaded image on every call.
        public extern Texture2D texture { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }
}
