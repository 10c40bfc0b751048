using System;
using VexelEngine;

// One frame of a sprite: where it lies in the texture and how the quad sits
// around the anchor point under the frame-offset anchor. Frames trimmed in an
// atlas keep their own scale and corner shifts so that they land where the
// untrimmed frame would.
// Exactly 40 bytes of floats: an animation step copies it in 8-byte words
// (VexelRaw.RawCopy.Copy40), which a new field would have to keep true.
[Serializable]
public struct SPRITE_FRAME
{
    public Rect uvs;
    public Vector2 sizeScale;
    public Vector2 topLeftShift;
    public Vector2 bottomRightShift;

    // A struct cannot have a parameterless constructor that sets defaults;
    // the argument only selects this one.
    public SPRITE_FRAME(float ignored)
    {
        uvs = new Rect(0f, 0f, 0f, 0f);
        sizeScale = new Vector2(0.5f, 0.5f);
        topLeftShift = new Vector2(-1f, 1f);
        bottomRightShift = new Vector2(1f, -1f);
    }

    public SPRITE_FRAME(SpriteFrameData data)
    {
        this = new SPRITE_FRAME(0f);
        if (KitValues.Missing(data, "Sprite frame", "", "frame to copy"))
            return;
        uvs = data.uvs;
        sizeScale = data.sizeScale;
        topLeftShift = data.topLeftShift;
        bottomRightShift = data.bottomRightShift;
    }
}

// The same frame as a stored object: the form frames take in lists (clips).
[Serializable]
public class SpriteFrameData
{
    public Rect uvs = new Rect(0f, 0f, 0f, 0f);
    public Vector2 sizeScale = new Vector2(0.5f, 0.5f);
    public Vector2 topLeftShift = new Vector2(-1f, 1f);
    public Vector2 bottomRightShift = new Vector2(1f, -1f);

    public SpriteFrameData()
    {
    }

    public SpriteFrameData(SpriteFrameData other)
    {
        Copy(other);
    }

    public SpriteFrameData(SPRITE_FRAME frame)
    {
        Copy(frame);
    }

    public void Copy(SPRITE_FRAME frame)
    {
        uvs = frame.uvs;
        sizeScale = frame.sizeScale;
        topLeftShift = frame.topLeftShift;
        bottomRightShift = frame.bottomRightShift;
    }

    public void Copy(SpriteFrameData other)
    {
        if (KitValues.Missing(other, "Sprite frame", "", "frame to copy"))
            return;
        uvs = other.uvs;
        sizeScale = other.sizeScale;
        topLeftShift = other.topLeftShift;
        bottomRightShift = other.bottomRightShift;
    }

    public SPRITE_FRAME ToStruct()
    {
        SPRITE_FRAME frame;
        frame.uvs = uvs;
        frame.sizeScale = sizeScale;
        frame.topLeftShift = topLeftShift;
        frame.bottomRightShift = bottomRightShift;
        return frame;
    }
}

// A rectangle given by three corners in space (the fourth derived): the clip
// region of sprites, texts and scrolling content. Edge lengths are cached;
// NaN marks a cache that moved corners made stale.
[Serializable]
public struct Rect3D
{
    private Vector3 m_TopLeft;
    private Vector3 m_TopRight;
    private Vector3 m_BottomLeft;
    private Vector3 m_BottomRight;
    private float m_Width;
    private float m_Height;

    public Rect3D(Vector3 topLeft, Vector3 topRight, Vector3 bottomLeft)
    {
        m_TopLeft = m_TopRight = m_BottomLeft = m_BottomRight = Vector3.zero;
        m_Width = m_Height = float.NaN;
        FromPoints(topLeft, topRight, bottomLeft);
    }

    public Rect3D(Rect r)
    {
        m_TopLeft = m_TopRight = m_BottomLeft = m_BottomRight = Vector3.zero;
        m_Width = m_Height = float.NaN;
        FromRect(r);
    }

    public Vector3 topLeft { get { return m_TopLeft; } }
    public Vector3 topRight { get { return m_TopRight; } }
    public Vector3 bottomLeft { get { return m_BottomLeft; } }
    public Vector3 bottomRight { get { return m_BottomRight; } }

    public float width
    {
        get
        {
            if (float.IsNaN(m_Width))
                m_Width = Vector3.Distance(m_TopLeft, m_TopRight);
            return m_Width;
        }
    }

    public float height
    {
        get
        {
            if (float.IsNaN(m_Height))
                m_Height = Vector3.Distance(m_TopLeft, m_BottomLeft);
            return m_Height;
        }
    }

    public void FromPoints(Vector3 tl, Vector3 tr, Vector3 bl)
    {
        m_TopLeft = tl;
        m_TopRight = tr;
        m_BottomLeft = bl;
        m_BottomRight = tr + (bl - tl);
        m_Width = m_Height = float.NaN;
    }

    public void FromRect(Rect r)
    {
        FromPoints(new Vector3(r.x, r.y + r.height, 0f), new Vector3(r.x + r.width, r.y + r.height, 0f), new Vector3(r.x, r.y, 0f));
    }

    // Meaningful for a rectangle in a plane of constant z with edges along x and y.
    public Rect GetRect()
    {
        return Rect.MinMaxRect(m_BottomLeft.x, m_BottomLeft.y, m_TopRight.x, m_TopLeft.y);
    }

    public void MultFast(Matrix4x4 m)
    {
        m_TopLeft = m.MultiplyPoint3x4(m_TopLeft);
        m_TopRight = m.MultiplyPoint3x4(m_TopRight);
        m_BottomLeft = m.MultiplyPoint3x4(m_BottomLeft);
        m_BottomRight = m.MultiplyPoint3x4(m_BottomRight);
        m_Width = m_Height = float.NaN;
    }

    public static Rect3D Multiply(Rect3D r, Matrix4x4 m)
    {
        return new Rect3D(m.MultiplyPoint3x4(r.m_TopLeft), m.MultiplyPoint3x4(r.m_TopRight), m.MultiplyPoint3x4(r.m_BottomLeft));
    }
}
