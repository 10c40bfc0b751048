using VexelEngine;

// On a camera: hears its image hook and every camera's OnRenderObject.
public class RenderHooks : MonoBehaviour
{
    public int renderImages;
    public int renderObjects;
    public bool sourceSeen = true;
    public bool destinationNull = true;
    public int sourceWidth;

    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        renderImages++;
        sourceSeen &= source != null;
        destinationNull &= destination == null;
        if (source != null)
            sourceWidth = source.width;
    }

    void OnRenderObject()
    {
        renderObjects++;
    }
}
