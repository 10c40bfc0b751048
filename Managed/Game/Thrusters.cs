using System.Collections;
using System.Collections.Generic;
using VexelEngine;

// One thruster of the vehicle: a flame emitter, a glow emitter and a
// glowing material, lit, put out and fired in bursts.
public class ThrusterEffect : MonoBehaviour
{
    public Material glowMaterial;
    public ParticleEmitter flameEmitter;
    public ParticleEmitter glowEmitter;
    public AudioClip burstClip;
    public float baseFlameSize;
    public float baseFlameSpeed;
    public float baseGlowSize;
    public float glow = 0.5f;
    public float glowTarget = 0.5f;
    public bool glowFollowsSpeed = true;

    // Its emitters and glow material are there: a thruster a damaged level
    // lost one of them from is left out of its group.
    public bool whole;

    void Awake()
    {
        whole = MissingParts.Check(flameEmitter, this, "flame emitter") && MissingParts.Check(glowEmitter, this, "glow emitter") &&
                MissingParts.Check(glowMaterial, this, "glow material");
        if (!whole)
            return;
        baseFlameSize = flameEmitter.minSize;
        baseFlameSpeed = System.Math.Abs(flameEmitter.localVelocity.z);
        baseGlowSize = glowEmitter.minSize;
        SetSpeedGlow(50);
    }

    public void SetGlow(float v)
    {
        glow = v;
        glowMaterial.SetFloat(GameConstants.GlowProperty, v);
    }

    public void SetFlameSize(float v)
    {
        flameEmitter.minSize = v;
        flameEmitter.maxSize = v;
    }

    public void SetGlowSize(float v)
    {
        glowEmitter.minSize = v;
        glowEmitter.maxSize = v;
    }

    public void SetFlameSpeed(float v)
    {
        flameEmitter.localVelocity = new Vector3(0, 0, -v);
    }

    public void SetSpeedGlow(float speed)
    {
        if (!glowFollowsSpeed)
            return;
        glowTarget = Mathf.Clamp(speed / 60 - 0.25f, 0.35f, 0.85f);
        SetGlow(glowTarget);
    }

    public void Ignite()
    {
        StopCoroutine(GameConstants.BurstRoutine);
        flameEmitter.emit = true;
        SetFlameSize(baseFlameSize);
        glowEmitter.emit = true;
        SetGlowSize(baseGlowSize);
        GameServices.Tweens.Value(gameObject, glow, glowTarget, "SetGlow", 0.5f, 0, null);
        glowFollowsSpeed = true;
    }

    public void Extinguish()
    {
        StopCoroutine(GameConstants.BurstRoutine);
        GameServices.Tweens.Value(gameObject, glow, 0, "SetGlow", 0.5f, 0, null);
        flameEmitter.emit = false;
        glowEmitter.emit = false;
        glowFollowsSpeed = false;
    }

    public void IgniteFlameOnly()
    {
        Ignite();
        glowEmitter.emit = false;
    }

    public void Burst()
    {
        GameServices.Sounds.PlayOnceAttached(GameConstants.ThrusterBurstSound, burstClip, transform);
        StartCoroutine(GameConstants.BurstRoutine);
    }

    IEnumerator BurstRoutine()
    {
        IGameTweens tweens = GameServices.Tweens;
        tweens.Value(gameObject, glow, 1, "SetGlow", 0.1f, 0, null);
        tweens.Value(gameObject, baseFlameSize, baseFlameSize * 2.2f, "SetFlameSize", 0.07f, 0, null);
        tweens.Value(gameObject, System.Math.Abs(flameEmitter.localVelocity.z), baseFlameSpeed * 2, "SetFlameSpeed", 0.04f, 0, null);
        tweens.Value(gameObject, baseGlowSize, baseGlowSize * 2, "SetGlowSize", 0.1f, 0, null);
        yield return new WaitForSeconds(0.3f);
        tweens = GameServices.Tweens;
        tweens.Value(gameObject, glow, 1, "SetGlow", 0.5f, 0, null);
        tweens.Value(gameObject, flameEmitter.minSize, baseFlameSize, "SetFlameSize", 0.3f, 0, null);
        tweens.Value(gameObject, System.Math.Abs(flameEmitter.localVelocity.z), baseFlameSpeed, "SetFlameSpeed", 0.2f, 0, null);
        tweens.Value(gameObject, glowEmitter.minSize, baseGlowSize, "SetGlowSize", 0.4f, 0, null);
    }
}

// A timed thruster command: 0 ignite, 1 extinguish, 2 burst.
public class ThrusterCommand
{
    public const int Ignite = 0;
    public const int Extinguish = 1;
    public const int Burst = 2;

    public int command;
    public float time;

    public ThrusterCommand(int command, float time)
    {
        this.command = command;
        this.time = time;
    }
}

// The vehicle's thrusters and the queue of timed commands they play. The
// timer runs from the last Clear while commands wait, so one sequence's
// times are offsets from its Clear; at most one command runs a frame.
public class ThrusterGroup
{
    public ThrusterEffect[] effects;
    public List<ThrusterCommand> queue = new List<ThrusterCommand>();
    public float timer;

    public void Setup(Transform prefab, Transform[] mounts)
    {
        List<ThrusterEffect> made = new List<ThrusterEffect>();
        for (int i = 0; i < mounts.Length; i++)
        {
            Transform thruster = (Transform)Object.Instantiate(prefab);
            thruster.parent = mounts[i];
            thruster.localPosition = Vector3.zero;
            ThrusterEffect effect = (ThrusterEffect)thruster.GetComponent(typeof(ThrusterEffect));
            if (effect == null || !effect.whole)
                continue;
            effect.Extinguish();
            made.Add(effect);
        }
        effects = made.ToArray();
    }

    public void Enqueue(int command, float time)
    {
        queue.Add(new ThrusterCommand(command, time));
    }

    public void Clear()
    {
        queue = new List<ThrusterCommand>();
        timer = 0;
    }

    public void Update()
    {
        if (queue.Count == 0)
            return;
        timer += Time.deltaTime;
        if (timer >= queue[0].time)
        {
            ThrusterCommand first = queue[0];
            queue.RemoveAt(0);
            Execute(first.command);
        }
    }

    public void Execute(int command)
    {
        for (int i = 0; i < effects.Length; i++)
        {
            if (command == ThrusterCommand.Ignite)
                effects[i].Ignite();
            else if (command == ThrusterCommand.Extinguish)
                effects[i].Extinguish();
            else if (command == ThrusterCommand.Burst)
                effects[i].Burst();
        }
        if (command == ThrusterCommand.Burst)
            CameraRig.Instance.Shake(0.9f, 0.15f);
    }
}
