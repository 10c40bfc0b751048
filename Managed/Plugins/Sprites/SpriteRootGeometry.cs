using VexelEngine;

// Sprite geometry: size, anchoring, UVs, truncation and clipping, and the
// four vertices of each plane. Sizes and corners are in local units; UVs have
// their origin at the texture's bottom-left.
public abstract partial class SpriteRoot
{
    // ---- size ----

    public virtual void SetSize(float w, float h)
    {
        if (spriteQuad == null)
            return;
        // The same size again is a rebuild (an anchor, a frame, an animation
        // step), logged once while it keeps failing; a new size always is.
        bool rebuild = w == width && h == height;
        if (!Resize(w, h))
        {
            RefuseGeometry("size", KitValues.Text(w, h), !rebuild);
            return;
        }
        if (resizedDelegate != null)
            resizedDelegate(w, h, this);
    }

    // Every corner a sprite writes is made here. A size or a sum that is not
    // finite writes nothing: the width and height go back to what they were
    // (0 if they were not finite either) and the corners stay the last good
    // ones. False when refused; the caller logs, naming its own value.
    bool Resize(float w, float h)
    {
        float keptWidth = width, keptHeight = height;
        bool written = false;
        if (KitValues.Finite(w) && KitValues.Finite(h))
        {
            switch (plane)
            {
                case PLANE.XY: written = BuildXY(w, h); break;
                case PLANE.XZ: written = BuildXZ(w, h); break;
                case PLANE.ZY: written = BuildZY(w, h); break;
                default: written = true; break;
            }
        }
        if (written)
        {
            geometryRefused = false;
            return true;
        }
        width = KitValues.Finite(keptWidth) ? keptWidth : 0f;
        height = KitValues.Finite(keptHeight) ? keptHeight : 0f;
        CalcEdges();
        return false;
    }

    // A value a script passes is refused with an error each time; a rebuild
    // of what the sprite holds (its own fields gone bad, asked again at
    // every frame it animates) logs once per run of refusals.
    void RefuseGeometry(string what, string value, bool always)
    {
        if (geometryRefused && !always)
            return;
        geometryRefused = true;
        KitValues.Refuse("Sprite", name, what, value);
    }

    private unsafe bool BuildXY(float w, float h)
    {
        width = w;
        height = h;
        CalcEdges();
        float left = offset.x + topLeft.x, top = offset.y + topLeft.y, depth = offset.z + 0f;
        float bottom = offset.y + bottomRight.y, right = offset.x + bottomRight.x;
        if (!KitValues.Finite(left) || !KitValues.Finite(top) || !KitValues.Finite(depth) || !KitValues.Finite(bottom) || !KitValues.Finite(right))
            return false;
        Vector3[] v = spriteQuad.Corners;
        if (v.Length >= 4)
        {
            // Each sum is rounded once, into the first corner that takes it,
            // and copied to the others as its bits: the runtime rounds again
            // at every float store, each rounding waiting for the one before.
            // (A sum is never a signalling NaN, which a rounding would
            // change, so the bits are those the stores would leave.)
            fixed (Vector3* corner = &v[0])
            {
                float* f = (float*)corner;
                f[0] = left;
                f[1] = top;
                f[2] = depth;
                f[4] = bottom;
                f[6] = right;
                int* bits = (int*)corner;
                bits[3] = bits[0];
                bits[5] = bits[2];
                bits[7] = bits[4];
                bits[8] = bits[2];
                bits[9] = bits[6];
                bits[10] = bits[1];
                bits[11] = bits[2];
            }
            spriteQuad.PushCorners();
            return true;
        }
        // offset + (edge, edge, 0) per corner, component by component.
        v[0].x = left; v[0].y = top; v[0].z = depth;
        v[1].x = left; v[1].y = bottom; v[1].z = depth;
        v[2].x = right; v[2].y = bottom; v[2].z = depth;
        v[3].x = right; v[3].y = top; v[3].z = depth;
        spriteQuad.PushCorners();
        return true;
    }

