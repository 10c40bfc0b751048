using System.Collections;
using VexelEngine;

// The example's script: a cube, and under it a kit button drawn from the
// content's button sheet; each click on the button slides the cube across
// with a tween, there and back.
public class Pusher : MonoBehaviour
{
    public Material buttonMaterial;
    public float distance = 2f;
    GameObject cube;
    float side = -1f;

    void Start()
    {
        cube = GameObject.CreatePrimitive(PrimitiveType.Cube);
        cube.transform.position = new Vector3(side * distance * 0.5f, 0.4f, 0f);
        cube.transform.rotation = Quaternion.Euler(20f, 30f, 0f);

        // The button's game object stays inactive while it is put together,
        // so that it wakes with its picture and size already set.
        GameObject go = new GameObject("Push");
        go.active = false;
        go.transform.position = new Vector3(0f, -1f, 0f);
        go.AddComponent(typeof(MeshFilter));
        go.AddComponent(typeof(MeshRenderer));
        go.renderer.sharedMaterial = buttonMaterial;
        StateButton button = (StateButton)go.AddComponent(typeof(StateButton));
        // One cell of the sheet's four (normal, over, active, disabled) a state.
        button.stateClips = new SpriteAnimationClip[]
        {
            Cell("Normal", 0), Cell("Over", 1), Cell("Active", 2), Cell("Disabled", 3)
        };
        button.width = 1.6f;
        button.height = 0.5f;
        button.invokeTarget = this;
        button.invokeMethod = "Pushed";
        go.active = true;
        Debug.Log("Pusher: click the button to slide the cube");
    }

    static SpriteAnimationClip Cell(string state, int index)
    {
        SpriteAnimationClip clip = new SpriteAnimationClip(state);
        SpriteFrameData frame = new SpriteFrameData();
        frame.uvs = new Rect(index * 0.25f, 0f, 0.25f, 1f);
        clip.frames = new SpriteFrameData[] { frame };
        return clip;
    }

    void Pushed()
    {
        side = -side;
        Debug.Log("Pusher: pushed, the cube slides to x " + side * distance * 0.5f);
        TweenEngine.StartMoveTween(cube, TweenEngine.MakeArgumentTable(
            "x", side * distance * 0.5f, "duration", 0.5f, "easetype", "QuadInOut",
            "oncomplete", "Arrived", "oncompletetarget", gameObject));
    }

    void Arrived()
    {
        Debug.Log("Pusher: the cube arrived at x " + cube.transform.position.x);
    }
}
