using System;
using System.Collections;
using System.Globalization;
using System.Text;
using VexelEngine;

// The plug-ins' JSON reader and writer. Objects read as hashtables, arrays
// as array lists, numbers as doubles. The reader is forgiving about commas
// (skipped wherever they stand) and ignores text after the first value; any
// other fault makes Decode return null with LastErrorIndex at the fault.
// Numbers are read and written in the invariant culture: the text is JSON,
// not the user's locale.
public class JsonCodec
{
    const int TokenNone = 0;
    const int TokenObjectStart = 1;
    const int TokenObjectEnd = 2;
    const int TokenArrayStart = 3;
    const int TokenArrayEnd = 4;
    const int TokenColon = 5;
    const int TokenComma = 6;
    const int TokenString = 7;
    const int TokenNumber = 8;
    const int TokenTrue = 9;
    const int TokenFalse = 10;
    const int TokenNull = 11;

    const int WriterCapacity = 2000;
    // Arrays and objects nested deeper than this are refused: the reader
    // recurses per level, and a remote answer must not exhaust the stack.
    public const int MaxDepth = 512;

    static JsonCodec s_Instance;
    // One builder serves every string value read: a string is built in it
    // and copied out, rather than a builder of its own each.
    [ThreadStatic] static StringBuilder s_StringBuilder;

    string lastText = "";
    int lastErrorIndex = -1;

    static JsonCodec Instance
    {
        get
        {
            if (s_Instance == null)
                s_Instance = new JsonCodec();
            return s_Instance;
        }
    }

    public static object Decode(string text)
    {
        JsonCodec codec = Instance;
        codec.lastText = text;
        if (text == null)
            return null;
        char[] chars = text.ToCharArray();
        int index = 0;
        bool success = true;
        object value = ReadValue(chars, ref index, ref success, 0);
        codec.lastErrorIndex = success ? -1 : index;
        return success ? value : null;
    }

    public static string Encode(object value)
    {
        StringBuilder builder = new StringBuilder(WriterCapacity);
        return WriteValue(value, builder, 0) ? builder.ToString() : null;
    }

    public static bool LastDecodeSucceeded()
    {
        return Instance.lastErrorIndex == -1;
    }

    public static int LastErrorIndex()
    {
        return Instance.lastErrorIndex;
    }

    // The text around the last fault: five characters before it to fifteen
    // after it.
    public static string LastErrorSnippet()
    {
        JsonCodec codec = Instance;
        if (codec.lastErrorIndex == -1 || codec.lastText == null)
            return "";
        int start = Math.Max(codec.lastErrorIndex - 5, 0);
        int end = Math.Min(codec.lastErrorIndex + 15, codec.lastText.Length - 1);
        if (end < start)
            return "";
        return codec.lastText.Substring(start, end - start + 1);
    }

    // A hashtable as an object or an array list as an array; anything else
    // writes nothing and answers false.
    public static bool WriteContainer(object value, StringBuilder builder)
    {
        if (value is Hashtable)
            return WriteObject((Hashtable)value, builder, 1);
        if (value is ArrayList)
            return WriteArray((ArrayList)value, builder, 1);
        return false;
    }

    // Reading

    static void SkipWhitespace(char[] json, ref int index)
    {
        while (index < json.Length)
        {
            char c = json[index];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                break;
            index++;
        }
    }

    static int ReadToken(char[] json, ref int index)
    {
        SkipWhitespace(json, ref index);
        if (index == json.Length)
            return TokenNone;
        char c = json[index];
        index++;
        switch (c)
        {
            case '"': return TokenString;
            case ',': return TokenComma;
            case ':': return TokenColon;
            case '[': return TokenArrayStart;
            case ']': return TokenArrayEnd;
            case '{': return TokenObjectStart;
            case '}': return TokenObjectEnd;
            case '-':
            case '0': case '1': case '2': case '3': case '4':
            case '5': case '6': case '7': case '8': case '9':
                return TokenNumber;
        }
        index--;
        int remaining = json.Length - index;
        if (remaining >= 5 && json[index] == 'f' && json[index + 1] == 'a' && json[index + 2] == 'l' && json[index + 3] == 's' && json[index + 4] == 'e')
        {
            index += 5;
            return TokenFalse;
        }
        if (remaining >= 4 && json[index] == 't' && json[index + 1] == 'r' && json[index + 2] == 'u' && json[index + 3] == 'e')
        {
            index += 4;
            return TokenTrue;
        }
        if (remaining >= 4 && json[index] == 'n' && json[index + 1] == 'u' && json[index + 2] == 'l' && json[index + 3] == 'l')
        {
            index += 4;
            return TokenNull;
        }
        return TokenNone;
    }