    private bool BuildXZ(float w, float h)
    {
        width = w;
        height = h;
        CalcEdges();
        float left = offset.x + topLeft.x, right = offset.x + bottomRight.x;
        float height0 = offset.y + 0f;
        float top = offset.z + topLeft.y, bottom = offset.z + bottomRight.y;
        if (!KitValues.Finite(left) || !KitValues.Finite(right) || !KitValues.Finite(height0) || !KitValues.Finite(top) || !KitValues.Finite(bottom))
            return false;
        Vector3[] v = spriteQuad.Corners;
        v[0].x = left; v[0].y = height0; v[0].z = top;
        v[1].x = left; v[1].y = height0; v[1].z = bottom;
        v[2].x = right; v[2].y = height0; v[2].z = bottom;
        v[3].x = right; v[3].y = height0; v[3].z = top;
        spriteQuad.PushCorners();
        return true;
    }

    private bool BuildZY(float w, float h)
    {
        width = w;
        height = h;
        CalcEdges();
        float side = offset.x + 0f;
        float top = offset.y + topLeft.y, bottom = offset.y + bottomRight.y;
        float left = offset.z + topLeft.x, right = offset.z + bottomRight.x;
        if (!KitValues.Finite(side) || !KitValues.Finite(top) || !KitValues.Finite(bottom) || !KitValues.Finite(left) || !KitValues.Finite(right))
            return false;
        Vector3[] v = spriteQuad.Corners;
        v[0].x = side; v[0].y = top; v[0].z = left;
        v[1].x = side; v[1].y = bottom; v[1].z = left;
        v[2].x = side; v[2].y = bottom; v[2].z = right;
        v[3].x = side; v[3].y = top; v[3].z = right;
        spriteQuad.PushCorners();
        return true;
    }

    public virtual unsafe void CalcSize()
    {
        // The drawn rectangle's width and height in place (x, y, width,
        // height): its properties copy each float through memory twice.
        fixed (Rect* drawnRect = &drawnUVs)
        {
            float* drawn = (float*)drawnRect;
            if (drawn[2] == 0f)
                drawn[2] = 1e-7f;
            if (drawn[3] == 0f)
                drawn[3] = 1e-7f;
        }
        if (sizeFromTexels)
        {
            width = pixelWorldSize * currentFrame.uvs.width * textureSize.x;
            height = pixelWorldSize * currentFrame.uvs.height * textureSize.y;
        }
        else if (sizeFromFrame && sizePerUV.x != 0f && sizePerUV.y != 0f)
        {
            width = currentFrame.uvs.width * sizePerUV.x;
            height = currentFrame.uvs.height * sizePerUV.y;
        }
        SetSize(width, height);
    }

    public void UpdateSizePerUV()
    {
        if (currentFrame.uvs.width == 0f || currentFrame.uvs.height == 0f)
            sizePerUV = Vector2.zero;
        else
            sizePerUV = new Vector2(width / currentFrame.uvs.width, height / currentFrame.uvs.height);
    }

    public void SetAnchor(ANCHOR a)
    {
        if (!KitValues.Known(a, "Sprite", name, "anchor"))
            return;
        anchor = a;
        SetSize(width, height);
    }

    public void SetPlane(PLANE p)
    {
        if (!KitValues.Known(p, "Sprite", name, "plane"))
            return;
        plane = p;
        SetSize(width, height);
    }

    // The geometry options a level sets: one that names no member is one
    // error, and the first member is used (a plane that is none built no
    // corners, an anchor that is none kept the last edges).
    protected void CheckGeometryOptions()
    {
        if (!KitValues.Known(anchor, "Sprite", name, "anchor"))
            anchor = ANCHOR.FRAME_OFFSETS;
        if (!KitValues.Known(plane, "Sprite", name, "plane"))
            plane = PLANE.XY;
        if (!KitValues.Known(winding, "Sprite", name, "winding"))
            winding = WINDING.CW;
    }

