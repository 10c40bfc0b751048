using System;
using System.Collections.Generic;
using VexelEngine;

#pragma warning disable 1718

namespace VexelTests
{
    // The edge cases named by the value types' contracts; returns the names
    // of the checks that failed, one a line.
    public static class MathEdgeCases
    {
        static List<string> failures;

        static void Check(string name, bool ok)
        {
            if (!ok)
                failures.Add(name);
        }

        static bool Same(Vector3 a, float x, float y, float z) { return a.x == x && a.y == y && a.z == z; }
        static bool Same(Rect r, float x, float y, float w, float h) { return r.x == x && r.y == y && r.width == w && r.height == h; }

        static float zero = 0f;

        public static string Run()
        {
            failures = new List<string>();
            float nan = float.NaN;

            // Vectors
            Vector3 a = new Vector3(1f, 2f, 3f), b = new Vector3(1f, 2f, 3.000001f);
            Check("near vectors ==", a == b);
            Check("near vectors not Equals", !a.Equals(b));
            Vector3 n = new Vector3(nan, 0f, 0f);
            Check("NaN neither == nor !=", !(n == n) && !(n != n));
            Check("NaN Equals itself", n.Equals(n));
            Check("normalize zero", Same(Vector3.Normalize(Vector3.zero), 0f, 0f, 0f));
            Check("normalize 1e-6", Same(new Vector3(1e-6f, 0f, 0f).normalized, 0f, 0f, 0f));
            Check("normalize 1e-5", Same(new Vector3(1e-5f, 0f, 0f).normalized, 0f, 0f, 0f));
            Check("normalize 2e-5", Same(new Vector3(2e-5f, 0f, 0f).normalized, 1f, 0f, 0f));
            Check("angle same", Vector3.Angle(Vector3.right, Vector3.right) == 0f);
            Check("angle opposite", Vector3.Angle(Vector3.right, Vector3.left) == 180f);
            Check("angle with zero", Vector3.Angle(Vector3.zero, Vector3.right) == 90f);
            Check("lerp 1.5", Same(Vector3.Lerp(a, Vector3.zero, 1.5f), 0f, 0f, 0f));
            Check("lerp -1", Same(Vector3.Lerp(a, Vector3.zero, -1f), 1f, 2f, 3f));
            Vector3 fromFour = new Vector4(1f, 2f, 3f, 4f);
            Check("vector4 to 3", Same(fromFour, 1f, 2f, 3f));
            Vector3 fromTwo = new Vector2(1f, 2f);
            Check("vector2 to 3", Same(fromTwo, 1f, 2f, 0f));
            Vector2 toTwo = a;
            Check("vector3 to 2", toTwo.x == 1f && toTwo.y == 2f);

            // Quaternions
            Quaternion id = Quaternion.identity;
            Check("identity == identity", id == id);
            Check("identity vs -identity", !(id == new Quaternion(0f, 0f, 0f, -1f)));
            Quaternion shortQ = new Quaternion(0f, 0f, 0f, Mathf.Sqrt(0.99999f));
            Check("short quaternion unequal to itself", !(shortQ == shortQ) && shortQ != shortQ);
            Vector3 turned = new Quaternion(0f, 0.70710677f, 0f, 0.70710677f) * new Vector3(1f, 0f, 0f);
            Check("quarter turn about y", Mathf.Abs(turned.x) < 1e-6f && Mathf.Abs(turned.y) < 1e-6f && Mathf.Abs(turned.z + 1f) < 1e-6f);
            Quaternion odd = new Quaternion(0.1f, 0.2f, 0.3f, 0.9273619f); // its dot with itself rounds to 1.0000001
            Check("angle to itself", Quaternion.Angle(odd, odd) == 0f);
            Quaternion big = new Quaternion(1f, 2f, 3f, 4f);
            Quaternion inverse = Quaternion.Inverse(big);
            Check("inverse is the conjugate", inverse.x == -1f && inverse.y == -2f && inverse.z == -3f && inverse.w == 4f);
            Quaternion other = Quaternion.AngleAxis(90f, Vector3.up);
            Check("slerp 1.5 acts as 1", Quaternion.Slerp(id, other, 1.5f).Equals(Quaternion.Slerp(id, other, 1f)));
            Check("lerp 1.5 acts as 1", Quaternion.Lerp(id, other, 1.5f).Equals(Quaternion.Lerp(id, other, 1f)));
            Check("zero axis", Quaternion.AngleAxis(30f, Vector3.zero).Equals(id));
            Quaternion half = Quaternion.AngleAxis(180f, Vector3.up);
            Check("half turn about up", half.x == 0f && half.y == 1f && half.z == 0f && half.w == (float)Math.Cos(3.1415927f / 2f));
            Check("from-to with a short vector", Quaternion.FromToRotation(new Vector3(1e-6f, 0f, 0f), Vector3.up).Equals(id));

            // Mathf
            Check("Round 2.5", Mathf.Round(2.5f) == 2f);
            Check("Round 3.5", Mathf.Round(3.5f) == 4f);
            Check("RoundToInt -2.5", Mathf.RoundToInt(-2.5f) == -2);
            Check("Sign 0", Mathf.Sign(0f) == 1f);
            Check("Sign -0", Mathf.Sign(-zero) == 1f);
            Check("Sign NaN", Mathf.Sign(nan) == -1f);
            Check("Abs -0 is +0", BitConverter.DoubleToInt64Bits(Mathf.Abs(-zero)) == 0L);
            Check("Abs -2.5", Mathf.Abs(-2.5f) == 2.5f && Mathf.Abs(2.5f) == 2.5f);
            Check("Abs -infinity", Mathf.Abs(float.NegativeInfinity) == float.PositiveInfinity);
            Check("Abs smallest negative", Mathf.Abs(-float.Epsilon) == float.Epsilon);
            Check("Abs NaN", float.IsNaN(Mathf.Abs(nan)));
            Check("Clamp min above max", Mathf.Clamp(5f, 10f, 0f) == 10f);
            Check("Clamp01 NaN", float.IsNaN(Mathf.Clamp01(nan)));
            Check("Repeat -1 3", Mathf.Repeat(-1f, 3f) == 2f);
            Check("Repeat 7 3", Mathf.Repeat(7f, 3f) == 1f);
            Check("DeltaAngle 0 180", Mathf.DeltaAngle(0f, 180f) == 180f);
            Check("DeltaAngle 0 181", Mathf.DeltaAngle(0f, 181f) == -179f);
            Check("DeltaAngle 10 -350", Mathf.DeltaAngle(10f, -350f) == 0f);
            Check("Approximately 1 1.0000001", Mathf.Approximately(1f, 1.0000001f));
            Check("Approximately 0 1e-44", Mathf.Approximately(0f, 1e-44f));
            Check("Approximately 0 1e-43", !Mathf.Approximately(0f, 1e-43f));
            Check("Approximately NaN", !Mathf.Approximately(nan, nan));
            Check("Max empty", Mathf.Max(new float[0]) == 0f);
            Check("Max negatives", Mathf.Max(new float[] { -3f, -1f }) == -1f);
            float velocity = 0f;
            float zeroTime = Mathf.SmoothDamp(0f, 10f, ref velocity, 0f, float.PositiveInfinity, 0.02f);
            float velocityZero = velocity;
            velocity = 0f;
            Check("SmoothDamp time 0 as 0.0001", zeroTime == Mathf.SmoothDamp(0f, 10f, ref velocity, 0.0001f, float.PositiveInfinity, 0.02f) && velocityZero == velocity);
            velocity = 1000f;
            float landed = Mathf.SmoothDamp(0f, 1f, ref velocity, 0.5f, float.PositiveInfinity, 0.5f);
            Check("SmoothDamp overshoot lands on the target", landed == 1f && velocity == 0f);
            try
            {
                Mathf.Max((float[])null);
                Check("Max null throws", false);
            }
            catch (NullReferenceException)
            {
            }

            // Colours and bounds
            Color32 c32 = new Color(0.5f, 1.5f, -0.2f, 1f);
            Check("Color32 truncates", c32.r == 127 && c32.g == 255 && c32.b == 0 && c32.a == 255);
            Color32 almost = new Color(0.999f, 0f, 0f, 0f);
            Check("Color32 0.999", almost.r == 254);
            Check("Color alpha 1", new Color(1f, 1f, 1f).a == 1f);
            Color sum = Color.red + Color.blue;
            Check("red plus blue", sum.r == 1f && sum.g == 0f && sum.b == 1f && sum.a == 2f);
            Check("colour NaN Equals", new Color(nan, 0f, 0f, 1f).Equals(new Color(nan, 0f, 0f, 1f)));
            Color lerped = Color.Lerp(Color.red, Color.blue, 2f);
            Check("colour lerp 2 is b", lerped.Equals(Color.blue));
            Bounds box = new Bounds(new Vector3(1f, 2f, 3f), new Vector3(4f, 6f, 8f));
            Bounds grown = box;
            grown.Encapsulate(new Vector3(1.5f, 2.5f, 3.5f));
            Check("encapsulate inside", grown.Equals(box));
            Check("bounds size", box.size == new Vector3(4f, 6f, 8f));
            BoneWeight w1 = new BoneWeight(), w2 = new BoneWeight();
            w1.boneIndex0 = 1; w1.weight0 = nan; w2.weight0 = nan;
            Check("bone weights differ by index", !w1.Equals(w2));
            w2.boneIndex0 = 1;
            Check("bone weights equal with NaN", w1.Equals(w2));

            // Matrices, rectangles, planes, rays
            Matrix4x4 m = Matrix4x4.TRS(new Vector3(5f, 6f, 7f), Quaternion.identity, Vector3.one);
            Check("TRS translation", m[0, 3] == 5f && m[12] == 5f);
            Check("identity product", (Matrix4x4.identity * Matrix4x4.identity).Equals(Matrix4x4.identity));
            Check("identity point", Same(Matrix4x4.identity.MultiplyPoint(new Vector3(1f, 2f, 3f)), 1f, 2f, 3f));
            Check("matrix (-1, 1) is element 3", Matrix4x4.identity[-1, 1] == Matrix4x4.identity[3]);
            foreach (int index in new int[] { -1, 16, int.MinValue })
            {
                try
                {
                    float unused = m[index];
                    Check("matrix index " + index + " throws", false);
                }
                catch (IndexOutOfRangeException)
                {
                }
            }
            try
            {
                float unused = m[0, 4];
                Check("matrix (0, 4) throws", false);
            }
            catch (IndexOutOfRangeException)
            {
            }
            Matrix4x4 flat = Matrix4x4.identity;
            flat.m33 = 0f;
            Vector3 far = flat.MultiplyPoint(new Vector3(1f, 1f, 1f));
            Check("w = 0 gives infinities", float.IsPositiveInfinity(far.x));
            Check("singular inverse is cleared", new Matrix4x4().inverse.Equals(new Matrix4x4()));

            Check("rect right edge outside", !new Rect(0f, 0f, 10f, 10f).Contains(new Vector2(10f, 5f)));
            Check("rect corner inside", new Rect(0f, 0f, 10f, 10f).Contains(new Vector2(0f, 0f)));
            Check("rect NaN outside", !new Rect(0f, 0f, 10f, 10f).Contains(new Vector2(nan, 5f)));
            Rect r = new Rect(0f, 0f, 10f, 10f);
            r.xMin = 2f;
            Check("xMin keeps the right edge", Same(r, 2f, 0f, 8f, 10f));
            r.xMax = 4f;
            Check("xMax sets the width", r.width == 2f);
            r.yMin = 4f;
            Check("yMin keeps the bottom edge", Same(r, 2f, 4f, 2f, 6f));
            Check("MinMaxRect", Same(Rect.MinMaxRect(1f, 2f, 4f, 6f), 1f, 2f, 3f, 4f));

            Plane doubled = new Plane(new Vector3(0f, 0f, 2f), new Vector3(0f, 0f, 1f));
            Check("plane normal normalized", Same(doubled.normal, 0f, 0f, 1f));
            Check("plane through its point", doubled.distance == -1f && doubled.GetDistanceToPoint(new Vector3(0f, 0f, 1f)) == 0f);
            doubled.SetNormalAndPosition(new Vector3(0f, 3f, 0f), new Vector3(0f, 2f, 0f));
            Check("plane set through its point", Same(doubled.normal, 0f, 1f, 0f) && doubled.distance == -2f);
            Plane ground = new Plane(Vector3.up, Vector3.zero);
            float enter;
            Check("parallel ray", !ground.Raycast(new Ray(Vector3.up, Vector3.right), out enter) && enter == 0f);
            Check("plane behind the ray", !ground.Raycast(new Ray(Vector3.up, Vector3.up), out enter) && enter < 0f);
            Check("plane ahead of the ray", ground.Raycast(new Ray(new Vector3(0f, 2f, 0f), new Vector3(0f, -1f, 0f)), out enter) && enter == 2f);
            Check("ray direction normalized", Same(new Ray(Vector3.zero, new Vector3(0f, 0f, 5f)).direction, 0f, 0f, 1f));
            Check("ray zero direction", Same(new Ray(Vector3.zero, Vector3.zero).direction, 0f, 0f, 0f));

            EdgeOffsets offsets = new EdgeOffsets();
            Check("offsets start at zero", offsets.left == 0 && offsets.right == 0 && offsets.top == 0 && offsets.bottom == 0);
            offsets.left = 1; offsets.right = 2; offsets.top = 3; offsets.bottom = 4;
            Check("offsets add", Same(offsets.Add(new Rect(10f, 10f, 100f, 100f)), 9f, 7f, 103f, 107f));
            Check("offsets remove", Same(offsets.Remove(new Rect(10f, 10f, 100f, 100f)), 11f, 13f, 97f, 93f));
            Check("offsets sums", offsets.horizontal == 3 && offsets.vertical == 7);
            int applied = 0;
            int seenLeft = 0;
            Action apply = delegate { applied++; seenLeft = offsets.left; };
            typeof(EdgeOffsets).GetField("m_ApplyToOwnerCache", System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Instance).SetValue(offsets, apply);
            offsets.left = 5; offsets.right = 6; offsets.top = 7; offsets.bottom = 8;
            Check("each setter applies to the owner after storing", applied == 4 && seenLeft == 5);
            Check("a hit without collider", new RaycastHit().collider == null);

            return string.Join("\n", failures.ToArray());
        }
    }
}
