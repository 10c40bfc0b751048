// The two social networks on this system. Without a service address the
// user stays logged out: logins fail, posts fail, dialogs never complete.
#include "PlatformDependent/Plugins/NativePluginFunctions.h"
#include "PlatformDependent/Plugins/PluginSupport.h"

namespace
{
    const char* const kManager = "CrowdwireManager";
    const char* const kNotLoggedIn = "User is not logged in";
}

extern "C" {

void _socialGraphInit(const char* appId)
{
    PluginCall("_socialGraphInit").Arg(appId);
}

bool _socialGraphIsLoggedIn()
{
    PluginCall("_socialGraphIsLoggedIn");
    return false;
}

char* _socialGraphGetSocialGraphAccessToken()
{
    PluginCall("_socialGraphGetSocialGraphAccessToken");
    return PluginResultString("");
}

void _socialGraphLogin()
{
    PluginCall("_socialGraphLogin");
    PluginAnswer(kManager, "socialGraphLoginDidFail", "");
}

void _socialGraphLoginWithRequestedPermissions(const char* permissions)
{
    PluginCall("_socialGraphLoginWithRequestedPermissions").Arg(permissions);
    PluginAnswer(kManager, "socialGraphLoginDidFail", "");
}

void _socialGraphLogout()
{
    PluginCall("_socialGraphLogout");
}

void _socialGraphGetLoggedinUsersName()
{
    PluginCall("_socialGraphGetLoggedinUsersName");
    PluginAnswer(kManager, "socialGraphUsernameRequestDidFail", kNotLoggedIn);
    PluginAnswer(kManager, "socialGraphCustomRequestDidFail", kNotLoggedIn);
}

void _socialGraphPostMessage(const char* message)
{
    PluginCall("_socialGraphPostMessage").Arg(message);
    PluginAnswer(kManager, "socialGraphPostDidFail", kNotLoggedIn);
}

void _socialGraphPostMessageWithLink(const char* message, const char* link, const char* linkName)
{
    PluginCall("_socialGraphPostMessageWithLink").Arg(message).Arg(link).Arg(linkName);
    PluginAnswer(kManager, "socialGraphPostDidFail", kNotLoggedIn);
}

void _socialGraphPostMessageWithLinkAndLinkToImage(const char* message, const char* link, const char* linkName,
                                                   const char* linkToImage, const char* caption)
{
    PluginCall("_socialGraphPostMessageWithLinkAndLinkToImage").Arg(message).Arg(link).Arg(linkName).Arg(linkToImage).Arg(caption);
    PluginAnswer(kManager, "socialGraphPostDidFail", kNotLoggedIn);
}

void _socialGraphPostImage(const char* pathToImage, const char* caption)
{
    PluginCall("_socialGraphPostImage").Arg(pathToImage).Arg(caption);
    PluginAnswer(kManager, "socialGraphPostDidFail", kNotLoggedIn);
}

void _socialGraphGetFriends()
{
    PluginCall("_socialGraphGetFriends");
    PluginAnswer(kManager, "socialGraphFriendRequestDidFail", kNotLoggedIn);
}

void _socialGraphShowPostMessageDialog()
{
    PluginCall("_socialGraphShowPostMessageDialog");
}

void _socialGraphShowPostMessageDialogWithMessage(const char* message)
{
    PluginCall("_socialGraphShowPostMessageDialogWithMessage").Arg(message);
}

void _socialGraphShowPostMessageDialogWithOptions(const char* message, const char* link, const char* linkName,
                                                  const char* linkToImage, const char* caption)
{
    PluginCall("_socialGraphShowPostMessageDialogWithOptions").Arg(message).Arg(link).Arg(linkName).Arg(linkToImage).Arg(caption);
}

void _socialGraphGraphRequest(const char* graphPath, const char* requestMethod, const char* parameters)
{
    PluginCall("_socialGraphGraphRequest").Arg(graphPath).Arg(requestMethod).Arg(parameters);
    PluginAnswer(kManager, "socialGraphCustomRequestDidFail", kNotLoggedIn);
}

void _microblogInit(const char* consumerKey, const char* consumerSecret)
{
    PluginCall("_microblogInit").Arg(consumerKey).Arg(consumerSecret);
}

bool _microblogIsLoggedIn()
{
    PluginCall("_microblogIsLoggedIn");
    return false;
}

char* _microblogLoggedInUsername()
{
    PluginCall("_microblogLoggedInUsername");
    return PluginResultString("");
}

void _microblogLogin(const char* username, const char* password)
{
    PluginCall("_microblogLogin").Arg(username).Arg(password);
    PluginAnswer(kManager, "microblogLoginDidFail", "cancelled");
}

void _microblogShowOauthLoginDialog()
{
    PluginCall("_microblogShowOauthLoginDialog");
    PluginAnswer(kManager, "microblogLoginDidFail", "cancelled");
}

void _microblogLogout()
{
    PluginCall("_microblogLogout");
}

void _microblogPostStatusUpdate(const char* status)
{
    PluginCall("_microblogPostStatusUpdate").Arg(status);
    PluginAnswer(kManager, "microblogPostDidFail", kNotLoggedIn);
}

void _microblogGetHomeTimeline()
{
    PluginCall("_microblogGetHomeTimeline");
    PluginAnswer(kManager, "microblogHomeTimelineDidFail", kNotLoggedIn);
}
}
