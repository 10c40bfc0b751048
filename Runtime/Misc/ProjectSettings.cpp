/*
 * Gives the player build's settings their stored layout, range check and lookup.
 * PlayerSettings::Transfer walks the serialized fields in stored order and passes the nested
 * aspect-ratio flags on to AspectRatios::Transfer. CheckConsistency then brings the rendering path
 * into range, while GetAutorotationAllowed answers from four of the loaded flags. The two free
 * functions at the end fetch the instance from the manager context, so no copy of it is kept here.
 */
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Utilities/LogAssert.h"

// The align call closes the run of five bools, so a further flag belongs before it and at the
// place the stored data has it.
template<class TransferFunction>
void AspectRatios::Transfer(TransferFunction& transfer)
{
    // Stored in this order, not in declaration order.
    transfer.Transfer(m_4_3, "4:3");
    transfer.Transfer(m_5_4, "5:4");
    transfer.Transfer(m_16_10, "16:10");
    transfer.Transfer(m_16_9, "16:9");
    transfer.Transfer(m_Others, "Others");
    transfer.Align();
}

// Starting values come from the member initializers in the class, so a new field needs its default
// there.
PlayerSettings::PlayerSettings(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode)
{
}

PlayerSettings::~PlayerSettings()
{
}

// Limits the rendering path to 0..2: a stored -1 becomes 0 and a stored 7 becomes 2. The other
// fields, screen sizes included, keep the values they were read with.
void PlayerSettings::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_RenderingPath < 0)
        m_RenderingPath = 0;
    if (m_RenderingPath > 2)
        m_RenderingPath = 2;
}

// Looks up one flag by index and does not consult useOSAutorotation, so a caller that cares about
// that setting has to read it separately.
bool PlayerSettings::GetAutorotationAllowed(int orientation) const
{
    switch (orientation)
    {
    case 0: return allowedAutorotateToPortrait;
    case 1: return allowedAutorotateToPortraitUpsideDown;
    case 2: return allowedAutorotateToLandscapeRight;
    case 3: return allowedAutorotateToLandscapeLeft;
    default:
        // Reported at the line the player's log has always shown for it, so
        // that filters on the log keep matching.
        LOG_AT_UNIT("orientation out of range", kError, "Runtime/Misc/ProjectSettings", 155, GetInstanceID());
        // An index such as -1 or 4 is logged as an error and then counts as not allowed.
        return false;
    }
}

// The order of the calls is the stored layout and differs from the declaration order in the class.
// Moving, adding or dropping a call changes how existing data is read, even where the member
// itself stays the same.
template<class TransferFunction>
void PlayerSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(AndroidProfiler, "AndroidProfiler");
    // A lone bool precedes an int here, hence the alignment straight after it.
    transfer.Align();
    transfer.Transfer(defaultScreenOrientation, "defaultScreenOrientation");
    transfer.Transfer(targetDevice, "targetDevice");
    transfer.Transfer(targetPlatform, "targetPlatform");
    transfer.Transfer(targetResolution, "targetResolution");
    transfer.Align();
    transfer.Transfer(companyName, "companyName");
    transfer.Transfer(productName, "productName");
    transfer.Transfer(reservedString, "reservedString");
    transfer.Transfer(defaultScreenWidth, "defaultScreenWidth");
    transfer.Transfer(defaultScreenHeight, "defaultScreenHeight");
    transfer.Transfer(defaultScreenWidthWeb, "defaultScreenWidthWeb");
    transfer.Transfer(defaultScreenHeightWeb, "defaultScreenHeightWeb");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    transfer.Transfer(displayResolutionDialog, "displayResolutionDialog");
    transfer.Transfer(allowedAutorotateToPortrait, "allowedAutorotateToPortrait");
    transfer.Transfer(allowedAutorotateToPortraitUpsideDown, "allowedAutorotateToPortraitUpsideDown");
    transfer.Transfer(allowedAutorotateToLandscapeRight, "allowedAutorotateToLandscapeRight");
    transfer.Transfer(allowedAutorotateToLandscapeLeft, "allowedAutorotateToLandscapeLeft");
    transfer.Transfer(useOSAutorotation, "useOSAutorotation");
    transfer.Transfer(use32BitDisplayBuffer, "use32BitDisplayBuffer");
    // Closes the run of six bools that starts at allowedAutorotateToPortrait; the eight that
    // follow form a run of their own with its own align.
    transfer.Align();
    transfer.Transfer(defaultIsFullScreen, "defaultIsFullScreen");
    transfer.Transfer(useAlphaInDashboard, "useAlphaInDashboard");
    transfer.Transfer(runInBackground, "runInBackground");
    transfer.Transfer(captureSingleScreen, "captureSingleScreen");
    // The stored name has spaces and differs from the member's name, so renaming the member must
    // not touch this string.
    transfer.Transfer(overrideIPodMusic, "Override IPod Music");
    transfer.Transfer(usePlayerLog, "usePlayerLog");
    transfer.Transfer(reservedFlag, "reservedFlag");
    transfer.Transfer(xboxSkinOnGPU, "xboxSkinOnGPU");
    transfer.Align();
    // The absolute URL and the src value are not transferred, so they hold what was set during the
    // run.
    transfer.Transfer(m_SupportedAspectRatios, "m_SupportedAspectRatios");
}

// The cast is unchecked: the context's kPlayerSettings slot has to hold a PlayerSettings.
PlayerSettings& GetPlayerSettings()
{
    return static_cast<PlayerSettings&>(GetManagerFromContext(ManagerContext::kPlayerSettings));
}

// Pointer form of the same lookup; a null pointer would pass through the cast unchanged, so the
// caller can test the result.
PlayerSettings* GetPlayerSettingsPtr()
{
    return static_cast<PlayerSettings*>(GetManagerPtrFromContext(ManagerContext::kPlayerSettings));
}

IMPLEMENT_CLASS(PlayerSettings)
IMPLEMENT_OBJECT_SERIALIZE(PlayerSettings)
