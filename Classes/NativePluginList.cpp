/*
 * Keeps one fixed table pairing each native function's name, as a string, with the address the
 * linker gave it, and checks that table against the program's dynamic symbols. Both functions
 * below read the same constant array: one lends it out with its length, the other asks the dynamic
 * loader for each name and compares the answer with the stored address. Nothing here changes after
 * start, so the two can be called in either order and more than once.
 */
#include "Classes/NativePluginList.h"
#include "PlatformDependent/Plugins/NativePluginFunctions.h"
#include "Runtime/Utilities/LogAssert.h"

#include <dlfcn.h>

namespace
{
// A row writes the name twice, once as text and once as a real reference. The reference makes the
// linker demand a definition, so a function that is removed or renamed breaks the build; the text
// is checked only at run time, by RegisterNativePluginFunctions. Change both halves together: a
// row whose text names another function still compiles, but its lookup then gives an address that
// differs from the stored one. The cast to void* drops the signature, so neither the compiler nor
// the check notices when a function's parameters change. The rows are grouped by prefix: 30 + 2 +
// 43 + 5 + 16 + 8 = 104.
const NativePluginFunction kFunctions[] = {
    {"_sundryGetCurrentLanguage", reinterpret_cast<void*>(&_sundryGetCurrentLanguage)},
    {"_sundryGetLocalizedString", reinterpret_cast<void*>(&_sundryGetLocalizedString)},
    {"_sundryShowAlertWithTitleMessageAndButton", reinterpret_cast<void*>(&_sundryShowAlertWithTitleMessageAndButton)},
    {"_sundryShowAlertWithTitleMessageAndButtons", reinterpret_cast<void*>(&_sundryShowAlertWithTitleMessageAndButtons)},
    {"_sundrySetPromptColors", reinterpret_cast<void*>(&_sundrySetPromptColors)},
    {"_sundryShowPromptWithOneField", reinterpret_cast<void*>(&_sundryShowPromptWithOneField)},
    {"_sundryShowPromptWithTwoFields", reinterpret_cast<void*>(&_sundryShowPromptWithTwoFields)},
    {"_sundryShowWebPage", reinterpret_cast<void*>(&_sundryShowWebPage)},
    {"_sundryIsEmailAvailable", reinterpret_cast<void*>(&_sundryIsEmailAvailable)},
    {"_sundryIsSMSAvailable", reinterpret_cast<void*>(&_sundryIsSMSAvailable)},
    {"_sundryShowMailComposer", reinterpret_cast<void*>(&_sundryShowMailComposer)},
    {"_sundryShowMailComposerWithAttachment", reinterpret_cast<void*>(&_sundryShowMailComposerWithAttachment)},
    {"_sundryShowSMSComposer", reinterpret_cast<void*>(&_sundryShowSMSComposer)},
    {"_sundryShowActivityView", reinterpret_cast<void*>(&_sundryShowActivityView)},
    {"_sundryHideActivityView", reinterpret_cast<void*>(&_sundryHideActivityView)},
    {"_sundryShowBezelActivityViewWithLabel", reinterpret_cast<void*>(&_sundryShowBezelActivityViewWithLabel)},
    {"_sundryShowBezelActivityViewWithImage", reinterpret_cast<void*>(&_sundryShowBezelActivityViewWithImage)},
    {"_sundryAskForReview", reinterpret_cast<void*>(&_sundryAskForReview)},
    {"_sundryAskForReviewImmediately", reinterpret_cast<void*>(&_sundryAskForReviewImmediately)},
    {"_sundryPromptForPhoto", reinterpret_cast<void*>(&_sundryPromptForPhoto)},
    {"_sundryResizeImageAtPath", reinterpret_cast<void*>(&_sundryResizeImageAtPath)},
    {"_sundryGetImageSize", reinterpret_cast<void*>(&_sundryGetImageSize)},
    {"_sundrySaveImageToPhotoAlbum", reinterpret_cast<void*>(&_sundrySaveImageToPhotoAlbum)},
    {"_sundrySetPushServiceCredentials", reinterpret_cast<void*>(&_sundrySetPushServiceCredentials)},
    {"_sundryRegisterForRemoteNotifications", reinterpret_cast<void*>(&_sundryRegisterForRemoteNotifications)},
    {"_sundryGetEnabledRemoteNotificationTypes", reinterpret_cast<void*>(&_sundryGetEnabledRemoteNotificationTypes)},
    {"_sundryGetBadgeCount", reinterpret_cast<void*>(&_sundryGetBadgeCount)},
    {"_sundrySetBadgeCount", reinterpret_cast<void*>(&_sundrySetBadgeCount)},
    {"_sundryUnzipFile", reinterpret_cast<void*>(&_sundryUnzipFile)},
    {"_sundryGetStatusBarOrientation", reinterpret_cast<void*>(&_sundryGetStatusBarOrientation)},
    {"_adslyConnect", reinterpret_cast<void*>(&_adslyConnect)},
    {"_adslyDisplayAds", reinterpret_cast<void*>(&_adslyDisplayAds)},
    {"_gameServiceIsGameServiceAvailable", reinterpret_cast<void*>(&_gameServiceIsGameServiceAvailable)},
    {"_gameServiceAuthenticateLocalPlayer", reinterpret_cast<void*>(&_gameServiceAuthenticateLocalPlayer)},
    {"_gameServiceIsPlayerAuthenticated", reinterpret_cast<void*>(&_gameServiceIsPlayerAuthenticated)},
    {"_gameServicePlayerAlias", reinterpret_cast<void*>(&_gameServicePlayerAlias)},
    {"_gameServicePlayerIdentifier", reinterpret_cast<void*>(&_gameServicePlayerIdentifier)},
    {"_gameServiceIsUnderage", reinterpret_cast<void*>(&_gameServiceIsUnderage)},
    {"_gameServiceRetrieveFriends", reinterpret_cast<void*>(&_gameServiceRetrieveFriends)},
    {"_gameServiceLoadPlayerData", reinterpret_cast<void*>(&_gameServiceLoadPlayerData)},
    {"_gameServiceLoadLeaderboardCategoryTitles", reinterpret_cast<void*>(&_gameServiceLoadLeaderboardCategoryTitles)},
    {"_gameServiceReportScore", reinterpret_cast<void*>(&_gameServiceReportScore)},
    {"_gameServiceShowLeaderboardWithTimeScope", reinterpret_cast<void*>(&_gameServiceShowLeaderboardWithTimeScope)},
    {"_gameServiceShowLeaderboardWithTimeScopeAndCategoryId", reinterpret_cast<void*>(&_gameServiceShowLeaderboardWithTimeScopeAndCategoryId)},
    {"_gameServiceRetrieveScores", reinterpret_cast<void*>(&_gameServiceRetrieveScores)},
    {"_gameServiceRetrieveScoresForCategory", reinterpret_cast<void*>(&_gameServiceRetrieveScoresForCategory)},
    {"_gameServiceRetrieveScoresForPlayerId", reinterpret_cast<void*>(&_gameServiceRetrieveScoresForPlayerId)},
    {"_gameServiceRetrieveScoresForPlayerIdAndCategory", reinterpret_cast<void*>(&_gameServiceRetrieveScoresForPlayerIdAndCategory)},
    {"_gameServiceReportAchievement", reinterpret_cast<void*>(&_gameServiceReportAchievement)},
    {"_gameServiceGetAchievements", reinterpret_cast<void*>(&_gameServiceGetAchievements)},
    {"_gameServiceResetAchievements", reinterpret_cast<void*>(&_gameServiceResetAchievements)},
    {"_gameServiceShowAchievements", reinterpret_cast<void*>(&_gameServiceShowAchievements)},
    {"_gameServiceRetrieveAchievementMetadata", reinterpret_cast<void*>(&_gameServiceRetrieveAchievementMetadata)},
    {"_gameServiceMultiplayerShowMatchmakerWithMinMaxPlayers", reinterpret_cast<void*>(&_gameServiceMultiplayerShowMatchmakerWithMinMaxPlayers)},
    {"_gameServiceMultiplayerShowMatchmakerWithFilters", reinterpret_cast<void*>(&_gameServiceMultiplayerShowMatchmakerWithFilters)},
    {"_gameServiceMultiplayerShowFriendRequestController", reinterpret_cast<void*>(&_gameServiceMultiplayerShowFriendRequestController)},
    {"_gameServiceMultiplayerSendMessageToAllPeers", reinterpret_cast<void*>(&_gameServiceMultiplayerSendMessageToAllPeers)},
    {"_gameServiceMultiplayerSendMessageToPeers", reinterpret_cast<void*>(&_gameServiceMultiplayerSendMessageToPeers)},
    {"_gameServiceMultiplayerSendRawMessageToAllPeers", reinterpret_cast<void*>(&_gameServiceMultiplayerSendRawMessageToAllPeers)},
    {"_gameServiceMultiplayerSendRawMessageToPeers", reinterpret_cast<void*>(&_gameServiceMultiplayerSendRawMessageToPeers)},
    {"_gameServiceGetAllConnectedPlayerIds", reinterpret_cast<void*>(&_gameServiceGetAllConnectedPlayerIds)},
    {"_gameServiceMultiplayerDisconnectFromMatch", reinterpret_cast<void*>(&_gameServiceMultiplayerDisconnectFromMatch)},
    {"_gameServiceMultiplayerIsVOIPAllowed", reinterpret_cast<void*>(&_gameServiceMultiplayerIsVOIPAllowed)},
    {"_gameServiceMultiplayerEnableVoiceChat", reinterpret_cast<void*>(&_gameServiceMultiplayerEnableVoiceChat)},
    {"_gameServiceMultiplayerCloseAllOpenVoiceChats", reinterpret_cast<void*>(&_gameServiceMultiplayerCloseAllOpenVoiceChats)},
    {"_gameServiceMultiplayerAddAndStartVoiceChatChannel", reinterpret_cast<void*>(&_gameServiceMultiplayerAddAndStartVoiceChatChannel)},
    {"_gameServiceMultiplayerStartVoiceChat", reinterpret_cast<void*>(&_gameServiceMultiplayerStartVoiceChat)},
    {"_gameServiceMultiplayerEnableMicrophone", reinterpret_cast<void*>(&_gameServiceMultiplayerEnableMicrophone)},
    {"_gameServiceMultiplayerSetVolume", reinterpret_cast<void*>(&_gameServiceMultiplayerSetVolume)},
    {"_gameServiceMultiplayerSetMute", reinterpret_cast<void*>(&_gameServiceMultiplayerSetMute)},
    {"_gameServiceMultiplayerReceiveUpdates", reinterpret_cast<void*>(&_gameServiceMultiplayerReceiveUpdates)},
    {"_gameServiceMultiplayerFindMatchProgrammaticallyWithMinMaxPlayers", reinterpret_cast<void*>(&_gameServiceMultiplayerFindMatchProgrammaticallyWithMinMaxPlayers)},
    {"_gameServiceMultiplayerFindMatchProgrammaticallyWithFilters", reinterpret_cast<void*>(&_gameServiceMultiplayerFindMatchProgrammaticallyWithFilters)},
    {"_gameServiceMultiplayerCancelProgrammaticMatchRequest", reinterpret_cast<void*>(&_gameServiceMultiplayerCancelProgrammaticMatchRequest)},
    {"_gameServiceMultiplayerFindAllActivity", reinterpret_cast<void*>(&_gameServiceMultiplayerFindAllActivity)},
    {"_viewdeckInit", reinterpret_cast<void*>(&_viewdeckInit)},
    {"_viewdeckActivateUIWithController", reinterpret_cast<void*>(&_viewdeckActivateUIWithController)},
    {"_viewdeckDeactivateUI", reinterpret_cast<void*>(&_viewdeckDeactivateUI)},
    {"_viewdeckSetAnimationTypeAndSubtype", reinterpret_cast<void*>(&_viewdeckSetAnimationTypeAndSubtype)},
    {"_viewdeckSetAnimationDuration", reinterpret_cast<void*>(&_viewdeckSetAnimationDuration)},
    {"_socialGraphInit", reinterpret_cast<void*>(&_socialGraphInit)},
    {"_socialGraphIsLoggedIn", reinterpret_cast<void*>(&_socialGraphIsLoggedIn)},
    {"_socialGraphGetSocialGraphAccessToken", reinterpret_cast<void*>(&_socialGraphGetSocialGraphAccessToken)},
    {"_socialGraphLogin", reinterpret_cast<void*>(&_socialGraphLogin)},
    {"_socialGraphLoginWithRequestedPermissions", reinterpret_cast<void*>(&_socialGraphLoginWithRequestedPermissions)},
    {"_socialGraphLogout", reinterpret_cast<void*>(&_socialGraphLogout)},
    {"_socialGraphGetLoggedinUsersName", reinterpret_cast<void*>(&_socialGraphGetLoggedinUsersName)},
    {"_socialGraphPostMessage", reinterpret_cast<void*>(&_socialGraphPostMessage)},
    {"_socialGraphPostMessageWithLink", reinterpret_cast<void*>(&_socialGraphPostMessageWithLink)},
    {"_socialGraphPostMessageWithLinkAndLinkToImage", reinterpret_cast<void*>(&_socialGraphPostMessageWithLinkAndLinkToImage)},
    {"_socialGraphPostImage", reinterpret_cast<void*>(&_socialGraphPostImage)},
    {"_socialGraphGetFriends", reinterpret_cast<void*>(&_socialGraphGetFriends)},
    {"_socialGraphShowPostMessageDialog", reinterpret_cast<void*>(&_socialGraphShowPostMessageDialog)},
    {"_socialGraphShowPostMessageDialogWithMessage", reinterpret_cast<void*>(&_socialGraphShowPostMessageDialogWithMessage)},
    {"_socialGraphShowPostMessageDialogWithOptions", reinterpret_cast<void*>(&_socialGraphShowPostMessageDialogWithOptions)},
    {"_socialGraphGraphRequest", reinterpret_cast<void*>(&_socialGraphGraphRequest)},
    {"_microblogInit", reinterpret_cast<void*>(&_microblogInit)},
    {"_microblogIsLoggedIn", reinterpret_cast<void*>(&_microblogIsLoggedIn)},
    {"_microblogLoggedInUsername", reinterpret_cast<void*>(&_microblogLoggedInUsername)},
    {"_microblogLogin", reinterpret_cast<void*>(&_microblogLogin)},
    {"_microblogShowOauthLoginDialog", reinterpret_cast<void*>(&_microblogShowOauthLoginDialog)},
    {"_microblogLogout", reinterpret_cast<void*>(&_microblogLogout)},
    {"_microblogPostStatusUpdate", reinterpret_cast<void*>(&_microblogPostStatusUpdate)},
    {"_microblogGetHomeTimeline", reinterpret_cast<void*>(&_microblogGetHomeTimeline)},
};
}

