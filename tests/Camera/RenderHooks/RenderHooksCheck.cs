using System.Collections;
using VexelEngine;

// A script's image hook runs once a frame on its camera with the camera's
// texture and null for the screen; OnRenderObject once per camera.
public class RenderHooksCheck : SceneCheck
{
    protected override IEnumerator Run()
    {
        RenderHooks hooks = (RenderHooks)GameObject.Find("Main Camera").GetComponent(typeof(RenderHooks));
        yield return Frames(2);
        int images = hooks.renderImages;
        int objects = hooks.renderObjects;
        yield return Frames(10);
        CheckEqual(10, hooks.renderImages - images, "OnRenderImage once a frame");
        CheckEqual(20, hooks.renderObjects - objects, "OnRenderObject once per camera (two cameras)");
        Check(hooks.sourceSeen, "the source is the camera's render texture");
        Check(hooks.destinationNull, "the destination is the screen (null)");
        CheckEqual(Screen.width, hooks.sourceWidth, "the source is as wide as the camera");
    }
}
