using VexelEngine;

// Value tweens: a plain float, Vector2, Vector3, Color or Rect runs from
// "from" to "to"; each step hands the eased value to the update callback
// through "onupdateparams". Nothing in the scene changes.
public partial class TweenEngine
{
    void PrepareValueFloat()
    {
        floatValues = new float[3];
        floatValues[0] = (float)argumentTable[TweenKeys.From];
        floatValues[1] = (float)argumentTable[TweenKeys.To];
        SpeedRule(floatValues[0] - floatValues[1]);
    }

    void ApplyValueFloat()
    {
        // Linear, the value tweens' own default curve, without its delegate.
        float[] v = floatValues;
        EasingFunction curve = easing;
        float r = IsLinearCurve(curve) ? Linear(v[0], v[1], progress) : curve(v[0], v[1], progress);
        v[2] = r - r == 0f ? r : EasedWide(curve, v[0], v[1], progress);
        SetUpdateArgument(floatValues[2]);
        if (progress == 1f)
            SetUpdateArgument(floatValues[1]);
    }

    void PrepareValueVector2()
    {
        vector2Values = new Vector2[3];
        vector2Values[0] = (Vector2)argumentTable[TweenKeys.From];
        vector2Values[1] = (Vector2)argumentTable[TweenKeys.To];
        if (argumentTable.Contains(TweenKeys.Speed))
        {
            Vector3 a = new Vector3(vector2Values[0].x, vector2Values[0].y, 0f);
            Vector3 b = new Vector3(vector2Values[1].x, vector2Values[1].y, 0f);
            SpeedRule(Vector3.Distance(a, b));
        }
    }

    void ApplyValueVector2()
    {
        Vector2[] v = vector2Values;
        v[2].x = Eased(v[0].x, v[1].x, progress);
        v[2].y = Eased(v[0].y, v[1].y, progress);
        SetUpdateArgument(v[2]);
        if (progress == 1f)
            SetUpdateArgument(v[1]);
    }

    void PrepareValueVector3()
    {
        vector3Values = new Vector3[3];
        vector3Values[0] = (Vector3)argumentTable[TweenKeys.From];
        vector3Values[1] = (Vector3)argumentTable[TweenKeys.To];
        SpeedRule(Vector3.Distance(vector3Values[0], vector3Values[1]));
    }

    void ApplyValueVector3()
    {
        Vector3[] v = vector3Values;
        v[2].x = Eased(v[0].x, v[1].x, progress);
        v[2].y = Eased(v[0].y, v[1].y, progress);
        v[2].z = Eased(v[0].z, v[1].z, progress);
        SetUpdateArgument(v[2]);
        if (progress == 1f)
            SetUpdateArgument(v[1]);
    }

    void PrepareValueColor()
    {
        colorValues = new Color[1, 3];
        colorValues[0, 0] = (Color)argumentTable[TweenKeys.From];
        colorValues[0, 1] = (Color)argumentTable[TweenKeys.To];
    }

    void ApplyValueColor()
    {
        Color[,] c = colorValues;
        c[0, 2].r = Eased(c[0, 0].r, c[0, 1].r, progress);
        c[0, 2].g = Eased(c[0, 0].g, c[0, 1].g, progress);
        c[0, 2].b = Eased(c[0, 0].b, c[0, 1].b, progress);
        c[0, 2].a = Eased(c[0, 0].a, c[0, 1].a, progress);
        SetUpdateArgument(c[0, 2]);
        if (progress == 1f)
            SetUpdateArgument(c[0, 1]);
    }

    void PrepareValueRect()
    {
        rectValues = new Rect[3];
        rectValues[0] = (Rect)argumentTable[TweenKeys.From];
        rectValues[1] = (Rect)argumentTable[TweenKeys.To];
    }

    void ApplyValueRect()
    {
        Rect[] r = rectValues;
        r[2].x = Eased(r[0].x, r[1].x, progress);
        r[2].y = Eased(r[0].y, r[1].y, progress);
        r[2].width = Eased(r[0].width, r[1].width, progress);
        r[2].height = Eased(r[0].height, r[1].height, progress);
        SetUpdateArgument(r[2]);
        if (progress == 1f)
            SetUpdateArgument(r[1]);
    }
}
