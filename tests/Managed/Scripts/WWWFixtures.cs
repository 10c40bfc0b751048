using System;
using System.Collections;
using System.Text;
using VexelEngine;

namespace VexelTests
{
    public static class WWWFixtures
    {
        public static WWW Get(string url)
        {
            return new WWW(url);
        }

        public static WWW PostForm(string url)
        {
            WWWForm form = new WWWForm();
            form.AddField("name", "a b&c");
            form.AddField("city", "Z\u00fcrich");
            return new WWW(url, form);
        }

        public static WWW PostWithHeaders(string url)
        {
            Hashtable headers = new Hashtable();
            headers["X-Token"] = "t1";
            headers["X-Count"] = 3;
            return new WWW(url, new byte[] { 104, 105 }, headers);
        }

        public static string Read(WWW www)
        {
            string error = www.error;
            return error == null ? "null" : error;
        }

        public static Texture2D Texture(WWW www)
        {
            return www.texture;
        }

        public static string DisposeTwiceAndRead(WWW www)
        {
            www.Dispose();
            www.Dispose();
            string seen = www.error;
            try
            {
                Texture2D texture = www.texture;
                seen += "|no exception " + (texture == null);
            }
            catch (NullReferenceException e)
            {
                seen += "|" + e.Message;
            }
            return seen;
        }

        public static string FormBodies()
        {
            WWWForm empty = new WWWForm();
            WWWForm form = new WWWForm();
            form.AddField("a", "x~y*");
            form.AddField("q", "1/2=@");
            return "[" + Encoding.ASCII.GetString(empty.data) + "]" + empty.headers.Count + "|" +
                   Encoding.ASCII.GetString(form.data) + "|" + form.headers["Content-Type"];
        }
    }
}