    public void SetOffset(Vector3 o)
    {
        if (!KitValues.Finite(o))
        {
            RefuseGeometry("offset", KitValues.Text(o), true);
            return;
        }
        Vector3 kept = offset;
        offset = o;
        if (spriteQuad == null)
            return;
        if (!Resize(width, height))
        {
            offset = kept;
            RefuseGeometry("offset", KitValues.Text(o), true);
            return;
        }
        if (resizedDelegate != null)
            resizedDelegate(width, height, this);
    }

    public void SetWindingOrder(WINDING w)
    {
        if (!KitValues.Known(w, "Sprite", name, "winding"))
            return;
        winding = w;
        if (!managed && spriteQuad != null)
        {
            OwnMeshQuad own = spriteQuad as OwnMeshQuad;
            if (own != null)
                own.SetTriangles((int)w);
        }
    }

    // Corners relative to offset, in the plane's own two axes.
    protected void CalcEdges()
    {
        float w = width, h = height;
        // The edges are stored once after the switch: a call per anchor
        // would not be inlined and a resize runs this for every sprite.
        // Each edge is rounded to a float where it is stored, as a float
        // argument was.
        float left = topLeft.x, top = topLeft.y, right = bottomRight.x, bottom = bottomRight.y;
        switch (anchor)
        {
            case ANCHOR.TOP_LEFT: left = 0f; top = 0f; right = w; bottom = -h; break;
            case ANCHOR.TOP_CENTER: left = -w * 0.5f; top = 0f; right = w * 0.5f; bottom = -h; break;
            case ANCHOR.TOP_RIGHT: left = -w; top = 0f; right = 0f; bottom = -h; break;
            case ANCHOR.MIDDLE_LEFT: left = 0f; top = h * 0.5f; right = w; bottom = -h * 0.5f; break;
            case ANCHOR.MIDDLE_CENTER: left = -w * 0.5f; top = h * 0.5f; right = w * 0.5f; bottom = -h * 0.5f; break;
            case ANCHOR.MIDDLE_RIGHT: left = -w; top = h * 0.5f; right = 0f; bottom = -h * 0.5f; break;
            case ANCHOR.BOTTOM_LEFT: left = 0f; top = h; right = w; bottom = 0f; break;
            case ANCHOR.BOTTOM_CENTER: left = -w * 0.5f; top = h; right = w * 0.5f; bottom = 0f; break;
            case ANCHOR.BOTTOM_RIGHT: left = -w; top = h; right = 0f; bottom = 0f; break;
            case ANCHOR.FRAME_OFFSETS:
                float sx = w * sizeScale.x, sy = h * sizeScale.y;
                left = sx * topLeftShift.x;
                top = sy * topLeftShift.y;
                right = sx * bottomRightShift.x;
                bottom = sy * bottomRightShift.y;
                break;
        }
        topLeft.x = left;
        topLeft.y = top;
        bottomRight.x = right;
        bottomRight.y = bottom;
        // topLeft + offset and bottomRight + offset, written out.
        fullTopLeft.x = topLeft.x + offset.x;
        fullTopLeft.y = topLeft.y + offset.y;
        fullTopLeft.z = topLeft.z + offset.z;
        fullBottomRight.x = bottomRight.x + offset.x;
        fullBottomRight.y = bottomRight.y + offset.y;
        fullBottomRight.z = bottomRight.z + offset.z;

        if (truncated)
        {
            topLeft.x = bottomRight.x - (bottomRight.x - topLeft.x) * truncLeftTop.x;
            topLeft.y = bottomRight.y - (bottomRight.y - topLeft.y) * truncLeftTop.y;
            bottomRight.x = topLeft.x - (topLeft.x - bottomRight.x) * truncRightBottom.x;
            bottomRight.y = topLeft.y - (topLeft.y - bottomRight.y) * truncRightBottom.y;
        }

        if (clipped && bottomRight.x - topLeft.x != 0f && topLeft.y - bottomRight.y != 0f)
            ClipEdges();

        if (winding == WINDING.CCW)
        {
            topLeft.x = -topLeft.x;
            bottomRight.x = -bottomRight.x;
        }
    }

