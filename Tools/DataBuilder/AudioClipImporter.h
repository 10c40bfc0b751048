#pragma once
#include "Tools/DataBuilder/ContentImporter.h"

// Sound clips from content, kept inline in the object:
//   {"class": "AudioClip", "id": 7, "import": {"source": "Sounds/Jump.wav", "3D": false, "stream": 1}}
// The sound type comes from the file's content (WAV, AIFF, Ogg Vorbis,
// MPEG); "3D" (default true), "stream" (0 decode at load, 1 keep
// compressed, 2 stream from the streaming file) and "hardware" (default
// false) are the clip's import choices. "recipe" in place of "source"
// synthesizes the sound (SoundRecipe.h) into a 16-bit WAV clip:
//   {"class": "AudioClip", "id": 8, "import": {"recipe": "Sounds/Orb.json", "3D": false}}
bool ImportAudioClip(Object& object, ContentImportContext& context);
