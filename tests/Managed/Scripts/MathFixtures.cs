using System;
using System.Collections.Generic;
using VexelEngine;

namespace VexelTests
{
    // Results as raw bit patterns, in the order the C++ reference makes them.
    public class Bits
    {
        private List<int> m_Values = new List<int>();

        public static unsafe int Of(float f) { return *(int*)&f; }

        // NaN payloads and signs depend on how a NaN was made: one pattern for all.
        public void F(float f) { m_Values.Add(float.IsNaN(f) ? 0x7FC00000 : Of(f)); }
        public void I(int i) { m_Values.Add(i); }
        public void B(bool b) { m_Values.Add(b ? 1 : 0); }
        public void V(Vector2 v) { F(v.x); F(v.y); }
        public void V(Vector3 v) { F(v.x); F(v.y); F(v.z); }
        public void V(Vector4 v) { F(v.x); F(v.y); F(v.z); F(v.w); }
        public void Q(Quaternion q) { F(q.x); F(q.y); F(q.z); F(q.w); }
        public void C(Color c) { F(c.r); F(c.g); F(c.b); F(c.a); }
        public void R(Rect r) { F(r.x); F(r.y); F(r.width); F(r.height); }
        public void M(Matrix4x4 m) { for (int i = 0; i < 16; i++) F(m[i]); }
        public int[] Done() { return m_Values.ToArray(); }
    }

    public static class MathFixtures
    {
        // The same NaN bits as the C++ inputs, so that hashes of inputs agree.
        static float nan = NaN();
        static unsafe float NaN() { int bits = 0x7FC00000; return *(float*)&bits; }

        static Vector3[] Vectors3()
        {
            return new Vector3[] {
                new Vector3(0.1f, -2.7f, 3.3f), new Vector3(1.9f, 0.35f, -0.7f), new Vector3(1e-6f, 0f, 0f),
                new Vector3(2e-5f, 0f, 0f), new Vector3(1e-5f, 0f, 0f), new Vector3(-4.2f, 7.7f, 0.013f),
                new Vector3(nan, 1f, 2f), new Vector3(1f, 2f, 3.000001f), new Vector3(1f, 2f, 3f), new Vector3(-0f, 0f, 0f) };
        }

        static float[] Ts() { return new float[] { -1f, 0.3f, 0.77f, 1.5f }; }

        public static int[] Vector3Members()
        {
            Bits r = new Bits();
            Vector3[] vs = Vectors3();
            foreach (Vector3 a in vs)
            {
                r.V(a.normalized); r.V(Vector3.Normalize(a)); r.F(a.magnitude); r.F(a.sqrMagnitude);
                r.F(Vector3.Magnitude(a)); r.F(Vector3.SqrMagnitude(a)); r.I(a.GetHashCode());
                r.V(-a); r.V(a * 1.3f); r.V(0.7f * a); r.V(a / 3f); r.V(new Vector3(a.x, a.y));
                Vector2 two = a; r.V(two);
                foreach (Vector3 b in vs)
                {
                    r.V(a + b); r.V(a - b); r.F(Vector3.Dot(a, b)); r.V(Vector3.Cross(a, b)); r.V(Vector3.Scale(a, b));
                    r.F(Vector3.Angle(a, b)); r.F(Vector3.Distance(a, b)); r.V(Vector3.Min(a, b)); r.V(Vector3.Max(a, b));
                    r.B(a == b); r.B(a != b); r.B(a.Equals(b));
                    foreach (float t in Ts())
                        r.V(Vector3.Lerp(a, b, t));
                }
            }
            r.V(Vector3.zero); r.V(Vector3.one); r.V(Vector3.forward); r.V(Vector3.up); r.V(Vector3.left); r.V(Vector3.right);
            r.B(vs[0].Equals(null)); r.B(vs[0].Equals(new Vector2(0.1f, -2.7f)));
            return r.Done();
        }

