using System;
using VexelEngine;

namespace VexelTests
{
    public static class RenderingFixtures
    {
        static string Try(Action action)
        {
            try
            {
                action();
                return "ok";
            }
            catch (Exception e)
            {
                return e.GetType().Name + ": " + e.Message;
            }
        }

        static Mesh Quad()
        {
            Mesh mesh = new Mesh();
            mesh.vertices = new Vector3[] { new Vector3(0, 0, 0), new Vector3(1, 0, 0), new Vector3(1, 1, 0), new Vector3(0, 1, 0) };
            mesh.uv = new Vector2[] { new Vector2(0, 0), new Vector2(1, 0), new Vector2(1, 1), new Vector2(0, 1) };
            mesh.triangles = new int[] { 0, 1, 2, 0, 2, 3 };
            return mesh;
        }

        static string Shape(Mesh mesh)
        {
            return mesh.vertexCount + "/" + mesh.triangles.Length + "/" + mesh.subMeshCount + "/" + mesh.uv2.Length;
        }

        // Each refused set is logged and leaves the quad as it was.
        public static string RefusedSets()
        {
            Mesh mesh = Quad();
            string shapes = Shape(mesh);
            mesh.vertices = new Vector3[65536];
            shapes += "|" + Shape(mesh);
            mesh.vertices = new Vector3[2];
            shapes += "|" + Shape(mesh);
            mesh.uv2 = new Vector2[3];
            shapes += "|" + Shape(mesh);
            mesh.triangles = new int[7];
            shapes += "|" + Shape(mesh);
            mesh.triangles = new int[] { 0, 1, 4 };
            shapes += "|" + Shape(mesh);
            mesh.SetTriangles(new int[] { 0, 1, 2 }, 1);
            shapes += "|" + Shape(mesh);
            mesh.subMeshCount = -1;
            shapes += "|" + Shape(mesh);
            VexelEngine.Object.DestroyImmediate(mesh);
            return shapes;
        }

        public static string Channels()
        {
            Mesh mesh = Quad();
            string result = mesh.normals.Length + "|" + mesh.tangents.Length + "|" + mesh.uv.Length;
            mesh.uv = null;
            result += "|" + mesh.uv.Length;
            mesh.uv2Alias = new Vector2[] { new Vector2(1, 2), new Vector2(3, 4), new Vector2(5, 6), new Vector2(7, 8) };
            result += "|" + mesh.uv2[3].x;
            mesh.uv2 = null;
            result += "|" + mesh.uv2Alias.Length;
            Color almost = new Color(254.0f / 255.0f, 0, 1, 0.5f);
            mesh.colors = new Color[] { almost, almost, almost, almost };
            Color back = mesh.colors[2];
            result += "|" + (back.r == 254.0f / 255.0f) + "," + back.g + "," + back.b + "," + (back.a == 128.0f / 255.0f);
            result += "|" + mesh.GetTriangles(mesh.subMeshCount).Length + "," + mesh.GetTriangles(0).Length;
            mesh.RecalculateBounds();
            Bounds bounds = mesh.bounds;
            result += "|" + bounds.center.x + "," + bounds.extents.y;
            result += "|" + Try(delegate { mesh.tangents = null; });
            VexelEngine.Object.DestroyImmediate(mesh);
            result += "|" + Try(delegate { mesh.vertices = null; });
            result += "|" + Try(delegate { mesh.uv = null; });
            return result;
        }

        static MeshCombineRecord Part(Mesh mesh, float x)
        {
            MeshCombineRecord record = new MeshCombineRecord();
            record.mesh = mesh;
            record.subMeshIndex = 0;
            record.transform = Matrix4x4.TRS(new Vector3(x, 0, 0), Quaternion.identity, Vector3.one);
            return record;
        }

