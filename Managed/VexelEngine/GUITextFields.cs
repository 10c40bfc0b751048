using System;

namespace VexelEngine
{
    // Text fields edited through the on-screen keyboard: a press opens it
    // with the field's text, every repaint copies its text back, and its
    // "done" ends the edit and reports the change.
    public sealed partial class GUI
    {
        public static string TextField(Rect position, string text)
        {
            GUIContent content = GUIContent.Temp(text);
            DoTextField(position, GUIUtility.GetControlID(1, position), content, false, -1, skin.textField);
            return content.text;
        }

        public static string TextField(Rect position, string text, int maxLength)
        {
            GUIContent content = GUIContent.Temp(text);
            DoTextField(position, GUIUtility.GetControlID(1, position), content, false, maxLength, skin.textField);
            return content.text;
        }

        public static string TextField(Rect position, string text, GUIStyle style)
        {
            GUIContent content = GUIContent.Temp(text);
            DoTextField(position, GUIUtility.GetControlID(1, position), content, false, -1, style);
            return content.text;
        }

        public static string TextField(Rect position, string text, int maxLength, GUIStyle style)
        {
            GUIContent content = GUIContent.Temp(text);
            DoTextField(position, GUIUtility.GetControlID(1, position), content, false, maxLength, style);
            return content.text;
        }

        public static string TextField(Rect position, GUIContent content, int maxLength, GUIStyle style)
        {
            GUIContent temp = GUIContent.Temp(content.text, content.image);
            DoTextField(position, GUIUtility.GetControlID(1, position), temp, false, maxLength, style);
            return temp.text;
        }

        public static string TextArea(Rect position, string text)
        {
            GUIContent content = GUIContent.Temp(text);
            DoTextField(position, GUIUtility.GetControlID(1, position), content, true, -1, skin.textArea);
            return content.text;
        }

        public static string TextArea(Rect position, string text, int maxLength)
        {
            GUIContent content = GUIContent.Temp(text);
            DoTextField(position, GUIUtility.GetControlID(1, position), content, true, maxLength, skin.textArea);
            return content.text;
        }

        public static string TextArea(Rect position, string text, GUIStyle style)
        {
            GUIContent content = GUIContent.Temp(text);
            DoTextField(position, GUIUtility.GetControlID(1, position), content, true, -1, style);
            return content.text;
        }

        public static string TextArea(Rect position, string text, int maxLength, GUIStyle style)
        {
            GUIContent content = GUIContent.Temp(text);
            DoTextField(position, GUIUtility.GetControlID(1, position), content, true, maxLength, style);
            return content.text;
        }

        public static string PasswordField(Rect position, string password, char maskChar)
        {
            return PasswordField(position, password, maskChar, -1, skin.textField);
        }

        public static string PasswordField(Rect position, string password, char maskChar, int maxLength)
        {
            return PasswordField(position, password, maskChar, maxLength, skin.textField);
        }

        public static string PasswordField(Rect position, string password, char maskChar, GUIStyle style)
        {
            return PasswordField(position, password, maskChar, -1, style);
        }

        public static string PasswordField(Rect position, string password, char maskChar, int maxLength, GUIStyle style)
        {
            string shown = PasswordFieldGetStrToShow(password, maskChar);
            GUIContent content = GUIContent.Temp(shown);
            bool oldChanged = changed;
            changed = false;
            int id = GUIUtility.GetControlID(1);
            DoTextField(position, id, content, false, maxLength, style, password);
            if (changed)
                password = content.text;
            changed |= oldChanged;
            return password;
        }

        internal static string PasswordFieldGetStrToShow(string password, char maskChar)
        {
            EventType type = Event.current.type;
            if (type == EventType.Repaint || type == EventType.MouseDown)
                return "".PadRight(password.Length, maskChar);
            return password;
        }

        internal static void DoTextField(Rect position, int id, GUIContent content, bool multiline, int maxLength, GUIStyle style)
        {
            DoTextField(position, id, content, multiline, maxLength, style, null);
        }

        internal static void DoTextField(Rect position, int id, GUIContent content, bool multiline, int maxLength, GUIStyle style, string secureText)
        {
            if (maxLength >= 0 && content.text.Length > maxLength)
                content.text = content.text.Substring(0, maxLength);
            GUIUtility.CheckOnGUI();
            TextEditor editor = (TextEditor)GUIUtility.GetStateObject(typeof(TextEditor), id);
            editor.content.text = content.text;
            editor.SaveBackup();
            editor.position = position;
            editor.style = style;
            editor.multiline = multiline;
            editor.controlID = id;
            editor.ClampPos();
            Event evt = Event.current;
            switch (evt.type)
            {
                case EventType.MouseDown:
                    if (!position.Contains(evt.mousePosition))
                        break;
                    GUIUtility.hotControl = id;
                    if (hotTextField != -1 && hotTextField != id)
                    {
                        TextEditor other = GUIUtility.QueryStateObject(typeof(TextEditor), hotTextField) as TextEditor;
                        if (other != null)
                            other.keyboardOnScreen = null;
                    }
                    hotTextField = id;
                    if (GUIUtility.keyboardControl != id)
                        GUIUtility.keyboardControl = id;
                    editor.keyboardOnScreen = DeviceKeyboard.Open(secureText != null ? secureText : content.text, DeviceKeyboardType.Default, true, multiline,
                                                                  secureText != null);
                    evt.Use();
                    break;
                case EventType.Repaint:
                    if (editor.keyboardOnScreen != null)
                    {
                        content.text = editor.keyboardOnScreen.text;
                        if (maxLength >= 0 && content.text.Length > maxLength)
                            content.text = content.text.Substring(0, maxLength);
                        if (editor.keyboardOnScreen.done)
                        {
                            editor.keyboardOnScreen = null;
                            changed = true;
                        }
                    }
                    style.Draw(position, content, id, false);
                    break;
            }
        }
    }
}