    private void ClipEdges()
    {
        Vector3 t0 = topLeft, b0 = bottomRight;
        Rect r = clipRectLocal;
        r.x -= offset.x;
        r.y -= offset.y;

        if (topLeft.x < r.x)
        {
            clipLeft = 1f - (r.x - t0.x) / (b0.x - t0.x);
            topLeft.x = Mathf.Clamp(r.x, t0.x, b0.x);
            if (clipLeft <= 0f)
                topLeft.x = bottomRight.x = r.x;
        }
        else
        {
            clipLeft = 1f;
        }

        float right = r.x + r.width;
        if (bottomRight.x > right)
        {
            clipRight = (right - t0.x) / (b0.x - t0.x);
            bottomRight.x = Mathf.Clamp(right, t0.x, b0.x);
            if (clipRight <= 0f)
                topLeft.x = bottomRight.x = right;
        }
        else
        {
            clipRight = 1f;
        }

        float top = r.y + r.height;
        if (topLeft.y > top)
        {
            clipTop = (top - b0.y) / (t0.y - b0.y);
            topLeft.y = Mathf.Clamp(top, b0.y, t0.y);
            if (clipTop <= 0f)
                topLeft.y = bottomRight.y = top;
        }
        else
        {
            clipTop = 1f;
        }

        if (bottomRight.y < r.y)
        {
            clipBottom = 1f - (r.y - b0.y) / (t0.y - b0.y);
            bottomRight.y = Mathf.Clamp(r.y, b0.y, t0.y);
            if (clipBottom <= 0f)
                topLeft.y = bottomRight.y = r.y;
        }
        else
        {
            clipBottom = 1f;
        }
    }

    // ---- UVs ----

    public virtual unsafe void UpdateUVs()
    {
        sizeScale = currentFrame.sizeScale;
        topLeftShift = currentFrame.topLeftShift;
        bottomRightShift = currentFrame.bottomRightShift;
        // The rectangles are read and written as their four floats (x, y,
        // width, height: the engine's layout): the runtime copies a float
        // through memory twice for every rectangle property it inlines, and
        // this runs at every frame a sprite shows. The sums are the same and
        // rounded at the same points.
        float x, y, w, h;
        fixed (Rect* drawnRect = &drawnUVs, frameRect = &currentFrame.uvs)
        {
            float* drawn = (float*)drawnRect;
            if (truncated)
            {
                float* u = (float*)frameRect;
                float ux = u[0], uy = u[1], uw = u[2], uh = u[3];
                x = (ux + uw) - uw * truncLeftTop.x * clipLeft;
                y = (uy + uh) - uh * truncRightBottom.y * clipBottom;
                w = (ux + uw * truncRightBottom.x * clipRight) - x;
                h = (uy + uh * truncLeftTop.y * clipTop) - y;
                drawn[0] = x;
                drawn[1] = y;
                drawn[2] = w;
                drawn[3] = h;
            }
            else if (clipped)
            {
                Rect u = currentFrame.uvs;
                drawnUVs.x = Mathf.Lerp(u.x + u.width, u.x, clipLeft);
                drawnUVs.y = Mathf.Lerp(u.y + u.height, u.y, clipBottom);
                drawnUVs.width = Mathf.Lerp(u.x, u.x + u.width, clipRight) - drawnUVs.x;
                drawnUVs.height = Mathf.Lerp(u.y, u.y + u.height, clipTop) - drawnUVs.y;
                x = drawn[0];
                y = drawn[1];
                w = drawn[2];
                h = drawn[3];
            }
            else
            {
                x = drawn[0];
                y = drawn[1];
                w = drawn[2];
                h = drawn[3];
            }
        }
        if (spriteQuad == null)
            return;
        float xw = x + w, yh = y + h;
        if (!KitValues.Finite(x) || !KitValues.Finite(y) || !KitValues.Finite(xw) || !KitValues.Finite(yh))
        {
            RefuseGeometry("drawn UV rectangle", KitValues.Text(new Rect(x, y, w, h)), false);
            return;
        }
        Vector2[] uv = spriteQuad.TexCoords;
        uv[0].x = x; uv[0].y = yh;
        uv[1].x = x; uv[1].y = y;
        uv[2].x = xw; uv[2].y = y;
        uv[3].x = xw; uv[3].y = yh;
        spriteQuad.PushTexCoords();
    }