        public static int[] Vector2And4Members()
        {
            Bits r = new Bits();
            Vector2[] vs = { new Vector2(0.1f, -2.7f), new Vector2(1.9f, 0.35f), new Vector2(nan, 1f), new Vector2(1f, 2.000001f), new Vector2(1f, 2f) };
            foreach (Vector2 a in vs)
            {
                r.F(a.sqrMagnitude); r.F(Vector2.SqrMagnitude(a)); r.V(-a); r.V(a * 1.3f); r.I(a.GetHashCode());
                Vector3 three = a; r.V(three);
                foreach (Vector2 b in vs)
                {
                    r.V(a + b); r.V(a - b); r.B(a == b); r.B(a != b); r.B(a.Equals(b));
                }
            }
            r.V(Vector2.zero); r.V(Vector2.one);
            Vector4[] ws = { new Vector4(1f, 2f, 3f, 4f), new Vector4(0.1f, -0.2f), new Vector4(nan, 0f, -0f, 7.5f) };
            foreach (Vector4 a in ws)
            {
                Vector3 three = a; r.V(three); r.I(a.GetHashCode());
                foreach (Vector4 b in ws)
                    r.B(a.Equals(b));
            }
            return r.Done();
        }

        static Quaternion[] Quaternions()
        {
            return new Quaternion[] {
                new Quaternion(0f, 0f, 0f, 1f), new Quaternion(0f, 0f, 0f, -1f), new Quaternion(0f, 0.70710677f, 0f, 0.70710677f),
                new Quaternion(0.1f, -0.3f, 0.5f, 0.8f), new Quaternion(0.4f, 0.2f, -0.7f, 0.3f), new Quaternion(1.5f, 0f, 0.25f, -2f),
                new Quaternion(nan, 0f, 0f, 1f) };
        }

        public static int[] QuaternionMembers()
        {
            Bits r = new Bits();
            Quaternion[] qs = Quaternions();
            Vector3[] vs = Vectors3();
            foreach (Quaternion a in qs)
            {
                r.I(a.GetHashCode()); r.Q(Quaternion.Inverse(a)); r.V(a.eulerAngles);
                foreach (Vector3 v in vs)
                    r.V(a * v);
                foreach (Quaternion b in qs)
                {
                    r.F(Quaternion.Dot(a, b)); r.Q(a * b); r.B(a == b); r.B(a != b); r.B(a.Equals(b)); r.F(Quaternion.Angle(a, b));
                    foreach (float t in Ts())
                    {
                        r.Q(Quaternion.Slerp(a, b, t)); r.Q(Quaternion.Lerp(a, b, t));
                    }
                }
            }
            foreach (Vector3 a in vs)
            {
                r.Q(Quaternion.Euler(a * 40f)); r.Q(Quaternion.Euler(a.x * 40f, a.y * 40f, a.z * 40f));
                r.Q(Quaternion.LookRotation(a)); r.Q(Quaternion.AngleAxis(73.5f, a)); r.Q(Quaternion.AngleAxis(-180f, a));
                foreach (Vector3 b in vs)
                    r.Q(Quaternion.FromToRotation(a, b));
            }
            r.Q(Quaternion.identity);
            return r.Done();
        }

        static float[] Floats()
        {
            return new float[] { 0f, -0f, 0.5f, 1f, 1.5f, 2.5f, 3.5f, -2.5f, -0.3f, 0.7f, 1.0000001f, 7f, -1f, 181f, -350f, 123.456f,
                1e-44f, 1e-43f, 1e-5f, 3.4e38f, nan, float.PositiveInfinity, -1.25f };
        }