        public static string Combine()
        {
            Mesh a = Quad();
            Mesh b = Quad();
            MeshCombineRecord[] parts = new MeshCombineRecord[] { Part(a, 0), Part(b, 10) };
            Mesh all = new Mesh();
            all.CombineMeshes(parts);
            Mesh full = new Mesh();
            full.CombineMeshes(parts, true, true);
            Mesh apart = new Mesh();
            apart.CombineMeshes(parts, false);
            Mesh raw = new Mesh();
            raw.CombineMeshes(parts, false, false);
            string result = Shape(all) + "|" + all.vertices[4].x + "|" + Shape(full) + "|" + full.vertices[4].x + "|" + Shape(apart) + "|"
                + apart.vertices[4].x + "|" + raw.vertices[4].x;
            VexelEngine.Object.DestroyImmediate(b);
            Mesh withGone = new Mesh();
            withGone.CombineMeshes(parts);
            Mesh none = Quad();
            none.CombineMeshes(null);
            result += "|" + Shape(withGone) + "|" + none.vertexCount;
            return result;
        }

        public static string Textures()
        {
            string result = Try(delegate { new Texture2D(10001, 4, TextureFormat.ARGB32, false); });
            Texture2D strip = new Texture2D(16, 4, TextureFormat.ARGB32, true);
            result += "|" + strip.width + "x" + strip.height;
            result += "|" + Try(delegate { strip.SetPixels(new Color[2], 3); });
            result += "|" + Try(delegate { strip.SetPixels(null); });
            result += "|" + Try(delegate { strip.Apply(true, true); });
            result += "|" + Try(delegate { strip.Apply(); });
            result += "|" + Try(delegate { strip.SetPixels(new Color[64]); });
            VexelEngine.Object.DestroyImmediate(strip);
            return result;
        }

        public static string Materials(Shader shader)
        {
            string result = Try(delegate { new Material(null); });
            Material material = new Material(shader);
            material.color = new Color(0.25f, 0.5f, 0.75f, 1);
            result += "|" + material.GetColor("_Color");
            material.mainTextureScale = new Vector2(2, 3);
            result += "|" + material.mainTextureScale + "|" + material.GetTextureScale("_MainTex");
            material.SetFloat("_Glow", 4);
            result += "|" + material.GetFloat("_Glow");
            Texture2D texture = new Texture2D(2, 2, TextureFormat.ARGB32, false);
            material.mainTexture = texture;
            result += "|" + (material.GetTexture("_MainTex") == texture) + "|" + (material.mainTexture == texture);
            material.renderQueue = 3000;
            return result;
        }

        public static Material MakeMaterial(Shader shader)
        {
            return new Material(shader);
        }

        public static string Renderers(Renderer threeSlots, Renderer noSlots, Material shared)
        {
            threeSlots.sharedMaterial = shared;
            Material[] slots = threeSlots.sharedMaterials;
            string result = slots.Length + "," + (slots[0] == shared) + "," + (slots[1] != shared);
            noSlots.sharedMaterial = shared;
            result += "|" + noSlots.sharedMaterials.Length;
            Material own = threeSlots.material;
            result += "|" + (own != shared) + "," + (threeSlots.material == own) + "," + (threeSlots.sharedMaterial == own);
            Material[] owned = threeSlots.materials;
            result += "|" + owned.Length + "," + (owned[0] == own) + "," + (owned[1] != slots[1]) + "," + (owned[2] != slots[2])
                + "," + (threeSlots.materials[1] == owned[1]) + "," + ((object)threeSlots.materials != (object)owned);
            // A material set by a script, or destroyed, shows in the next list.
            threeSlots.material = shared;
            Material[] swapped = threeSlots.materials;
            result += "|" + (swapped[0] != shared) + "," + (threeSlots.sharedMaterial == swapped[0]) + "," + (swapped[1] == owned[1]);
            VexelEngine.Object.DestroyImmediate(owned[1]);
            Material[] afterDestroy = threeSlots.materials;
            result += "|" + (afterDestroy[0] == swapped[0]) + "," + (afterDestroy[1] == null) + "," + (afterDestroy[2] == owned[2]);
            threeSlots.enabled = false;
            result += "|" + threeSlots.enabled;
            return result;
        }