    public void SetPixelToUV(Vector2 inset)
    {
        pixelInset = inset;
        // No inset (the usual case, at every frame shown) moves no edge.
        if (inset.x == 0f && inset.y == 0f)
        {
            uvInset.x = 0f;
            uvInset.y = 0f;
            UpdateUVs();
            return;
        }
        uvInset = PixelSizeToUV(inset);
        drawnUVs.x += uvInset.x;
        drawnUVs.y += uvInset.y;
        drawnUVs.width -= 2f * uvInset.x;
        drawnUVs.height -= 2f * uvInset.y;
        UpdateUVs();
    }

    public void SetPixelToUV(float x, float y)
    {
        SetPixelToUV(new Vector2(x, y));
    }

    [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
    public void SetPixelToUV()
    {
        SetPixelToUV(pixelInset);
    }

    public void SetUVs(Rect uvs)
    {
        if (!KitValues.Finite(uvs))
        {
            RefuseGeometry("UV rectangle", KitValues.Text(uvs), true);
            return;
        }
        currentFrame.uvs = uvs;
        drawnUVs = uvs;
        SetPixelToUV();
        if (sizeFromFrame || sizeFromTexels)
            CalcSize();
    }

    public void SetFrameInfo(SPRITE_FRAME frame)
    {
        currentFrame = frame;
        drawnUVs = frame.uvs;
        SetPixelToUV();
        if (sizeFromFrame || sizeFromTexels)
            CalcSize();
    }

    // Texel rectangle with its origin at the texture's top-left.
    public void SetUVsFromPixelRect(Rect p)
    {
        if (!KitValues.Finite(p))
        {
            RefuseGeometry("pixel rectangle", KitValues.Text(p), true);
            return;
        }
        Vector2 a = PixelPointToUV((int)p.x, (int)p.y);
        Vector2 b = PixelPointToUV((int)(p.x + p.width), (int)(p.y + p.height));
        drawnUVs = new Rect(a.x, a.y, b.x - a.x, b.y - a.y);
        currentFrame.uvs = drawnUVs;
        SetPixelToUV();
        if (sizeFromFrame || sizeFromTexels)
            CalcSize();
    }

    public Rect GetUVs()
    {
        return drawnUVs;
    }

    public Vector2 PixelSizeToUV(Vector2 size)
    {
        if (textureSize.x == 0f || textureSize.y == 0f)
            return Vector2.zero;
        return new Vector2(size.x / textureSize.x, size.y / textureSize.y);
    }

    public Vector2 PixelSizeToUV(int x, int y)
    {
        return PixelSizeToUV(new Vector2((float)x, (float)y));
    }

    // The last texel maps to 1; a texture one texel wide has no span to
    // divide by, so its texel stays at 0 instead of going infinite.
    public Vector2 PixelPointToUV(Vector2 point)
    {
        if (textureSize.x == 0f || textureSize.y == 0f)
            return Vector2.zero;
        float spanX = Mathf.Max(1f, textureSize.x - 1f);
        float spanY = Mathf.Max(1f, textureSize.y - 1f);
        return new Vector2(point.x / spanX, 1f - point.y / spanY);
    }

    public Vector2 PixelPointToUV(int x, int y)
    {
        return PixelPointToUV(new Vector2((float)x, (float)y));
    }

    // ---- truncation ----

    // A slider cuts its bar at every drag step: a fraction in 0 ... 1 passes
    // at once. One that is not a finite number is refused, one outside 0
    // ... 1 bounded to it, each with one error.
    bool TruncationFraction(ref float f)
    {
        if (f >= 0f && f <= 1f)
            return true;
        if (!KitValues.Finite(f))
        {
            KitValues.Refuse("Sprite", name, "truncation fraction", KitValues.Text(f), "not a finite number");
            return false;
        }
        float used = f < 0f ? 0f : 1f;
        KitValues.Bounded("Sprite", name, "truncation fraction", KitValues.Text(f), KitValues.Text(used), "outside 0 to 1");
        f = used;
        return true;
    }
    public virtual void TruncateFractionA(float f)
    {
        if (!TruncationFraction(ref f))
            return;
        truncRightBottom.x = f;
        truncLeftTop.x = 1f;
        ApplyTruncation();
    }

    public virtual void TruncateFractionB(float f)
    {
        if (!TruncationFraction(ref f))
            return;
        truncLeftTop.x = f;
        truncRightBottom.x = 1f;
        ApplyTruncation();
    }

    public virtual void TruncateFractionC(float f)
    {
        if (!TruncationFraction(ref f))
            return;
        truncLeftTop.y = f;
        truncRightBottom.y = 1f;
        ApplyTruncation();
    }

    public virtual void TruncateFractionD(float f)
    {
        if (!TruncationFraction(ref f))
            return;
        truncRightBottom.y = f;
        truncLeftTop.y = 1f;
        ApplyTruncation();
    }

    private void ApplyTruncation()
    {
        if (truncLeftTop.x < 1f || truncLeftTop.y < 1f || truncRightBottom.x < 1f || truncRightBottom.y < 1f)
        {
            truncated = true;
            UpdateUVs();
            CalcSize();
        }
        else
        {
            Untruncate();
        }
    }

    public virtual void Untruncate()
    {
        truncLeftTop = new Vector2(1f, 1f);
        truncRightBottom = new Vector2(1f, 1f);
        truncated = false;
        drawnUVs = currentFrame.uvs;
        SetPixelToUV();
        CalcSize();
    }

    // ---- clipping ----

    public virtual Rect3D ClippingRect
    {
        get { return clippingRect; }
        set
        {
            clippingRect = value;
            clipRectLocal = Rect3D.Multiply(value, transform.worldToLocalMatrix).GetRect();
            clipped = true;
            CalcSize();
            UpdateUVs();
        }
    }

    public virtual bool Clipped
    {
        get { return clipped; }
        set
        {
            if (value && !clipped)
            {
                clipped = true;
                CalcSize();
            }
            else if (clipped)
            {
                Unclip();
            }
        }
    }

    public virtual void Unclip()
    {
        clipLeft = clipRight = clipTop = clipBottom = 1f;
        clipped = false;
        drawnUVs = currentFrame.uvs;
        SetPixelToUV();
        CalcSize();
    }

    // ---- queries ----

    public Vector3 TopLeft
    {
        get
        {
            if (!started)
                Start();
            return fullTopLeft;
        }
    }

    public Vector3 BottomRight
    {
        get
        {
            if (!started)
                Start();
            return fullBottomRight;
        }
    }

    public Vector3 GetCenterPoint()
    {
        if (spriteQuad == null)
            return Vector3.zero;
        Vector3 t = spriteQuad.Corners[0], b = spriteQuad.Corners[2];
        switch (plane)
        {
            case PLANE.XZ:
                return new Vector3(t.x + 0.5f * (b.x - t.x), offset.y, t.z - 0.5f * (t.z - b.z));
            case PLANE.ZY:
                return new Vector3(offset.x, t.y - 0.5f * (t.y - b.y), t.z - 0.5f * (t.z - b.z));
            default:
                return new Vector3(t.x + 0.5f * (b.x - t.x), t.y - 0.5f * (t.y - b.y), offset.z);
        }
    }
}
