using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace VexelEngine
{
    public enum DeviceKeyboardType
    {
        Default = 0,
        ASCIICapable = 1,
        NumbersAndPunctuation = 2,
        URL = 3,
        NumberPad = 4,
        PhonePad = 5,
        NamePhonePad = 6,
        EmailAddress = 7
    }

    // What the engine needs to open a keyboard, passed by value.
    [StructLayout(LayoutKind.Sequential)]
    internal struct DeviceKeyboard_InternalConstructorHelperArguments
    {
        public string text;
        public string placeholder;
        public int keyboardType;
        public int autocorrection;
        public int multiline;
        public int secure;
        public int alert;
    }

    // The on-screen keyboard; the object owns the engine's keyboard and
    // releases it on Destroy or when collected.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class DeviceKeyboard
    {
        private IntPtr m_KeyboardWrapper;

        public DeviceKeyboard(string text, DeviceKeyboardType keyboardType, bool autocorrection, bool multiline, bool secure, bool alert, string textPlaceholder)
        {
            DeviceKeyboard_InternalConstructorHelperArguments arguments = new DeviceKeyboard_InternalConstructorHelperArguments();
            arguments.text = text;
            arguments.placeholder = textPlaceholder;
            arguments.keyboardType = Convert.ToInt32(keyboardType);
            arguments.autocorrection = Convert.ToInt32(autocorrection);
            arguments.multiline = Convert.ToInt32(multiline);
            arguments.secure = Convert.ToInt32(secure);
            arguments.alert = Convert.ToInt32(alert);
            DeviceKeyboard_InternalConstructorHelper(arguments);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void DeviceKeyboard_InternalConstructorHelper(DeviceKeyboard_InternalConstructorHelperArguments arguments);

        public static DeviceKeyboard Open(string text, DeviceKeyboardType keyboardType, bool autocorrection, bool multiline, bool secure, bool alert, string textPlaceholder)
        {
            return new DeviceKeyboard(text, keyboardType, autocorrection, multiline, secure, alert, textPlaceholder);
        }

        public static DeviceKeyboard Open(string text, DeviceKeyboardType keyboardType, bool autocorrection, bool multiline, bool secure)
        {
            return Open(text, keyboardType, autocorrection, multiline, secure, false, "");
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Destroy();

        ~DeviceKeyboard()
        {
            Destroy();
        }

        public extern string text
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool active
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool done
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool autorotateToPortrait
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern bool autorotateToPortraitUpsideDown
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern bool autorotateToLandscapeLeft
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern bool autorotateToLandscapeRight
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}
