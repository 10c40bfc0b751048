using System;
using VexelEngine;

namespace VexelTests
{
    public static class CameraFixtures
    {
        static string F(float v)
        {
            return v.ToString("0.###", System.Globalization.CultureInfo.InvariantCulture);
        }

        static string V(Vector3 v)
        {
            return F(v.x) + "," + F(v.y) + "," + F(v.z);
        }

        // A disabled camera on a main-camera object is passed over for the
        // next one; the alias is the same camera.
        public static string Main()
        {
            string before = Camera.main == null ? "none" : "some";
            GameObject off = new GameObject("Off", typeof(Camera));
            off.tag = "MainCamera";
            off.camera.enabled = false;
            GameObject untagged = new GameObject("Untagged", typeof(Camera));
            GameObject on = new GameObject("On", typeof(Camera));
            on.tag = "MainCamera";
            string result = before + "|" + Camera.main.gameObject.name + "|" + (Camera.mainAlias == Camera.main);
            VexelEngine.Object.DestroyImmediate(off);
            VexelEngine.Object.DestroyImmediate(untagged);
            VexelEngine.Object.DestroyImmediate(on);
            return result + "|" + (Camera.main == null);
        }

        // The default window is 128 pixels square.
        public static string Conversions()
        {
            GameObject go = new GameObject("Eye", typeof(Camera));
            Camera camera = go.camera;
            camera.fieldOfViewAlias = 90.0f;
            camera.backgroundColor = new Color(1, 0, 0, 1);
            Vector3 world = new Vector3(1, 0, 5);
            Vector3 screen = camera.WorldToScreenPoint(world);
            Vector3 back = camera.ScreenToWorldPoint(screen);
            Ray centre = camera.ScreenPointToRay(new Vector3(64, 64, 123));
            string result = F(camera.pixelWidth) + "x" + F(camera.pixelHeight) + "|" + F(camera.farClipPlaneAlias) + "|" + V(world) + "|"
                + V(screen) + "|" + V(back) + "|" + V(centre.origin) + "|" + V(centre.direction);
            VexelEngine.Object.DestroyImmediate(go);
            return result;
        }

        public static string Destroyed()
        {
            GameObject go = new GameObject("Gone", typeof(Camera));
            Camera camera = go.camera;
            VexelEngine.Object.DestroyImmediate(go);
            try
            {
                return F(camera.farClipPlane);
            }
            catch (Exception e)
            {
                return e.GetType().Name;
            }
        }
    }

    public static class LevelFixtures
    {
        public static string Unknown()
        {
            AsyncOperation operation = Application.LoadLevelAsync("Nowhere");
            Application.LoadLevel(7);
            return operation == null ? "null" : "operation";
        }
    }
}