        public static int[] MathfMembers()
        {
            Bits r = new Bits();
            float[] fs = Floats();
            foreach (float a in fs)
            {
                // The runtime's sine and cosine give their argument back from 2^63 on.
                if (Mathf.Abs(a) < 9.223372E18f) { r.F(Mathf.Sin(a)); r.F(Mathf.Cos(a)); } r.F(Mathf.Tan(a)); r.F(Mathf.Asin(a)); r.F(Mathf.Acos(a)); r.F(Mathf.Sqrt(a));
                r.F(Mathf.Abs(a)); r.F(Mathf.Ceil(a)); r.F(Mathf.Floor(a)); r.F(Mathf.Round(a));
                if (Mathf.Abs(a) < 1e9f)
                {
                    r.I(Mathf.CeilToInt(a)); r.I(Mathf.FloorToInt(a)); r.I(Mathf.RoundToInt(a));
                }
                r.F(Mathf.Sign(a)); r.F(Mathf.Clamp01(a));
                foreach (float b in fs)
                {
                    r.F(Mathf.Atan2(a, b)); r.F(Mathf.Pow(a, b)); r.F(Mathf.Min(a, b)); r.F(Mathf.Max(a, b));
                    r.F(Mathf.Clamp(a, b, 2f)); r.F(Mathf.Clamp(a, -1f, b)); r.F(Mathf.Lerp(a, b, 0.3f)); r.B(Mathf.Approximately(a, b));
                    r.F(Mathf.Repeat(a, b)); r.F(Mathf.DeltaAngle(a, b));
                }
            }
            int[] ints = { 0, 5, -7, 10, int.MaxValue };
            foreach (int a in ints)
            {
                r.I(Mathf.Abs(a));
                foreach (int b in ints)
                {
                    r.I(Mathf.Min(a, b)); r.I(Mathf.Max(a, b)); r.I(Mathf.Clamp(a, b, 6));
                }
            }
            r.F(Mathf.Max(new float[0])); r.F(Mathf.Max(-3f, -1f, -2f)); r.I(Mathf.Max(new int[0])); r.I(Mathf.Max(4, 9, 2));
            float[] smooth = { 0f, 0.0001f, 0.3f, 1.2f };
            float[] dts = { 0.02f, 0.5f, 0f };
            foreach (float st in smooth)
            {
                foreach (float dt in dts)
                {
                    float velocity = 0.5f;
                    r.F(Mathf.SmoothDamp(1f, 10f, ref velocity, st, 3f, dt)); r.F(velocity);
                    velocity = -2f;
                    r.F(Mathf.SmoothDamp(10f, 1f, ref velocity, st, float.PositiveInfinity, dt)); r.F(velocity);
                    velocity = 1f;
                    r.F(Mathf.SmoothDampAngle(350f, 10f, ref velocity, st, 100f, dt)); r.F(velocity);
                }
            }
            return r.Done();
        }

        public static int[] ColourAndBoundsMembers()
        {
            Bits r = new Bits();
            Color[] cs = { new Color(0.1f, 0.2f, 0.3f, 0.4f), new Color(1.5f, -0.2f, 0.5f), new Color(0.999f, 0.5f, 1e-7f, 1f), Color.yellow };
            foreach (Color a in cs)
            {
                r.I(a.GetHashCode()); r.C(a * 0.7f); Vector4 v = a; r.V(v);
                Color32 c = a; r.I(c.r); r.I(c.g); r.I(c.b); r.I(c.a);
                foreach (Color b in cs)
                {
                    r.C(a + b); r.C(a - b); r.B(a.Equals(b));
                    foreach (float t in Ts())
                        r.C(Color.Lerp(a, b, t));
                }
            }
            r.C(Color.red); r.C(Color.blue); r.C(Color.white); r.C(Color.black); r.C(Color.cyan); r.C(Color.yellow);

            Vector3[] vs = Vectors3();
            foreach (Vector3 a in vs)
            {
                Bounds box = new Bounds(a, new Vector3(0.3f, 1.7f, 2.9f));
                r.V(box.center); r.V(box.extents); r.V(box.size); r.V(box.min); r.V(box.max); r.I(box.GetHashCode());
                foreach (Vector3 b in vs)
                {
                    Bounds grown = box;
                    grown.Encapsulate(b);
                    r.V(grown.center); r.V(grown.extents); r.B(grown.Equals(box));
                    grown.SetMinMax(a, b);
                    r.V(grown.center); r.V(grown.extents);
                }
            }
            return r.Done();
        }

