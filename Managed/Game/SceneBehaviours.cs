using VexelEngine;

// Small components that prefabs and scenes attach for one visual job each.

// Keeps its object where the target is.
public class PositionFollower : MonoBehaviour
{
    public Transform target;

    void Update()
    {
        transform.position = target.position;
    }
}

// Mirrors the target on x at random when it starts.
public class RandomMirror : MonoBehaviour
{
    public Transform target;

    void Start()
    {
        target.localScale = GameRandom.value < 0.5f ? new Vector3(-1, 1, 1) : new Vector3(1, 1, 1);
    }
}

// Stretches an emitter's start velocity along z by the speed it is sent.
public class EmitterSpeedScaler : MonoBehaviour
{
    public ParticleEmitter emitter;

    public void ScaleBySpeed(float speed)
    {
        Vector3 v = emitter.localVelocity;
        emitter.localVelocity = new Vector3(v.x, v.y, v.z * speed * 0.03f);
    }
}

// A gauge drawn by sliding its material's texture.
public class ChargeGauge : MonoBehaviour
{
    public Material material;
    public float value;
    public float margin = 0.05f;

    public void TweenTo(float target, float seconds)
    {
        GameServices.Tweens.Value(gameObject, value, target, "SetValue", seconds, 0, null);
    }

    public void SetValue(float v)
    {
        value = v;
        material.mainTextureOffset = new Vector2(0, (1 - margin) * (1 - v));
    }
}

// Gives a material its colour and texture when the scene starts.
public class MaterialSetup : MonoBehaviour
{
    public Material material;
    public Texture texture;
    public Color colour;

    void Start()
    {
        material.color = colour;
        if (texture != null)
            material.mainTexture = texture;
    }
}

// Turns its object by Euler angles a second about its own axes.
public class Spinner : MonoBehaviour
{
    public Vector3 degreesPerSecond;

    void Update()
    {
        transform.Rotate(degreesPerSecond * Time.deltaTime);
    }
}

// Keeps its object on the ground below the target.
public class GroundSnapper : MonoBehaviour
{
    public RaycastHit hit;
    public Transform target;
    public LayerMask groundMask;

    void Update()
    {
        if (Physics.Raycast(target.position + Vector3.up * 5, -Vector3.up, out hit, 1000, groundMask))
            transform.position = hit.point;
    }
}

// Two rows of bars, above and below.
public class BarField : MonoBehaviour
{
    public GameObject barPrefab;
    public GameObject[] topBars;
    public GameObject[] bottomBars;
    public int count = 64;
    public float spacing;
    public float barWidth;

    void Start()
    {
        topBars = new GameObject[count];
        bottomBars = new GameObject[count];
        spacing = 0.4f - count * 0.001f;
        barWidth = 0.3f - count * 0.001f;
        for (int i = 0; i < count; i++)
        {
            float x = i * spacing - 8;
            topBars[i] = Bar(new Vector3(x, 3, 0));
            bottomBars[i] = Bar(new Vector3(x, -3, 0));
        }
    }

    GameObject Bar(Vector3 position)
    {
        GameObject bar = (GameObject)Instantiate(barPrefab, position, Quaternion.identity);
        bar.transform.localScale = new Vector3(barWidth, 1, 0.2f);
        return bar;
    }
}

// Scrolls a texture of a material.
public class TextureScroller : MonoBehaviour
{
    public Material material;
    public float speedU;
    public float speedV;
    public float offsetU;
    public float offsetV;

    void Update()
    {
        offsetU += speedU * Time.deltaTime;
        offsetV += speedV * Time.deltaTime;
        material.SetTextureOffset(GameConstants.ScrollTextureProperty, new Vector2(offsetU, offsetV));
    }
}

// Puts its renderer's own material into a render queue.
public class RenderQueueSetter : MonoBehaviour
{
    public int queue;

    void Start()
    {
        renderer.material.renderQueue = queue;
    }
}
