using System.Runtime.CompilerServices;

namespace VexelEngine
{
    // What the immediate-mode GUI shares with the engine's event dispatch:
    // mouse use, keyboard focus and tab navigation.
    public sealed class GUIUtility
    {
        // The text copied and pasted in text fields; kept by this program only.
        public static extern string systemCopyBuffer
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern bool GetMouseUsed();

        // Only takes effect while a repaint is dispatched.
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void SetMouseUsed(bool value);

        // Marks the running script as holding keyboard control, whatever the value.
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void SetHasKeyboardControl(bool value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void SetDidGUIWindowsEatLastEvent(bool value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void SetKeyboardScriptInstanceID(int instanceID);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern bool CurrentScriptHasKeyboardFocus();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern int GetKeyboardDirection();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void SetKeyboardDirection(int value);
    }
}
