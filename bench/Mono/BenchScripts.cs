using VexelEngine;

namespace VexelBench
{
    public class EmptyUpdate : MonoBehaviour
    {
        void Update()
        {
        }

        // The raw baseline's method: the same empty body, never called by
        // the engine, so its thunk is the runtime's plain one.
        void Plain()
        {
        }
    }
}

namespace VexelBench
{
    // A 1,000-vertex mesh's channels and triangles, set from a script.
    public static class MeshChannels
    {
        static Vector3[] s_Vertices;
        static Vector2[] s_Uv;
        static Color[] s_Colors;
        static int[] s_Triangles;

        public static void Prepare(int vertexCount)
        {
            s_Vertices = new Vector3[vertexCount];
            s_Uv = new Vector2[vertexCount];
            s_Colors = new Color[vertexCount];
            for (int i = 0; i < vertexCount; i++)
            {
                s_Vertices[i] = new Vector3(i, i * 0.5f, 1);
                s_Uv[i] = new Vector2(i * 0.001f, 0.5f);
                s_Colors[i] = new Color(0.5f, 0.25f, 1, 1);
            }
            s_Triangles = new int[(vertexCount - 2) * 3];
            for (int t = 0; t < vertexCount - 2; t++)
            {
                s_Triangles[t * 3] = 0;
                s_Triangles[t * 3 + 1] = t + 1;
                s_Triangles[t * 3 + 2] = t + 2;
            }
        }

        public static void Set(Mesh mesh, int times)
        {
            for (int i = 0; i < times; i++)
            {
                mesh.vertices = s_Vertices;
                mesh.uv = s_Uv;
                mesh.colors = s_Colors;
                mesh.triangles = s_Triangles;
            }
        }
    }
}

namespace VexelBench
{
    // Methods the engine calls by name or through a method pointer.
    public class EmptyCalls : MonoBehaviour
    {
        void Empty()
        {
        }

        // The raw baseline's method: the same empty body, never called by
        // the engine, so its thunk is the runtime's plain one.
        void Plain()
        {
        }
    }
}

namespace VexelBench
{
    // A script evaluating one animation curve across its keys.
    public static class CurveEvaluation
    {
        public static AnimationCurve Make()
        {
            AnimationCurve curve = new AnimationCurve(
                new Keyframe(0f, 0f, 0f, 2f), new Keyframe(0.5f, 1f, 1f, 1f), new Keyframe(1f, 0.25f, -1f, -1f),
                new Keyframe(1.5f, 2f, 0f, 0f), new Keyframe(2f, 0f, -2f, 0f));
            curve.postWrapMode = WrapMode.Loop;
            return curve;
        }

        public static float Evaluate(AnimationCurve curve, int times)
        {
            float sum = 0f;
            float step = 2.5f / times;
            float t = 0f;
            for (int i = 0; i < times; i++)
            {
                sum += curve.Evaluate(t);
                t += step;
            }
            return sum;
        }

        // The same loop with the time itself in place of the curve's value:
        // what the script's own loop costs.
        public static float SumTimes(int times)
        {
            float sum = 0f;
            float step = 2.5f / times;
            float t = 0f;
            for (int i = 0; i < times; i++)
            {
                sum += t;
                t += step;
            }
            return sum;
        }
    }
}
