#pragma once
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Misc/ResourceManager.h"

// The making of an asset bundle in the background. Whoever makes the bundle
// hands it over with Complete; scripts read it through the managed request.
class AssetBundleCreateOperation : public AsyncOperation
{
public:
    bool IsDone() override { return m_Done; }
    float GetProgress() override { return m_Done ? 1.0f : 0.0f; }

    // Done, with the bundle made (or none when making it failed).
    void Complete(AssetBundle* bundle)
    {
        m_AssetBundle = bundle;
        m_Done = true;
    }

    // Kept by reference: an unloaded bundle is loaded again when asked for.
    const PPtr<AssetBundle>& GetAssetBundle() const { return m_AssetBundle; }

private:
    PPtr<AssetBundle> m_AssetBundle;
    bool m_Done = false;
};
