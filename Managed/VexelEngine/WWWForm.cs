using System;
using System.Collections;
using System.IO;
using System.Text;

namespace VexelEngine
{
    // Form fields posted as a URL-encoded body.
    public sealed class WWWForm
    {
        private ArrayList formData;
        private ArrayList fieldNames;

        public WWWForm()
        {
            formData = new ArrayList();
            fieldNames = new ArrayList();
        }

        public void AddField(string fieldName, string value)
        {
            AddField(fieldName, value, Encoding.UTF8);
        }

        public void AddField(string fieldName, string value, Encoding e)
        {
            fieldNames.Add(fieldName);
            formData.Add(e.GetBytes(value));
        }

        public Hashtable headers
        {
            get
            {
                Hashtable table = new Hashtable();
                table["Content-Type"] = "application/x-www-form-urlencoded";
                return table;
            }
        }

        public byte[] data
        {
            get
            {
                MemoryStream stream = new MemoryStream(1024);
                for (int i = 0; i < formData.Count; i++)
                {
                    byte[] name = WWWTranscoder.URLEncode(Encoding.UTF8.GetBytes((string)fieldNames[i]));
                    byte[] value = WWWTranscoder.URLEncode((byte[])formData[i]);
                    if (i > 0)
                        stream.WriteByte((byte)'&');
                    stream.Write(name, 0, name.Length);
                    stream.WriteByte((byte)'=');
                    stream.Write(value, 0, value.Length);
                }
                return stream.ToArray();
            }
        }
    }

    // Escapes bytes for URLs and form bodies.
    public static class WWWTranscoder
    {
        // The flag picks the first table; URLs use the second.
        private static byte[] lcHexChars = Encoding.ASCII.GetBytes("0123456789abcdef");
        private static byte[] ucHexChars = Encoding.ASCII.GetBytes("0123456789ABCDEF");
        private static byte urlEscapeChar = 37;
        private static byte urlSpace = 43;
        private static byte[] urlForbidden = Encoding.ASCII.GetBytes("@&;:<>=?\"'/\\!#%+$,{}|^[]`");

        public static byte[] Byte2Hex(byte b, byte[] hexChars)
        {
            byte[] pair = new byte[2];
            pair[0] = hexChars[b >> 4];
            pair[1] = hexChars[b & 15];
            return pair;
        }

        public static byte[] URLEncode(byte[] toEncode)
        {
            return Encode(toEncode, urlEscapeChar, urlSpace, urlForbidden, false);
        }

        public static byte[] Encode(byte[] input, byte escapeChar, byte space, byte[] forbidden, bool lowercase)
        {
            MemoryStream stream = new MemoryStream(input.Length * 2);
            for (int i = 0; i < input.Length; i++)
            {
                byte b = input[i];
                if (b == 32)
                {
                    stream.WriteByte(space);
                }
                else if (b < 32 || b > 126 || ByteArrayContains(forbidden, b))
                {
                    stream.WriteByte(escapeChar);
                    stream.Write(Byte2Hex(b, lowercase ? lcHexChars : ucHexChars), 0, 2);
                }
                else
                {
                    stream.WriteByte(b);
                }
            }
            return stream.ToArray();
        }

        private static bool ByteArrayContains(byte[] array, byte b)
        {
            for (int i = 0; i < array.Length; i++)
                if (array[i] == b)
                    return true;
            return false;
        }
    }
}
