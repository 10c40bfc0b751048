using System;
using System.IO;
using VexelEngine;

namespace VexelTests
{
    public static class DeviceFixtures
    {
        public static string Settings()
        {
            DeviceUtils.Vibrate();
            return DeviceSettings.model + "|" + (int)DeviceSettings.generation + "|" + DeviceSettings.internetReachability;
        }

        public static void Autorotate()
        {
            DeviceKeyboard.autorotateToPortrait = true;
            DeviceKeyboard.autorotateToPortraitUpsideDown = false;
            DeviceKeyboard.autorotateToLandscapeLeft = true;
            DeviceKeyboard.autorotateToLandscapeRight = false;
        }

        public static string OpenUseAndDestroy()
        {
            DeviceKeyboard keyboard = DeviceKeyboard.Open("hello", DeviceKeyboardType.EmailAddress, true, false, false);
            string seen = keyboard.text + "|" + keyboard.done;
            keyboard.text = "typed";
            keyboard.active = false;
            seen += "|" + keyboard.text + "|" + keyboard.done;
            keyboard.Destroy();
            // Everything after Destroy is harmless.
            keyboard.text = "ignored";
            keyboard.active = true;
            seen += "|" + keyboard.text + "|" + keyboard.done;
            keyboard.Destroy();
            return seen;
        }

        public static DeviceKeyboard OpenFull()
        {
            return new DeviceKeyboard(null, DeviceKeyboardType.NumberPad, false, true, true, true, "name");
        }

        public static void Gizmos()
        {
            VexelEngine.Gizmos.color = Color.red;
            VexelEngine.Gizmos.DrawLine(Vector3.zero, Vector3.one);
            VexelEngine.Gizmos.DrawSphere(Vector3.one, 2f);
            VexelEngine.Gizmos.DrawWireCube(Vector3.one, Vector3.one);
        }

        // Console output before Init stays out of the engine log.
        public static void WriteToConsole()
        {
            TextWriter original = Console.Out;
            Console.Write("before|");
            VexelLogWriter.Init();
            Console.Write("text|");
            Console.Write('c');
            Console.Out.Flush();
            VexelLogWriter.WriteStringToVexelLog(null);
            Console.SetOut(original);
        }
    }
}

namespace VexelTests
{
    public static class TextAssetFixtures
    {
        public static string Read(TextAsset asset)
        {
            byte[] bytes = asset.bytes;
            return asset.text + "|" + bytes.Length + "|" + (bytes.Length > 3 ? bytes[3] : -1) + "|" + asset.ToString();
        }
    }
}
