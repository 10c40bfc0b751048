/*
 * Turns a JSON sound recipe into mono 16-bit samples, and packs such samples into WAV bytes. Both
 * recipe forms, timed voices or rows of notes, end as one flat list of Voice records, which a
 * Mixer adds into a buffer of doubles that is scaled and clipped once at the end. Reading comes
 * wholly before rendering: problems collect in the RecipeReader, and nothing is played unless
 * there were none and the voices fit the sample budget. The Mixer is created once the length in
 * samples is known, so an empty pointer also means that reading stopped early.
 */
#include "Tools/DataBuilder/SoundRecipe.h"
#include "Tools/DataBuilder/RecipeReader.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <sstream>

namespace
{
// In seconds; it limits a whole piece as well as each start, length and envelope time read from a
// recipe.
const double kMaxLength = 120.0;
// Samples all voices may write together: bounds a runaway recipe.
const int64_t kSampleBudget = int64_t(1) << 27;
const double kPi = 3.14159265358979323846;

// One sound to render, with times in seconds and frequencies in hertz. ReadVoice passes most of
// these values on as the fallbacks for fields a recipe leaves out.
struct Voice
{
    std::string wave = "sine";
    double start = 0, length = 0;
    // A positive "to" is what switches the sweep on, so -1 stands for none.
    double freq = 0, to = -1; // freq 0: 440 Hz, for noise every sample
    bool exponential = false;
    double duty = 0.5, volume = 1;
    double attack = 0, decay = 0, sustain = 1, release = 0;
    double lowpass = 0;
    uint32_t seed = 1;
};

// The voice fields an instrument or a voice may set.
void ReadVoice(RecipeReader& reader, const TextValue& object, const std::string& path, Voice& voice, bool timed)
{
    const std::string wave = reader.String(object, path, "wave", voice.wave);
    if (wave != "sine" && wave != "square" && wave != "triangle" && wave != "saw" && wave != "noise")
        reader.Error(*object.Find("wave"), path + ".wave", "must be sine, square, triangle, saw or noise");
    else
        voice.wave = wave;
    // An instrument has no place in time; ReadMusic sets start and length for each note instead.
    if (timed)
    {
        voice.start = reader.Number(object, path, "start", 0, 0, kMaxLength);
        voice.length = reader.Number(object, path, "length", 0, 0, kMaxLength, true);
    }
    voice.freq = reader.Number(object, path, "freq", voice.freq, 1, 20000, false);
    voice.to = reader.Number(object, path, "to", -1, 1, 20000);
    const std::string sweep = reader.String(object, path, "sweep", "linear");
    if (sweep != "linear" && sweep != "exp")
        reader.Error(*object.Find("sweep"), path + ".sweep", "must be linear or exp");
    voice.exponential = sweep == "exp";
    voice.duty = reader.Number(object, path, "duty", voice.duty, 0.01, 0.99);
    voice.volume = reader.Number(object, path, "volume", voice.volume, 0, 4);
    voice.attack = reader.Number(object, path, "attack", voice.attack, 0, kMaxLength);
    voice.decay = reader.Number(object, path, "decay", voice.decay, 0, kMaxLength);
    voice.sustain = reader.Number(object, path, "sustain", voice.sustain, 0, 1);
    voice.release = reader.Number(object, path, "release", voice.release, 0, kMaxLength);
    voice.lowpass = reader.Number(object, path, "lowpass", voice.lowpass, 0, 24000);
    voice.seed = uint32_t(reader.Int(object, path, "seed", int(voice.seed), 0, 0x7FFFFFFF));
}

// Sums may pass 1 while voices are being added, since only Samples clips; a loud moment is
// therefore judged on the whole mix and not voice by voice.
class Mixer
{
public:
    Mixer(int rate, size_t samples, bool loop) : m_Rate(rate), m_Mix(samples, 0.0), m_Loop(loop) {}