// Lends the table itself, not a copy: the pointer stays valid for the whole run and must not be
// freed or written through. The array has no closing null row, so a caller has to stop at count;
// valid indices run from 0 to count - 1. Whatever count held before the call is overwritten
// without being read.
const NativePluginFunction* GetNativePluginFunctions(int& count)
{
    // The length is worked out from the array, so a new row needs no number changed here. With
    // 8-byte pointers a row takes 16 bytes, and 104 rows give 1664 / 16 = 104. This works only
    // where kFunctions is still seen as an array: the same division on the returned pointer would
    // use the pointer's own size.
    count = int(sizeof kFunctions / sizeof kFunctions[0]);
    // The array turns into a pointer to its first row here, which loses the length; count is the
    // only place it survives for the caller.
    return kFunctions;
}

// Despite the name, nothing is added to a list: this only looks up and counts. It goes on after a
// failure, so one run names every row that fails. With two such rows out of 104 it logs two errors
// and returns 102. Full success is a result equal to the count from GetNativePluginFunctions. No
// state is kept, so a second call repeats the lookups and logs the same errors again.
int RegisterNativePluginFunctions()
{
    // Counts the matches rather than the failures, so the result lies between 0 and the length of
    // the table.
    int found = 0;
    // Rows are visited in table order, so the errors come out in that order as well.
    for (const NativePluginFunction& f : kFunctions)
    {
        // RTLD_DEFAULT searches the executable first and then the shared libraries in the global
        // scope, in load order. It sees only dynamic symbols: a function linked into the
        // executable but not exported (with -rdynamic, for example) gives null, and so does one
        // compiled with a mangled C++ name, as the plain text does not match it. The address of a
        // function is not null, so a failed lookup cannot pass the comparison. Comparing
        // addresses, rather than testing for null, also rejects a name that leads to some other
        // definition; that case is logged with the same words.
        if (dlsym(RTLD_DEFAULT, f.name) == f.address)
            ++found;
        else
            ErrorString(std::string("native plug-in function ") + f.name +
                        " is not among the program's exported symbols: scripts cannot call it");
    }
    // The caller decides what a shortfall means: this function neither stops the program nor
    // throws because a name was not found.
    return found;
}