    static int PeekToken(char[] json, int index)
    {
        int copy = index;
        return ReadToken(json, ref copy);
    }

    static object ReadValue(char[] json, ref int index, ref bool success, int depth)
    {
        switch (PeekToken(json, index))
        {
            case TokenString:
                return ReadString(json, ref index, ref success);
            case TokenNumber:
                return ReadNumber(json, ref index, ref success);
            case TokenObjectStart:
                if (depth == MaxDepth)
                    return TooDeep(json, ref index, ref success);
                return ReadObject(json, ref index, ref success, depth + 1);
            case TokenArrayStart:
                if (depth == MaxDepth)
                    return TooDeep(json, ref index, ref success);
                return ReadArray(json, ref index, ref success, depth + 1);
            case TokenTrue:
                ReadToken(json, ref index);
                return true;
            case TokenFalse:
                ReadToken(json, ref index);
                return false;
            case TokenNull:
                ReadToken(json, ref index);
                return null;
        }
        SkipWhitespace(json, ref index);
        success = false;
        return null;
    }

    static object TooDeep(char[] json, ref int index, ref bool success)
    {
        SkipWhitespace(json, ref index);
        Debug.LogError("JsonCodec: arrays and objects nested deeper than " + MaxDepth + " levels at index " + index +
                       "; the text decodes to null");
        success = false;
        return null;
    }

    static Hashtable ReadObject(char[] json, ref int index, ref bool success, int depth)
    {
        Hashtable table = new Hashtable();
        ReadToken(json, ref index);
        for (;;)
        {
            int token = PeekToken(json, index);
            if (token == TokenNone)
            {
                SkipWhitespace(json, ref index);
                success = false;
                return null;
            }
            if (token == TokenComma)
            {
                ReadToken(json, ref index);
                continue;
            }
            if (token == TokenObjectEnd)
            {
                ReadToken(json, ref index);
                return table;
            }
            string key = ReadString(json, ref index, ref success);
            if (key == null)
                return null;
            if (ReadToken(json, ref index) != TokenColon)
            {
                index--;
                success = false;
                return null;
            }
            object value = ReadValue(json, ref index, ref success, depth);
            if (!success)
                return null;
            table[key] = value;
        }
    }

    static ArrayList ReadArray(char[] json, ref int index, ref bool success, int depth)
    {
        ArrayList list = new ArrayList();
        ReadToken(json, ref index);
        for (;;)
        {
            int token = PeekToken(json, index);
            if (token == TokenNone)
            {
                SkipWhitespace(json, ref index);
                success = false;
                return null;
            }
            if (token == TokenComma)
            {
                ReadToken(json, ref index);
                continue;
            }
            if (token == TokenArrayEnd)
            {
                ReadToken(json, ref index);
                return list;
            }
            object value = ReadValue(json, ref index, ref success, depth);
            if (!success)
                return null;
            list.Add(value);
        }
    }

    static int HexValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // Four hex digits at index, or -1.
    static int ReadHex4(char[] json, int index)
    {
        if (json.Length - index < 4)
            return -1;
        int code = 0;
        for (int i = 0; i < 4; i++)
        {
            int digit = HexValue(json[index + i]);
            if (digit < 0)
                return -1;
            code = code * 16 + digit;
        }
        return code;
    }

    static string ReadString(char[] json, ref int index, ref bool success)
    {
        StringBuilder text = s_StringBuilder;
        if (text == null)
            text = s_StringBuilder = new StringBuilder(64);
        text.Length = 0;
        SkipWhitespace(json, ref index);
        index++;
        while (index < json.Length)
        {
            char c = json[index++];
            if (c == '"')
                return text.ToString();
            if (c != '\\')
            {
                text.Append(c);
                continue;
            }
            if (index == json.Length)
                break;
            c = json[index++];
            switch (c)
            {
                case '"': text.Append('"'); break;
                case '\\': text.Append('\\'); break;
                case '/': text.Append('/'); break;
                case 'b': text.Append('\b'); break;
                case 'f': text.Append('\f'); break;
                case 'n': text.Append('\n'); break;
                case 'r': text.Append('\r'); break;
                case 't': text.Append('\t'); break;
                case 'u':
                {
                    int code = ReadHex4(json, index);
                    if (code < 0)
                    {
                        success = false;
                        return null;
                    }
                    index += 4;
                    // A surrogate pair is two escapes; a half without its
                    // other half is no character.
                    if (code >= 0xD800 && code <= 0xDBFF)
                    {
                        int low = json.Length - index >= 6 && json[index] == '\\' && json[index + 1] == 'u' ? ReadHex4(json, index + 2) : -1;
                        if (low >= 0xDC00 && low <= 0xDFFF)
                        {
                            text.Append((char)code);
                            text.Append((char)low);
                            index += 6;
                        }
                        else
                            text.Append('\uFFFD');
                    }
                    else if (code >= 0xDC00 && code <= 0xDFFF)
                        text.Append('\uFFFD');
                    else
                        text.Append((char)code);
                    break;
                }
                default:
                    // Not an escape: both characters are dropped.
                    break;
            }
        }
        success = false;
        return null;
    }