    // Each sample runs through oscillator, low pass, envelope and volume before Add places it. At
    // rate 22050 a voice with start 0.1 and length 0.25 begins at sample 2205 and writes 5513
    // samples (5512.5 rounded up).
    void Play(const Voice& v)
    {
        const int64_t first = std::llround(v.start * m_Rate);
        const int64_t count = std::llround(v.length * m_Rate);
        RecipeRandom random(v.seed);
        // The first random value is drawn here so that pitched noise has something to hold before
        // its phase first wraps.
        double phase = 0, held = random.Unit() * 2 - 1, filtered = 0;
        // Noise without a frequency keeps base 0: its phase stands still and the branch below
        // draws a value for every sample.
        const double base = v.freq > 0 ? v.freq : v.wave == "noise" ? 0 : 440;
        // A one-pole low pass: y += a (x - y).
        const double alpha = v.lowpass > 0 ? 1 - std::exp(-2 * kPi * v.lowpass / m_Rate) : 1;
        // A release longer than the voice starts at once and already lowered: length 0.2 with
        // release 0.5 begins at 0.4 of the level.
        const double releaseStart = std::max(0.0, v.length - v.release);
        for (int64_t i = 0; i < count; ++i)
        {
            const double t = double(i) / m_Rate;
            // Dividing by count - 1 makes the last sample land exactly on the sweep's target; a
            // single sample stays at the base frequency.
            const double progress = count > 1 ? double(i) / double(count - 1) : 0;
            double freq = base;
            // The base test prevents a division by zero and makes unpitched noise ignore "to".
            // Halfway from 440 to 880 the linear sweep is at 660 Hz, the exponential one at about
            // 622 Hz.
            if (v.to > 0 && base > 0)
                freq = v.exponential ? base * std::pow(v.to / base, progress) : base + (v.to - base) * progress;
            // The sample is taken at the phase before the step, so a voice starts at phase 0;
            // noise compares both values to notice a wrap.
            const double previous = phase;
            phase += freq / m_Rate;
            // Taking off the floor removes several whole cycles at once: 20000 Hz at rate 8000
            // advances 2.5 cycles a sample, of which 0.5 counts.
            phase -= std::floor(phase);
            // The tonal shapes map a phase in [0, 1) to -1..1. The triangle, for one, is -1 at
            // phase 0, 0 at 0.25, 1 at 0.5 and 0 again at 0.75.
            double x;
            if (v.wave == "sine")
                x = std::sin(2 * kPi * previous);
            else if (v.wave == "square")
                x = previous < v.duty ? 1 : -1;
            else if (v.wave == "triangle")
                x = previous < 0.5 ? 4 * previous - 1 : 3 - 4 * previous;
            else if (v.wave == "saw")
                x = 2 * previous - 1;
            else
            {
                // A new value each time the phase wraps (or every sample).
                if (phase < previous || base <= 0)
                    held = random.Unit() * 2 - 1;
                x = held;
            }
            // With alpha 1 the input passes unchanged; 4000 Hz at rate 22050 gives about 0.68.
            // Filtering before the envelope lets the release still end in silence.
            filtered += alpha * (x - filtered);
            // A zero attack or decay never reaches its division, because its time test is then
            // false. With attack 0.005, decay 0.05 and sustain 0.6, the level at 0.03 seconds is 1
            // - 0.4 * 0.025 / 0.05 = 0.8.
            double envelope = 1;
            if (t < v.attack)
                envelope = t / v.attack;
            else if (t < v.attack + v.decay)
                envelope = 1 - (1 - v.sustain) * (t - v.attack) / v.decay;
            else
                envelope = v.sustain;
            // The release scales whatever level the stages above gave, so it may overlap the
            // attack or decay.
            if (t >= releaseStart && v.release > 0)
                envelope *= std::max(0.0, (v.length - t) / v.release);
            Add(first + i, filtered * envelope * v.volume);
        }
    }

    void Add(int64_t at, double value)
    {
        const int64_t size = int64_t(m_Mix.size());
        if (at >= size)
        {
            // Testing for size 0 also keeps the modulo below from dividing by zero.
            if (!m_Loop || size == 0)
                return;
            // A modulo rather than one subtraction, because a tail can be longer than the piece:
            // with 1000 samples, position 2300 lands on 300.
            at %= size;
        }
        m_Mix[size_t(at)] += value;
    }

