/*
 * Turns the settings of an audio clip import into a filled AudioClip. The settings are checked
 * first, then the bytes come either straight from the source file or from a recipe synthesized
 * into a WAV, and from there both take the same path: the container is recognised, a decoder is
 * opened and a first block is read as a trial. Only when all of that succeeds is the clip touched,
 * so a refused import leaves it as it was.
 */
#include "Tools/DataBuilder/AudioClipImporter.h"
#include <algorithm>
#include <fstream>
#include <iterator>
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/Kit/AudioKitDecoder.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tools/DataBuilder/SoundRecipe.h"

namespace
{
    // OK is only ever cleared, never set, so several reads can share one flag and each wrong
    // setting is reported before the import gives up.
    bool ReadBool(ContentImportContext& context, const char* name, bool fallback, bool& ok)
    {
        const TextValue* value = context.Setting(name);
        if (value == nullptr)
            return fallback;
        if (value->kind != TextValue::kBool)
        {
            context.Error(*value, std::string("\"") + name + "\" must be true or false");
            ok = false;
            return fallback;
        }
        return value->boolean;
    }
}

bool ImportAudioClip(Object& object, ContentImportContext& context)
{
    AudioClip* clip = dynamic_vexel_cast<AudioClip>(&object);
    const TextValue* source = context.Setting("source");
    // A "source" wins: the recipe is not even looked up when one is given.
    const TextValue* recipe = source ? nullptr : context.Setting("recipe");
    if (recipe != nullptr)
        source = recipe;
    if (clip == nullptr || source == nullptr || source->kind != TextValue::kString)
    {
        context.Error("an audio clip import needs a \"source\" file or a sound \"recipe\"");
        return false;
    }
    bool ok = true;
    const bool is3D = ReadBool(context, "3D", true, ok);
    const bool hardware = ReadBool(context, "hardware", false, ok);
    int stream = AudioClip::kDecompressOnLoad;
    if (const TextValue* value = context.Setting("stream"))
    {
        if (value->kind != TextValue::kUnsigned || value->unsignedInteger > 2)
        {
            context.Error(*value, "\"stream\" must be 0 (decode at load), 1 (keep compressed) or 2 (stream)");
            ok = false;
        }
        else
            stream = int(value->unsignedInteger);
    }
    if (!ok)
        return false;

    const std::string path = context.SourcePath(source->text);
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        context.Error(*source, "cannot read '" + source->text + "'");
        return false;
    }
    std::vector<UInt8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (recipe != nullptr)
    {
        SoundSamples sound;
        std::vector<std::string> errors;
        if (!SynthesizeSoundRecipe(std::string(bytes.begin(), bytes.end()), source->text, sound, errors))
        {
            for (const std::string& e : errors)
                context.Error(*source, e);
            return false;
        }
        // From here on the bytes are the synthesized WAV, so a recipe's sound passes the same
        // checks as a file.
        bytes = WriteWaveFile(sound);
    }
    std::unique_ptr<AudioKitReader> reader = CreateMemoryReader(bytes.data(), bytes.size());
    const int type = SniffAudioType(*reader);
    if (type != kAudioTypeWAV && type != kAudioTypeAIFF && type != kAudioTypeOggVorbis && type != kAudioTypeMPEG)
    {
        context.Error(*source, "'" + source->text + "' is not a WAV, AIFF, Ogg Vorbis or MPEG sound (or it is damaged)");
        return false;
    }
    // The first bytes only name the container: the decoder the player will
    // use is asked for the sound itself, so that a damaged or cut file is
    // refused here rather than played as silence.
    std::unique_ptr<AudioKitDecoder> decoder;
    if (CreateAudioDecoder(type, CreateMemoryReader(bytes.data(), bytes.size()), AudioKitRawFormat(), false, decoder) != 0 || !decoder)
    {
        context.Error(*source, "'" + source->text + "' cannot be decoded (it is damaged or cut short)");
        return false;
    }
    // At least one channel is assumed so that the block is never empty; two channels give 8192
    // floats for the 4096 asked for.
    std::vector<float> block(size_t(4096) * size_t(std::max(1, decoder->channels)));
    if (decoder->Read(block.data(), 4096) == 0)
    {
        context.Error(*source, "'" + source->text + "' holds no sound the decoder can read (it is damaged or cut short)");
        return false;
    }
    // A name already set is kept; otherwise "Sounds/Jump.wav" names the clip "Jump".
    if (clip->GetName()[0] == '\0')
        clip->SetName(DeletePathNameExtension(GetLastPathNameComponent(source->text)).c_str());
    // The clip gets the encoded bytes; the block decoded above was only a trial and is dropped.
    clip->SetData(std::move(bytes), type, 0, is3D, stream, hardware);
    return true;
}
