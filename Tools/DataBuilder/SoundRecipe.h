#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Sounds synthesized from readable JSON recipes: the same samples on every
// build. A sound effect lists voices:
//
//   {"rate": 22050, "length": 0.4, "volume": 0.8,
//    "voices": [
//      {"wave": "square", "start": 0, "length": 0.25, "freq": 440, "to": 880, "sweep": "exp", "duty": 0.25,
//       "volume": 0.5, "attack": 0.005, "decay": 0.05, "sustain": 0.6, "release": 0.1, "lowpass": 4000},
//      {"wave": "noise", "start": 0.1, "length": 0.2, "freq": 3000, "seed": 4, "volume": 0.3, "release": 0.15}]}
//
// Waves: sine, square (with "duty"), triangle, saw, noise (a new seeded
// value "freq" times a second; every sample without "freq"). "to" sweeps
// the frequency over the voice, "linear" (default) or "exp". The envelope
// rises over "attack", falls over "decay" to "sustain" (default 1) and ends
// with "release", all within the voice's length. "lowpass" smooths with a
// one-pole filter at that frequency.
//
// Music is note rows in whole 4/4 bars:
//
//   {"rate": 22050, "bpm": 145, "steps": 16, "loop": true, "volume": 0.7,
//    "instruments": {"bass": {"wave": "triangle", "volume": 0.5, "release": 0.05}},
//    "tracks": [{"instrument": "bass", "bars": ["C2 - - . C2 - - . G1 - - . G1 - A#1 -", ...]}]}
//
// A bar has exactly "steps" entries (16: sixteenth notes; '|' may separate
// groups): a note ("C4", "F#3", "Bb2"; A4 = 440 Hz), "x" (the instrument's
// own "freq"), "-" (the note before goes on) or "." (silence). Every track
// has the same number of bars, and the piece lasts exactly that many bars,
// so step 0 of a bar falls on a beat. With "loop", sound that rings past
// the end is added at the start, so the piece loops without a seam.

struct SoundSamples
{
    int rate = 0;
    std::vector<int16_t> samples; // mono
};

// Each problem is one "file:line: field: message" entry; true when none.
bool SynthesizeSoundRecipe(const std::string& text, const std::string& file, SoundSamples& out, std::vector<std::string>& errors);

// A mono 16-bit PCM WAV file of the samples.
std::vector<uint8_t> WriteWaveFile(const SoundSamples& sound);
