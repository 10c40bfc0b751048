using System;
using System.Globalization;
using VexelEngine;

// Shows one of a numbered set of tips, picked when it starts.
public class RandomTipLabel : MonoBehaviour
{
    public SpriteText text;
    public int textCount = 4;

    void Start()
    {
        int n = PickIndex(GameRandom.value, textCount);
        text.Text = TextTable.Instance.Get(GameConstants.TipKeyPrefix + n.ToString(CultureInfo.InvariantCulture));
        text.SetCharacterSize(0.85f);
    }

    // The tip for a draw in [0, 1]: the last one comes up a little less
    // often than the others.
    public static int PickIndex(float r, int count)
    {
        return Mathf.RoundToInt(r * (count - 0.55f));
    }
}

// Scrolls a material's texture and drives one of its float properties with
// a waveform around a base level, so that signs glow and flicker.
public class MaterialWaveAnimator : MonoBehaviour
{
    public string waveKind = GameConstants.WaveTriangle;
    public Material material;
    public float offsetU;
    public float offsetV;
    public bool on = true;
    public float baseLevel;
    public float waveOffset;
    public float waveAmplitude = 1;
    public float phase;
    public float frequency = 1;
    public float rephaseTimer;

    void Update()
    {
        float dt = Time.deltaTime;
        offsetU += dt * 0.01f;
        offsetV += dt * 0.02f;
        material.SetTextureOffset(GameConstants.WaveTextureProperty, new Vector2(offsetU, offsetV));
        baseLevel = (on ? 1 : 0) * 0.92f;
        rephaseTimer -= dt;
        if (rephaseTimer <= 0)
        {
            phase = GameRandom.Range(0f, 1f);
            rephaseTimer = GameRandom.Range(0.2f, 1f);
        }
        material.SetFloat(GameConstants.WaveProperty, baseLevel + Sample() * 0.08f);
    }

    public float Sample()
    {
        float t = (Time.time + phase) * frequency;
        return Wave(waveKind, t - Mathf.Floor(t)) * waveAmplitude + waveOffset;
    }

    // The waveform at f in [0, 1); a name that is none of the kinds is a
    // constant 1.
    public static float Wave(string kind, float f)
    {
        if (kind == GameConstants.WaveSine)
            return (float)Math.Sin(2 * Math.PI * f);
        if (kind == GameConstants.WaveTriangle)
            return f < 0.5f ? 4 * f - 1 : -4 * f + 3;
        if (kind == GameConstants.WaveSquare)
            return f < 0.5f ? 1 : -1;
        if (kind == GameConstants.WaveSaw)
            return f;
        if (kind == GameConstants.WaveInverseSaw)
            return 1 - f;
        if (kind == GameConstants.WaveNoise)
            return 1 - 2 * GameRandom.value;
        return 1;
    }
}
