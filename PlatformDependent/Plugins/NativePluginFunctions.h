/*
 * Gives the scripts one flat set of C entry points for device services, advertising, the game
 * service, overlay views and social networks. C linkage keeps each exported symbol equal to its
 * function's name, which the lookup by name depends on. Functions with a result hand it back
 * directly, while a void function can answer only through a later message to a manager object. C
 * symbols carry no parameter types, so a changed signature still links and the matching script
 * declaration has to be changed along with it.
 */
#pragma once
// The native plug-in functions the scripts call by name ([DllImport] of the
// program itself). Strings come in as UTF-8 (null for a null string) and are
// the caller's; string results are malloc'd and freed by the caller.
// Answers go to the manager objects through the native message queue.
#include <cstdint>

extern "C" {
// Device services
char* _sundryGetCurrentLanguage();
char* _sundryGetLocalizedString(const char* key, const char* defaultText);
// Returns nothing, so a script can't read the player's response from the call and must not treat
// the return as the alert having been closed.
void _sundryShowAlertWithTitleMessageAndButton(const char* title, const char* message, const char* buttonTitle);
void _sundryShowAlertWithTitleMessageAndButtons(const char* title, const char* message, const char* cancelButtonTitle,
                                                const char* otherButtonTitle);
void _sundrySetPromptColors(uint32_t borderColor, uint32_t gradientStopOne, uint32_t gradientStopTwo);
void _sundryShowPromptWithOneField(const char* title, const char* message, const char* placeholder, bool autocorrect);
void _sundryShowPromptWithTwoFields(const char* title, const char* message, const char* placeholder1,
                                    const char* placeholder2, bool autocorrect);
void _sundryShowWebPage(const char* url);
bool _sundryIsEmailAvailable();
bool _sundryIsSMSAvailable();
void _sundryShowMailComposer(const char* toAddress, const char* subject, const char* body, bool isHTML);
void _sundryShowMailComposerWithAttachment(const char* filePath, const char* mimeType, const char* attachmentName,
                                           const char* toAddress, const char* subject, const char* body, bool isHTML);
void _sundryShowSMSComposer(const char* body);
void _sundryShowActivityView();
void _sundryHideActivityView();
void _sundryShowBezelActivityViewWithLabel(const char* label);
void _sundryShowBezelActivityViewWithImage(const char* label, const char* imagePath);
void _sundryAskForReview(int launchCount, float hoursBetweenPrompts, const char* title, const char* message,
                         const char* storeUrl);
void _sundryAskForReviewImmediately(const char* title, const char* message, const char* storeUrl);
void _sundryPromptForPhoto(float scale);
void _sundryResizeImageAtPath(const char* path, float width, float height);
// The size comes back as text, and like the other string results it is a separate allocation for
// the caller to free, also when the function is called repeatedly.
char* _sundryGetImageSize(const char* path);
// Answers imageSavedToPhotoAlbum (the picture as the album keeps it) or
// imageSaveToPhotoAlbumFailed (why), a frame or more later.
void _sundrySaveImageToPhotoAlbum(const char* path);
void _sundrySetPushServiceCredentials(const char* appKey, const char* appSecret);
void _sundryRegisterForRemoteNotifications(int types);
int _sundryGetEnabledRemoteNotificationTypes();
int _sundryGetBadgeCount();
void _sundrySetBadgeCount(int count);
bool _sundryUnzipFile(const char* zipPath, const char* destinationFolder);
int _sundryGetStatusBarOrientation();

// Ad network (PlatformDependent/iPhonePlayer/DeviceInfo)
void _adslyConnect(const char* key, const char* secret);
void _adslyDisplayAds(bool landscape);

// Game service
bool _gameServiceIsGameServiceAvailable();
void _gameServiceAuthenticateLocalPlayer();
bool _gameServiceIsPlayerAuthenticated();
char* _gameServicePlayerAlias();
char* _gameServicePlayerIdentifier();
bool _gameServiceIsUnderage();
void _gameServiceRetrieveFriends();
void _gameServiceLoadPlayerData(const char* playerIds);
void _gameServiceLoadLeaderboardCategoryTitles();
// The score is a signed 64-bit number, the same width as GameServiceScoreEntry::value. A script
// declaration with a 32-bit parameter would not match: 3000000000 fits here but not in an int.
void _gameServiceReportScore(int64_t score, const char* category);
void _gameServiceShowLeaderboardWithTimeScope(int timeScope);
void _gameServiceShowLeaderboardWithTimeScopeAndCategoryId(int timeScope, const char* category);
void _gameServiceRetrieveScores(bool friendsOnly, int timeScope, int start, int end);
void _gameServiceRetrieveScoresForCategory(bool friendsOnly, int timeScope, int start, int end, const char* category);
void _gameServiceRetrieveScoresForPlayerId(const char* playerId);
void _gameServiceRetrieveScoresForPlayerIdAndCategory(const char* playerId, const char* category);
void _gameServiceReportAchievement(const char* identifier, float percentComplete);
void _gameServiceGetAchievements();
void _gameServiceResetAchievements();
void _gameServiceShowAchievements();
void _gameServiceRetrieveAchievementMetadata();

// Game service: multiplayer
void _gameServiceMultiplayerShowMatchmakerWithMinMaxPlayers(int minPlayers, int maxPlayers);
// Group and attributes are unsigned 32-bit values with all bits usable; a signed declaration on
// the script side would show the upper half of the range as negative numbers. The implementation
// answers matchmakerWasCancelled whatever is passed.
void _gameServiceMultiplayerShowMatchmakerWithFilters(int minPlayers, int maxPlayers, uint32_t playerGroup,
                                                      uint32_t playerAttributes);
void _gameServiceMultiplayerShowFriendRequestController();
// The four send functions report failure through their return value, not by a message: an empty
// string when the message was queued, otherwise the reason. The caller frees the string in both
// cases, so ignoring the result leaks it.
char* _gameServiceMultiplayerSendMessageToAllPeers(const char* gameObject, const char* methodName, const char* parameter,
                                                   bool reliably);
char* _gameServiceMultiplayerSendMessageToPeers(const char* playerIds, const char* gameObject, const char* methodName,
                                                const char* parameter, bool reliably);
// The length counts bytes and is the only thing that marks the end of the data. The bytes are
// copied before the call returns, so the caller may reuse or release its buffer straight
// afterwards. Null data or a length of zero or less is sent as an empty message.
char* _gameServiceMultiplayerSendRawMessageToAllPeers(const char* gameObject, const char* methodName,
                                                      const uint8_t* data, int length, bool reliably);
char* _gameServiceMultiplayerSendRawMessageToPeers(const char* playerIds, const char* gameObject,
                                                   const char* methodName, const uint8_t* data, int length,
                                                   bool reliably);
// Returns an empty string, not an error text, when no match is connected.
char* _gameServiceGetAllConnectedPlayerIds();
// Answers playerDidDisconnectFromMatch only when the loopback match is on, so a script must not
// wait for that message after every call.
void _gameServiceMultiplayerDisconnectFromMatch();
// Answers false on this system. A script that asks first can skip the voice functions that follow,
// which have no effect here and send no messages.
bool _gameServiceMultiplayerIsVOIPAllowed();
void _gameServiceMultiplayerEnableVoiceChat(bool enabled);
void _gameServiceMultiplayerCloseAllOpenVoiceChats();
// Channels are known by name alone: no handle is returned, and the later voice calls that concern
// one channel take the name again.
void _gameServiceMultiplayerAddAndStartVoiceChatChannel(const char* channelName);
void _gameServiceMultiplayerStartVoiceChat(const char* channelName, bool start);
void _gameServiceMultiplayerEnableMicrophone(const char* channelName, bool enabled);
void _gameServiceMultiplayerSetVolume(const char* channelName, float volume);
void _gameServiceMultiplayerSetMute(const char* channelName, const char* playerId, bool muted);
void _gameServiceMultiplayerReceiveUpdates(const char* channelName, bool receive);
// Both programmatic searches answer findMatchProgramaticallyFailed. The message name has a single
// "m" in the middle, unlike the function names, and a receiving method has to be spelled the way
// the message is.
void _gameServiceMultiplayerFindMatchProgrammaticallyWithMinMaxPlayers(int minPlayers, int maxPlayers);
void _gameServiceMultiplayerFindMatchProgrammaticallyWithFilters(int minPlayers, int maxPlayers, uint32_t playerGroup,
                                                                 uint32_t playerAttributes);
// Sends no answer, so a script that cancels has to update its own state without waiting for a
// message.
void _gameServiceMultiplayerCancelProgrammaticMatchRequest();
// Answers findAllActivityFailed with the same reason text as a failed search, never an activity
// figure.
void _gameServiceMultiplayerFindAllActivity();

// Overlay views
void _viewdeckInit();
void _viewdeckActivateUIWithController(const char* controllerName);
void _viewdeckDeactivateUI();
void _viewdeckSetAnimationTypeAndSubtype(const char* type, const char* subtype);
void _viewdeckSetAnimationDuration(float duration);

// Social networks
void _socialGraphInit(const char* appId);
// The login state is returned directly, whereas _socialGraphLogin returns nothing, so a return
// from the login call says nothing about whether it succeeded.
bool _socialGraphIsLoggedIn();
char* _socialGraphGetSocialGraphAccessToken();
void _socialGraphLogin();
void _socialGraphLoginWithRequestedPermissions(const char* permissions);
void _socialGraphLogout();
void _socialGraphGetLoggedinUsersName();
void _socialGraphPostMessage(const char* message);
void _socialGraphPostMessageWithLink(const char* message, const char* link, const char* linkName);
void _socialGraphPostMessageWithLinkAndLinkToImage(const char* message, const char* link, const char* linkName,
                                                   const char* linkToImage, const char* caption);
void _socialGraphPostImage(const char* pathToImage, const char* caption);
void _socialGraphGetFriends();
void _socialGraphShowPostMessageDialog();
void _socialGraphShowPostMessageDialogWithMessage(const char* message);
void _socialGraphShowPostMessageDialogWithOptions(const char* message, const char* link, const char* linkName,
                                                  const char* linkToImage, const char* caption);
// The three strings describe one request, and its outcome can't be had from the call because it
// returns void.
void _socialGraphGraphRequest(const char* graphPath, const char* requestMethod, const char* parameters);
void _microblogInit(const char* consumerKey, const char* consumerSecret);
bool _microblogIsLoggedIn();
// The name is an allocated string that the caller frees, unlike _socialGraphGetLoggedinUsersName,
// which returns no value.
char* _microblogLoggedInUsername();
void _microblogLogin(const char* username, const char* password);
void _microblogShowOauthLoginDialog();
void _microblogLogout();
void _microblogPostStatusUpdate(const char* status);
void _microblogGetHomeTimeline();

// Tests' controls (PluginSupport.h): the answer is malloc'd.
char* _pluginTestControl(const char* command);
}