    static object ReadNumber(char[] json, ref int index, ref bool success)
    {
        SkipWhitespace(json, ref index);
        int start = index;
        int last = FindNumberEnd(json, index);
        string run = new string(json, start, last - start + 1);
        double value;
        if (!double.TryParse(run, NumberStyles.Float, CultureInfo.InvariantCulture, out value))
        {
            success = false;
            return null;
        }
        index = last + 1;
        return value;
    }

    // Index of the last character of the run of number characters at index.
    static int FindNumberEnd(char[] json, int index)
    {
        int last = index;
        for (; last < json.Length; last++)
        {
            if ("0123456789+-.eE".IndexOf(json[last]) == -1)
                break;
        }
        return last - 1;
    }

    // Writing

    // The writer recurses per level as the reader does, and a table that
    // holds itself would never end: deeper than the reader takes is refused.
    static bool WriteValue(object value, StringBuilder builder, int depth)
    {
        if (value == null)
        {
            builder.Append("null");
            return true;
        }
        bool container = value is Array || value is Hashtable || value is ArrayList;
        if (container && depth == MaxDepth)
        {
            Debug.LogError("JsonCodec: arrays and objects nested deeper than " + MaxDepth +
                           " levels (or a table that holds itself) cannot be written; the text encodes to null");
            return false;
        }
        if (value is Array)
            return WriteArray(new ArrayList((Array)value), builder, depth + 1);
        if (value is string)
        {
            WriteString((string)value, builder);
            return true;
        }
        if (value is char)
        {
            WriteString(new string((char)value, 1), builder);
            return true;
        }
        if (value is Hashtable)
            return WriteObject((Hashtable)value, builder, depth + 1);
        if (value is ArrayList)
            return WriteArray((ArrayList)value, builder, depth + 1);
        if (value is bool)
        {
            builder.Append((bool)value ? "true" : "false");
            return true;
        }
        if (value is sbyte || value is byte || value is short || value is ushort || value is int || value is uint ||
            value is long || value is ulong || value is float || value is double)
            return WriteNumber(Convert.ToDouble(value, CultureInfo.InvariantCulture), builder);
        return false;
    }

    static bool WriteObject(Hashtable table, StringBuilder builder, int depth)
    {
        builder.Append('{');
        bool first = true;
        foreach (DictionaryEntry entry in table)
        {
            if (!first)
                builder.Append(", ");
            first = false;
            WriteString(entry.Key.ToString(), builder);
            builder.Append(':');
            if (!WriteValue(entry.Value, builder, depth))
                return false;
        }
        builder.Append('}');
        return true;
    }

    static bool WriteArray(ArrayList list, StringBuilder builder, int depth)
    {
        builder.Append('[');
        for (int i = 0; i < list.Count; i++)
        {
            if (i > 0)
                builder.Append(", ");
            if (!WriteValue(list[i], builder, depth))
                return false;
        }
        builder.Append(']');
        return true;
    }

    static void WriteString(string text, StringBuilder builder)
    {
        builder.Append('"');
        foreach (char c in text)
        {
            switch (c)
            {
                case '"': builder.Append("\\\""); break;
                case '\\': builder.Append("\\\\"); break;
                case '\b': builder.Append("\\b"); break;
                case '\f': builder.Append("\\f"); break;
                case '\n': builder.Append("\\n"); break;
                case '\r': builder.Append("\\r"); break;
                case '\t': builder.Append("\\t"); break;
                default:
                    if (c >= ' ' && c <= '~')
                        builder.Append(c);
                    else
                        builder.Append("\\u").Append(((int)c).ToString("x4", CultureInfo.InvariantCulture));
                    break;
            }
        }
        builder.Append('"');
    }

    // JSON has no NaN or infinity: such a number cannot be written.
    static bool WriteNumber(double number, StringBuilder builder)
    {
        if (double.IsNaN(number) || double.IsInfinity(number))
            return false;
        builder.Append(number.ToString(CultureInfo.InvariantCulture));
        return true;
    }
}