        static Matrix4x4 Sample(float k)
        {
            Matrix4x4 m = Matrix4x4.identity;
            m.m00 = 1.1f * k; m.m01 = 0.2f; m.m02 = -0.3f; m.m03 = 4.5f;
            m.m10 = 0.7f; m.m11 = 0.9f * k; m.m12 = 0.13f; m.m13 = -2f;
            m.m20 = -0.25f; m.m21 = 0.6f; m.m22 = 1.3f; m.m23 = 0.01f * k;
            m.m30 = 0.05f; m.m31 = -0.02f; m.m32 = 0.1f * k; m.m33 = 1.2f;
            return m;
        }

        public static int[] MatrixAndGeometryMembers()
        {
            Bits r = new Bits();
            Matrix4x4[] ms = { Matrix4x4.identity, Sample(1f), Sample(-2.5f), Matrix4x4.TRS(new Vector3(5f, 6f, 7f), new Quaternion(0.1f, -0.3f, 0.5f, 0.8f), new Vector3(1f, 2f, 0.5f)) };
            Vector3[] vs = Vectors3();
            foreach (Matrix4x4 a in ms)
            {
                r.M(a.inverse); r.M(Matrix4x4.Inverse(a)); r.M(a.transpose); r.M(Matrix4x4.Transpose(a)); r.I(a.GetHashCode());
                for (int i = 0; i < 4; i++)
                    r.V(a.GetColumn(i));
                r.F(a[2, 3]); r.F(a[-1, 1]);
                foreach (Vector3 v in vs)
                {
                    r.V(a.MultiplyPoint(v)); r.V(a.MultiplyPoint3x4(v)); r.V(a.MultiplyVector(v));
                }
                foreach (Matrix4x4 b in ms)
                {
                    r.M(a * b); r.B(a.Equals(b));
                }
            }
            foreach (Vector3 a in vs)
            {
                Ray ray = new Ray(a, vs[1]);
                r.V(ray.origin); r.V(ray.direction);
                foreach (Vector3 b in vs)
                {
                    Plane plane = new Plane(a, b);
                    r.V(plane.normal); r.F(plane.distance); r.F(plane.GetDistanceToPoint(vs[5]));
                    plane.SetNormalAndPosition(b, a);
                    r.V(plane.normal); r.F(plane.distance);
                    float enter;
                    r.B(plane.Raycast(new Ray(b, a), out enter)); r.F(enter);
                }
            }
            Rect[] rs = { new Rect(0f, 0f, 10f, 10f), new Rect(0.1f, -2.7f, 3.3f, 0.35f), Rect.MinMaxRect(1f, 2f, 4.1f, 6.3f) };
            foreach (Rect a in rs)
            {
                r.R(a); r.F(a.xMin); r.F(a.yMin); r.F(a.xMax); r.F(a.yMax); r.I(a.GetHashCode());
                Rect c = new Rect(a);
                c.xMin = 0.3f; r.R(c); c.yMin = -1.1f; r.R(c); c.xMax = 4.7f; r.R(c); c.yMax = 2.2f; r.R(c);
                c.x = 1f; c.y = 2f; c.width = 3f; c.height = 4f; r.R(c);
                foreach (Vector3 v in vs)
                    r.B(a.Contains(v));
                foreach (Rect b in rs)
                {
                    r.B(a != b); r.B(a == b); r.B(a.Equals(b));
                }
            }
            return r.Done();
        }
    }
}

namespace VexelTests
{
    public static class MathCanary
    {
        static float big = 16777216f;
        static float one = 1f;

        public static float Run()
        {
            return (big + one) - big;
        }

        public static Quaternion LookAtNothing()
        {
            return Quaternion.LookRotation(Vector3.zero);
        }
    }
}
