// The preferences store read from untrusted bytes (a damaged or edited
// file): every key and value read back, then a change written and read
// again, which must give the same values.
#include "PlatformDependent/Linux/Prefs/UserDefaults.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <string>
#include <unistd.h>

namespace
{
bool SameValue(const UserDefaultsValue& a, const UserDefaultsValue& b)
{
    if (a.kind != b.kind)
        return false;
    switch (a.kind)
    {
    case UserDefaultsValue::kFloat:
        // Bit for bit: a NaN stays the NaN it was.
        return std::memcmp(&a.number, &b.number, sizeof(float)) == 0;
    case UserDefaultsValue::kString:
        return a.text == b.text;
    default:
        return a.integer == b.integer;
    }
}
} // namespace

// The store's own FNV-1a checksum of the bytes before its last four.
uint32_t StoreChecksum(const uint8_t* data, size_t length)
{
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < length; ++i)
    {
        hash ^= data[i];
        hash *= 16777619u;
    }
    return hash;
}

// With VEXEL_FUZZ_WRITE_SEEDS set to a folder, the first run writes a store
// of every kind of value there, as the store itself writes it.
void WriteSeed()
{
    const char* folder = std::getenv("VEXEL_FUZZ_WRITE_SEEDS");
    if (folder == nullptr)
        return;
    UserDefaults store(std::string(folder) + "/every-kind");
    store.SetInteger("Screenmanager Resolution Width", 480);
    store.SetBool("Screenmanager Is Fullscreen mode", true);
    store.SetFloat("volume", 0.75f);
    store.SetString("name", "pl\xc3\xa4yer");
    store.SetString("", "");
    store.Synchronize();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PrepareFuzzTarget(false);
    static bool seeded = false;
    if (!seeded)
    {
        seeded = true;
        WriteSeed();
    }
    const std::string& folder = FuzzScratchFolder("prefs");
    if (folder.empty())
        return 0;
    const std::string file = folder + "/prefs";
    std::remove((file + ".corrupt").c_str());
    // Almost every mutation breaks the trailing checksum, so the parser
    // behind it was hardly reached: inputs of even length get a correct
    // checksum, odd ones keep theirs (the check itself stays fuzzed).
    std::vector<uint8_t> bytes(data, data + size);
    if (size >= 16 && size % 2 == 0)
    {
        const uint32_t sum = StoreChecksum(bytes.data(), size - 4);
        for (int i = 0; i < 4; ++i)
            bytes[size - 4 + i] = uint8_t(sum >> (8 * i));
    }
    if (!WriteFuzzFile(file, bytes.data(), bytes.size()))
        return 0;

    std::vector<std::pair<std::string, UserDefaultsValue>> read;
    {
        UserDefaults store(file);
        for (const std::string& key : store.GetKeys())
            if (const UserDefaultsValue* value = store.ObjectForKey(key))
                read.emplace_back(key, *value);
        store.SetString("fuzz", "written");
        if (!store.Synchronize())
            return 0;
    }
    UserDefaults again(file);
    for (const auto& [key, value] : read)
    {
        if (key == "fuzz")
            continue;
        const UserDefaultsValue* back = again.ObjectForKey(key);
        if (back == nullptr || !SameValue(*back, value))
            std::abort(); // what was written does not read back
    }
    const UserDefaultsValue* mine = again.ObjectForKey("fuzz");
    if (mine == nullptr || mine->text != "written")
        std::abort();
    return 0;
}
