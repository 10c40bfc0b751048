using System.Collections;
using VexelEngine;

// One screen-facing flash that blinks through a 2 x 2 frame sheet while its
// brightness follows a sine arc. The scene holds one; others reach it
// through Instance.
public class FlashEffect : MonoBehaviour
{
    public Material material;
    public AudioClip flashClip;
    public float intensity;
    public float frameRate = 10;
    public float jitter;
    public int lastFrame;
    public bool active;
    public float phase;
    public bool hideOnFirstUpdate = true;
    public float speed = 5;
    public float amplitude = 0.4f;

    static FlashEffect s_Instance;
    // Its renderer, taken once: a flash whose renderer a damaged level lost
    // is left out.
    Renderer m_Renderer;

    void Awake()
    {
        m_Renderer = renderer;
        MissingParts.Check(m_Renderer, this, "renderer");
    }

    public static FlashEffect Instance
    {
        get
        {
            if (s_Instance == null)
                s_Instance = (FlashEffect)FindObjectOfType(typeof(FlashEffect));
            return s_Instance;
        }
    }

    public void Flash()
    {
        FlashWith(0.4f, 5, 1);
    }

    public void FlashWith(float amplitude, float speed, float volume)
    {
        this.amplitude = amplitude;
        active = true;
        phase = 0;
        intensity = 0;
        this.speed = speed;
        if (m_Renderer != null)
            m_Renderer.enabled = true;
        IGameSounds sounds = GameServices.Sounds;
        sounds.PlayOnce(GameConstants.FlashSound, flashClip);
        if (volume != 1)
        {
            // With sounds muted there is no source; the shake must still come.
            AudioSource source = sounds.GetAudioSource(GameConstants.FlashSound);
            if (source != null)
                source.volume = volume;
        }
        CameraRig rig = CameraRig.Instance;
        if (rig != null)
            rig.Shake(0.7f, 0.4f);
    }

    void Update()
    {
        if (hideOnFirstUpdate)
        {
            m_Renderer.enabled = false;
            hideOnFirstUpdate = false;
        }
        if (!active)
            return;
        phase += Time.deltaTime * speed;
        intensity = Mathf.Sin(phase);
        int f = Mathf.RoundToInt((Time.time * frameRate) % 4);
        ShowFrame(f);
        material.SetFloat(GameConstants.GlowProperty, intensity * amplitude + jitter);
        if (intensity < 0)
        {
            m_Renderer.enabled = false;
            active = false;
        }
    }

    void ShowFrame(int f)
    {
        material.mainTextureOffset = new Vector2((f % 2) * 0.5f, (f / 2) * 0.5f);
        if (f != lastFrame)
            jitter = GameRandom.Range(-0.15f, 0.15f);
        lastFrame = f;
    }
}

// The sparks and scraping loop shown while the vehicle grinds along a wall.
public class ScrapeSparks : MonoBehaviour
{
    public AudioClip scrapeClip;
    public ParticleEmitter emitterA;
    public ParticleEmitter emitterB;
    public bool active;
    public bool held;
    bool m_Lost;

    void Start()
    {
        // Sparks whose emitters a damaged level lost are left out.
        m_Lost = !MissingParts.Check(emitterA, this, "first spark emitter") ||
                 !MissingParts.Check(emitterB, this, "second spark emitter");
        if (m_Lost)
            return;
        emitterA.emit = false;
        emitterB.emit = false;
    }

    public void Begin()
    {
        if (active || m_Lost)
            return;
        emitterA.emit = true;
        emitterB.emit = true;
        IGameSounds sounds = GameServices.Sounds;
        sounds.PlayLoopAttached(GameConstants.ScrapeSound, scrapeClip, transform);
        AudioSource source = sounds.GetAudioSource(GameConstants.ScrapeSound);
        if (source != null)
            source.time = GameRandom.Range(0f, 1f);
        active = true;
    }

    public void Stop()
    {
        if (!active || held)
            return;
        emitterA.emit = false;
        emitterB.emit = false;
        GameServices.Sounds.FadeOutAndStop(GameConstants.ScrapeSound);
        active = false;
    }
}

// A piece of a crashed vehicle: clicks when it bounces, vanishes after a
// random time.
public class DebrisPiece : MonoBehaviour
{
    public Object vanishPrefab;
    public AudioClip[] clips;

    float m_Delay;

    void Start()
    {
        m_Delay = GameRandom.Range(0.5f, 3f);
        StartCoroutine(GameConstants.ExpiryRoutine);
    }

    IEnumerator ExpiryRoutine()
    {
        yield return new WaitForSeconds(m_Delay);
        Instantiate(vanishPrefab, transform.position, Quaternion.identity);
        Destroy(gameObject);
    }

    public void SetClips(AudioClip[] clips)
    {
        this.clips = clips;
    }

    void OnCollisionEnter(Collision collision)
    {
        if (collision.relativeVelocity.magnitude > 4)
            GameServices.Sounds.PlayRandomOnceAt(GameConstants.DebrisSoundPrefix + gameObject.GetInstanceID(), clips, transform.position);
    }
}

// A billboard that plays a sprite sheet once and removes itself.
public class SpriteSheetBurst : MonoBehaviour
{
    public GameObject billboard;
    public AudioClip[] clips;
    public Material material;
    public float columns;
    public float rows;
    public float frameTime = 0.1f;
    public int frameCount;
    public float timer;
    public int frame;

    // The billboard's own copy of its material, made in Start, goes with it.
    void OnDestroy()
    {
        if (material != null)
            Destroy(material);
    }

    void Start()
    {
        frameCount = Mathf.RoundToInt(columns * rows);
        billboard.transform.LookAt(Camera.main.transform);
        material = billboard.renderer.material;
        material.mainTextureScale = new Vector2(1 / columns, 1 / rows);
        ShowFrame(0);
        GameServices.Sounds.PlayRandomOnceAt(GameConstants.BurstSoundPrefix + GetInstanceID(), clips, transform.position);
        float s = billboard.transform.localScale.x;
        CameraRig rig = CameraRig.Instance;
        rig.Shake(s / 20, s / 40);
    }

    void Update()
    {
        timer += Time.deltaTime;
        if (timer > frameTime)
        {
            // As many sheet frames as the time that passed holds: the burst
            // lasts as long at any frame rate.
            int passed = frameTime > 0 ? (int)(timer / frameTime) : 1;
            frame += passed;
            ShowFrame(frame);
            if (frame >= frameCount)
                Destroy(gameObject);
            timer -= passed * frameTime;
        }
    }

    public void ShowFrame(int i)
    {
        float column = Mathf.Floor(i % columns);
        float row = Mathf.Floor(i / columns);
        material.mainTextureOffset = new Vector2(column / columns, (rows - 1) / rows - row / rows);
    }
}
