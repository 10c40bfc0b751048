using VexelEngine;

// Colour tweens: the colour of a GUI texture, a GUI text, every material of
// a renderer (each from its own colour) or a light, looked up in that order
// on every step. Also the camera fade, a screen-covering GUI texture whose
// colour a colour tween drives.
public partial class TweenEngine
{
    string m_ColorPropertyName;

    void PrepareColor()
    {
        m_ColorPropertyName = colorProperty.ToString();
        GUITexture texture;
        GUIText text;
        Renderer renderer;
        Light light;
        FindColorTarget(out texture, out text, out renderer, out light);
        if (renderer != null)
        {
            Material[] materials = renderer.materials;
            colorValues = new Color[materials.Length, 3];
            for (int i = 0; i < materials.Length; i++)
                colorValues[i, 0] = colorValues[i, 1] = materials[i].GetColor(m_ColorPropertyName);
        }
        else
        {
            colorValues = new Color[1, 3];
            if (texture != null)
                colorValues[0, 0] = colorValues[0, 1] = texture.color;
            else if (text != null)
                colorValues[0, 0] = colorValues[0, 1] = text.material.color;
            else if (light != null)
                colorValues[0, 0] = colorValues[0, 1] = light.color;
        }
        int rows = colorValues.GetLength(0);
        for (int i = 0; i < rows; i++)
        {
            if (Has(TweenKeys.Color))
                colorValues[i, 1] = (Color)argumentTable[TweenKeys.Color];
            else
            {
                if (Has(TweenKeys.R))
                    colorValues[i, 1].r = FloatArg(TweenKeys.R);
                if (Has(TweenKeys.G))
                    colorValues[i, 1].g = FloatArg(TweenKeys.G);
                if (Has(TweenKeys.B))
                    colorValues[i, 1].b = FloatArg(TweenKeys.B);
                if (Has(TweenKeys.A))
                    colorValues[i, 1].a = FloatArg(TweenKeys.A);
            }
            if (Has(TweenKeys.Amount))
                colorValues[i, 1].a = FloatArg(TweenKeys.Amount);
            else if (Has(TweenKeys.Alpha))
                colorValues[i, 1].a = FloatArg(TweenKeys.Alpha);
        }
    }

    void FindColorTarget(out GUITexture texture, out GUIText text, out Renderer renderer, out Light light)
    {
        text = null;
        renderer = null;
        light = null;
        // The component shortcuts answer as the typed lookup does, without
        // the lookup's type argument.
        texture = guiTexture;
        if (texture != null)
            return;
        text = guiText;
        if (text != null)
            return;
        renderer = this.renderer;
        if (renderer != null)
            return;
        light = this.light;
    }

    void ApplyColor()
    {
        Color[,] values = colorValues;
        int rows = values.GetLength(0);
        EasingFunction curve = easing;
        // Linear, the colour tweens' own default curve, is worked out in place
        // rather than called through its delegate: Linear's own sums, rounded
        // where it rounds (its difference, kept in a float, and its result),
        // so every channel gets the same bits. The runtime works float sums
        // in double and rounds each float it stores, each rounding waiting
        // for the one before; a double stays in a register.
        if (IsLinearCurve(curve))
        {
            double t = Clamp01(progress);
            for (int i = 0; i < rows; i++)
            {
                ref Color start = ref values[i, 0];
                ref Color end = ref values[i, 1];
                ref Color now = ref values[i, 2];
                now.r = (float)(start.r + (float)(end.r - start.r) * t);
                now.g = (float)(start.g + (float)(end.g - start.g) * t);
                now.b = (float)(start.b + (float)(end.b - start.b) * t);
                now.a = (float)(start.a + (float)(end.a - start.a) * t);
            }
        }
        else
        {
            for (int i = 0; i < rows; i++)
            {
                Color start = values[i, 0], end = values[i, 1];
                values[i, 2].r = curve(start.r, end.r, progress);
                values[i, 2].g = curve(start.g, end.g, progress);
                values[i, 2].b = curve(start.b, end.b, progress);
                values[i, 2].a = curve(start.a, end.a, progress);
            }
        }
        WriteColors(2);
        if (progress == 1f)
            WriteColors(1);
    }

    void WriteColors(int column)
    {
        GUITexture texture;
        GUIText text;
        Renderer renderer;
        Light light;
        FindColorTarget(out texture, out text, out renderer, out light);
        if (texture != null)
            texture.color = colorValues[0, column];
        else if (text != null)
            text.material.color = colorValues[0, column];
        else if (renderer != null)
        {
            // A renderer that lost materials since the preparation: the rows
            // of the materials still there are applied.
            Material[] materials = renderer.materials;
            int n = System.Math.Min(materials.Length, colorValues.GetLength(0));
            for (int i = 0; i < n; i++)
                materials[i].SetColor(m_ColorPropertyName, colorValues[i, column]);
        }
        else if (light != null)
            light.color = colorValues[0, column];
    }

    // ---- camera fade ----

    public static GameObject AddCameraFade()
    {
        if (fadeObject)
            return null;
        return AddCameraFade(MakeScreenTexture(Color.black), TweenDefaults.cameraFadeDepth);
    }

    public static GameObject AddCameraFade(Texture2D texture)
    {
        return AddCameraFade(texture, TweenDefaults.cameraFadeDepth);
    }

    public static GameObject AddCameraFade(Texture2D texture, int depth)
    {
        if (fadeObject)
            return null;
        fadeObject = new GameObject(TweenTexts.FadeObjectName);
        fadeObject.transform.position = new Vector3(0.5f, 0.5f, depth);
        GUITexture gui = (GUITexture)fadeObject.AddComponent(TweenTexts.GuiTextureClass);
        gui.texture = texture;
        gui.color = new Color(0.5f, 0.5f, 0.5f, 0f);
        return fadeObject;
    }

    public static void SetCameraFadeDepth(int depth)
    {
        if (!fadeObject)
            return;
        Vector3 p = fadeObject.transform.position;
        fadeObject.transform.position = new Vector3(p.x, p.y, depth);
    }

    public static void RemoveCameraFade()
    {
        if (fadeObject)
            Destroy(fadeObject);
    }

    public static void SwapCameraFadeTexture(Texture2D texture)
    {
        if (fadeObject)
            ((GUITexture)fadeObject.GetComponent(typeof(GUITexture))).texture = texture;
    }

    public static Texture2D MakeScreenTexture(Color color)
    {
        Texture2D texture = new Texture2D(Screen.width, Screen.height, TextureFormat.ARGB32, false);
        Color[] pixels = new Color[Screen.width * Screen.height];
        for (int i = 0; i < pixels.Length; i++)
            pixels[i] = color;
        texture.SetPixels(pixels);
        texture.Apply();
        return texture;
    }
}