        public static string Lighting()
        {
            GameObject lamp = new GameObject("Lamp", typeof(Light));
            lamp.light.color = new Color(1, 0.5f, 0.25f, 1);
            string result = lamp.light.color.ToString();
            VexelEngine.Object.DestroyImmediate(lamp);
            result += "|" + Try(delegate { lamp.light.color = Color.red; });
            RenderSettings.fog = true;
            RenderSettings.fogMode = FogMode.Linear;
            RenderSettings.fogStartDistance = 3;
            RenderSettings.fogEndDistance = 9;
            RenderSettings.fogColor = new Color(0, 1, 0, 1);
            RenderSettings.ambientLight = new Color(0.5f, 0.5f, 0.5f, 1);
            return result + "|" + RenderSettings.fogStartDistance + "|" + RenderSettings.fogEndDistance;
        }

        // Graphics.DrawTexture is the GUI's; reached here as the GUI calls it.
        public static void Draw(float x, float sourceWidth, Texture texture, Material material)
        {
            Type argumentsType = typeof(VexelEngine.Object).Assembly.GetType("VexelEngine.DrawTextureArguments");
            object arguments = Activator.CreateInstance(argumentsType);
            argumentsType.GetField("screenRect").SetValue(arguments, new Rect(x, 2, 3, 4));
            argumentsType.GetField("texture").SetValue(arguments, texture);
            argumentsType.GetField("sourceRect").SetValue(arguments, new Rect(0, 0, sourceWidth, 1));
            argumentsType.GetField("leftBorder").SetValue(arguments, 1);
            argumentsType.GetField("rightBorder").SetValue(arguments, 2);
            argumentsType.GetField("topBorder").SetValue(arguments, 3);
            argumentsType.GetField("bottomBorder").SetValue(arguments, 4);
            argumentsType.GetField("color").SetValue(arguments, new Color32(10, 20, 30, 40));
            argumentsType.GetField("material").SetValue(arguments, material);
            typeof(Graphics).GetMethod("DrawTexture", System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Static)
                .Invoke(null, new object[] { arguments });
        }

        public static string SetBones(SkinnedMeshRenderer skin, Transform bone, Transform gone, Mesh mesh)
        {
            skin.bones = new Transform[] { bone, null, gone };
            skin.sharedMesh = mesh;
            return (skin.sharedMesh == mesh).ToString();
        }

        public static string Bones(SkinnedMeshRenderer skin, Transform bone, Transform gone, Mesh mesh)
        {
            skin.bones = new Transform[] { bone, null, gone };
            skin.sharedMesh = mesh;
            string result = (skin.sharedMesh == mesh).ToString();
            VexelEngine.Object.DestroyImmediate(skin);
            return result + "|" + Try(delegate { skin.bones = new Transform[] { bone }; });
        }

        public static string TextMaterial(GUIText text)
        {
            Material first = text.material;
            return (first != null) + "," + (text.material == first);
        }

        public static string GUIElements(GUIText text, GUITexture element)
        {
            Material first = text.material;
            string result = (first != null) + "," + (text.material == first);
            element.color = new Color(0.25f, 0.5f, 0.75f, 1);
            element.pixelInset = new Rect(1, 2, 3, 4);
            element.texture = null;
            result += "|" + element.color;
            VexelEngine.Object.DestroyImmediate(element.gameObject);
            result += "|" + Try(delegate { Color c = element.color; });
            return result;
        }

        public static string Quality()
        {
            QualitySettings.currentLevel = (QualityLevel)9;
            string result = ((int)QualitySettings.currentLevel).ToString();
            QualitySettings.IncreaseLevel();
            result += "|" + (int)QualitySettings.currentLevel;
            QualitySettings.DecreaseLevel();
            result += "|" + (int)QualitySettings.currentLevel;
            return result + "|" + Screen.width + "x" + Screen.height;
        }
    }
}