    std::vector<int16_t> Samples(double volume) const
    {
        // The volume applies before the clip, so a low one can bring an overloud mix back into
        // range. Scaling by 32767 keeps +1 inside int16_t; 0.5 becomes 16384.
        std::vector<int16_t> out(m_Mix.size());
        for (size_t i = 0; i < m_Mix.size(); ++i)
            out[i] = int16_t(std::lround(std::clamp(m_Mix[i] * volume, -1.0, 1.0) * 32767.0));
        return out;
    }

private:
    int m_Rate;
    std::vector<double> m_Mix;
    bool m_Loop;
};

// "C4" → 60; -1 when the text is no note.
int NoteNumber(const std::string& text)
{
    // Semitones above C, indexed from the letter A; A and B hold 9 and 11 because an octave starts
    // at C.
    static const int base[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    if (text.size() < 2 || text[0] < 'A' || text[0] > 'G')
        return -1;
    int n = base[text[0] - 'A'];
    size_t i = 1;
    if (text[i] == '#')
        ++n, ++i;
    else if (text[i] == 'b')
        --n, ++i;
    // Exactly one octave digit must end the text, so "C#" and "C10" both fail on the length test.
    if (i + 1 != text.size() || text[i] < '0' || text[i] > '8')
        return -1;
    // "A4" gives 9 + 12 * 5 = 69 and "F#3" gives 6 + 48 = 54. The lowest result, "Cb0", is 11,
    // which leaves 0 free for the caller's "x".
    return n + 12 * (text[i] - '0' + 1);
}

// Reads the instruments into named voices, then copies one for each note in the rows, giving it
// time and pitch. On any error it returns with the mixer still empty.
void ReadMusic(RecipeReader& reader, const TextValue& root, int rate, std::unique_ptr<Mixer>& mixer, std::vector<Voice>& notes, size_t& samples)
{
    const double bpm = reader.Number(root, "", "bpm", 120, 20, 400, true);
    const int steps = reader.Int(root, "", "steps", 16, 1, 64);
    std::map<std::string, Voice> instruments;
    const TextValue* table = root.Find("instruments");
    if (table == nullptr || table->kind != TextValue::kObject)
        reader.Error(table ? *table : root, ".instruments", table ? "must be an object of named voices" : "missing (an object of named voices)");
    else
        for (const TextMember& m : table->members)
        {
            const std::string path = ".instruments." + m.key;
            if (m.value.kind != TextValue::kObject)
            {
                reader.Error(m.value, path, "an instrument is an object of voice fields");
                continue;
            }
            reader.CheckKeys(m.value, path, {"wave", "freq", "to", "sweep", "duty", "volume", "attack", "decay", "sustain", "release", "lowpass", "seed"});
            ReadVoice(reader, m.value, path, instruments[m.key], false);
        }
    const TextValue* tracks = reader.Array(root, "", "tracks", true);
    if (tracks == nullptr || reader.Failed())
        return;
    // A bar is four beats: at 120 bpm it lasts 2 seconds, and each of 16 steps 0.125.
    const double stepLength = 60.0 / bpm * 4 / steps;
    int bars = -1;
    for (size_t t = 0; t < tracks->elements.size(); ++t)
    {
        const TextValue& track = tracks->elements[t];
        const std::string path = ".tracks[" + std::to_string(t) + "]";
        if (track.kind != TextValue::kObject)
        {
            reader.Error(track, path, "a track is an object with \"instrument\" and \"bars\"");
            continue;
        }
        reader.CheckKeys(track, path, {"instrument", "bars", "volume"});
        const std::string name = reader.String(track, path, "instrument", "", true);
        const double volume = reader.Number(track, path, "volume", 1, 0, 4);
        const TextValue* rows = reader.Array(track, path, "bars", true);
        // With an unknown instrument the rows are still checked for mistakes; only the making of
        // notes is skipped.
        auto instrument = instruments.find(name);
        if (!name.empty() && instrument == instruments.end())
            reader.Error(*track.Find("instrument"), path + ".instrument", "\"" + name + "\" is not among the instruments");
        if (rows == nullptr)
            continue;
        if (bars >= 0 && int(rows->elements.size()) != bars)
            reader.Error(*rows, path + ".bars", "has " + std::to_string(rows->elements.size()) + " bars; the first track has " + std::to_string(bars));
        if (bars < 0)
            bars = int(rows->elements.size());
        // Kept outside the bar loop so that "-" at the start of a bar prolongs the last note of
        // the bar before. It is an index because push_back may move the notes.
        int current = -1; // the index in `notes` of the sounding note, -1 for none
        for (size_t b = 0; b < rows->elements.size(); ++b)
        {
            const TextValue& row = rows->elements[b];
            const std::string rowPath = path + ".bars[" + std::to_string(b) + "]";
            if (row.kind != TextValue::kString)
            {
                reader.Error(row, rowPath, "a bar is a string of steps");
                continue;
            }
            std::vector<std::string> tokens;
            // Splitting is by white space, so a "|" is dropped only when it stands alone; "C4|"
            // stays one token and fails as a note.
            std::istringstream in(row.text);
            for (std::string token; in >> token;)
                if (token != "|")
                    tokens.push_back(token);
            if (int(tokens.size()) != steps)
            {
                reader.Error(row, rowPath, "has " + std::to_string(tokens.size()) + " steps; a bar has " + std::to_string(steps));
                continue;
            }
            for (int s = 0; s < steps; ++s)
            {
                const std::string& token = tokens[size_t(s)];
                // Computed from the step's index and not summed up, so rounding errors do not grow
                // along the piece.
                const double at = (double(b) * steps + s) * stepLength;
                if (token == "-")
                {
                    if (current >= 0)
                        notes[size_t(current)].length += stepLength;
                    continue;
                }
                if (token == ".")
                {
                    current = -1;
                    continue;
                }
                const int note = token == "x" ? 0 : NoteNumber(token);
                if (note < 0)
                {
                    reader.Error(row, rowPath, "step " + std::to_string(s) + ": \"" + token + "\" is not a note (C4, F#3, Bb2), x, - or .");
                    // Without this, a following "-" would lengthen the note before the bad one.
                    current = -1;
                    continue;
                }
                if (instrument == instruments.end())
                    continue;
                Voice v = instrument->second;
                v.start = at;
                v.length = stepLength;
                v.volume *= volume;
                // Note 69 is A4, and 12 steps double the frequency, so note 60 gives about 261.6
                // Hz. The pitch must be set before the sweep below, which scales from it: an
                // instrument going from 440 to 880 takes A3 from 220 to 440.
                if (token != "x")
                    v.freq = 440.0 * std::pow(2.0, (note - 69) / 12.0);
                // A sweeping instrument sweeps by the same ratio from every note.
                if (v.to > 0 && token != "x")
                    v.to = std::min(20000.0, v.freq * v.to / (instrument->second.freq > 0 ? instrument->second.freq : 440.0));
                current = int(notes.size());
                notes.push_back(v);
            }
        }
    }
    // No readable track leaves -1, and a first track with an empty list gives 0; both end here
    // unless an error already explains them.
    if (bars <= 0 && !reader.Failed())
        reader.Error(*tracks, ".tracks", "the piece has no bars");
    if (reader.Failed())
        return;
    const double seconds = bars * 4 * 60.0 / bpm;
    if (seconds > kMaxLength)
    {
        reader.Error(*tracks, ".tracks", "the piece lasts longer than " + std::to_string(int(kMaxLength)) + " seconds");
        return;
    }
    // A note's release rings on after its last step.
    for (Voice& v : notes)
        v.length += v.release;
    // The size comes from the bars alone, so a ringing release goes past the end, where Add drops
    // it or wraps it to the start.
    samples = size_t(std::llround(seconds * rate));
    const TextValue* loop = root.Find("loop");
    mixer = std::make_unique<Mixer>(rate, samples, loop && loop->kind == TextValue::kBool && loop->boolean);
}
} // namespace

// The caller's samples are written only on success; on failure they stay as they were.
bool SynthesizeSoundRecipe(const std::string& text, const std::string& file, SoundSamples& out, std::vector<std::string>& errors)
{
    RecipeReader reader(file, errors);
    TextValue root;
    if (!reader.Parse(text, root))
        return false;
    const int rate = reader.Int(root, "", "rate", 22050, 8000, 48000);
    const double volume = reader.Number(root, "", "volume", 1, 0, 4);
    if (const TextValue* loop = root.Find("loop"); loop && loop->kind != TextValue::kBool)
        reader.Error(*loop, ".loop", "must be true or false");
    std::unique_ptr<Mixer> mixer;
    std::vector<Voice> voices;
    size_t samples = 0;
    // Either key selects the music form, so a piece that lacks one of them gets the messages for
    // music.
    if (root.Find("tracks") != nullptr || root.Find("bpm") != nullptr)
    {
        reader.CheckKeys(root, "", {"rate", "volume", "bpm", "steps", "loop", "instruments", "tracks"});
        ReadMusic(reader, root, rate, mixer, voices, samples);
    }
    else
    {
        reader.CheckKeys(root, "", {"rate", "volume", "length", "loop", "voices"});
        const double length = reader.Number(root, "", "length", 0, 0.001, kMaxLength, true);
        const TextValue* list = reader.Array(root, "", "voices", true);
        if (list != nullptr)
            for (size_t i = 0; i < list->elements.size(); ++i)
            {
                const TextValue& v = list->elements[i];
                const std::string path = ".voices[" + std::to_string(i) + "]";
                if (v.kind != TextValue::kObject)
                {
                    reader.Error(v, path, "a voice is an object");
                    continue;
                }
                reader.CheckKeys(v, path,
                                 {"wave", "start", "length", "freq", "to", "sweep", "duty", "volume", "attack", "decay", "sustain", "release", "lowpass", "seed"});
                voices.emplace_back();
                ReadVoice(reader, v, path, voices.back(), true);
            }
        if (!reader.Failed())
        {
            samples = size_t(std::llround(length * rate));
            const TextValue* loop = root.Find("loop");
            mixer = std::make_unique<Mixer>(rate, samples, loop && loop->kind == TextValue::kBool && loop->boolean);
        }
    }
    if (reader.Failed() || mixer == nullptr)
        return false;
    // Work is counted in voice samples before rendering starts, with releases included for music.
    // At rate 22050 the budget allows about 6087 seconds of voices in total.
    int64_t work = 0;
    for (const Voice& v : voices)
        work += std::llround(v.length * rate);
    if (work > kSampleBudget)
    {
        reader.Error(root, "", "the recipe plays too much (more than 2^27 samples of voices)");
        return false;
    }
    for (const Voice& v : voices)
        mixer->Play(v);
    out.rate = rate;
    out.samples = mixer->Samples(volume);
    return true;
}

// Bytes are pushed one at a time, low byte first, so the result does not depend on the machine's
// byte order. The header takes 44 bytes.
std::vector<uint8_t> WriteWaveFile(const SoundSamples& sound)
{
    std::vector<uint8_t> bytes;
    auto text = [&](const char* s) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(s[i]));
    };
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(v >> (8 * i)));
    };
    auto u16 = [&](uint32_t v) {
        bytes.push_back(uint8_t(v));
        bytes.push_back(uint8_t(v >> 8));
    };
    const uint32_t dataBytes = uint32_t(sound.samples.size() * 2);
    text("RIFF");
    // This size leaves out the first 8 bytes: 100 samples give 236 in a file of 244.
    u32(36 + dataBytes);
    text("WAVE");
    text("fmt ");
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(uint32_t(sound.rate));
    // Bytes per second, then bytes per sample, then bits per sample; they must agree with the mono
    // 16-bit data.
    u32(uint32_t(sound.rate) * 2);
    u16(2);
    u16(16);
    text("data");
    u32(dataBytes);
    for (int16_t s : sound.samples)
        u16(uint16_t(s));
    return bytes;
}
