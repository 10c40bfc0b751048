// The game service's multiplayer part on this system: there are no other
// players to find, so matchmaking is cancelled, searches fail and sends
// report that no match is connected.
#include "PlatformDependent/Plugins/NativePluginFunctions.h"
#include "PlatformDependent/Plugins/PluginSupport.h"

namespace
{
    const char* const kManager = "GameServiceMultiplayerManager";
    const char* const kNotConnected = "not connected";
    const char* const kNoPlayers = "There are no other players on this system";
}

extern "C" {

void _gameServiceMultiplayerShowMatchmakerWithMinMaxPlayers(int minPlayers, int maxPlayers)
{
    PluginCall("_gameServiceMultiplayerShowMatchmakerWithMinMaxPlayers").Arg(minPlayers).Arg(maxPlayers);
    PluginAnswer(kManager, "matchmakerWasCancelled", "");
}

void _gameServiceMultiplayerShowMatchmakerWithFilters(int minPlayers, int maxPlayers, uint32_t playerGroup,
                                                      uint32_t playerAttributes)
{
    PluginCall("_gameServiceMultiplayerShowMatchmakerWithFilters")
        .Arg(minPlayers).Arg(maxPlayers).Arg(int64_t(playerGroup)).Arg(int64_t(playerAttributes));
    PluginAnswer(kManager, "matchmakerWasCancelled", "");
}

void _gameServiceMultiplayerShowFriendRequestController()
{
    PluginCall("_gameServiceMultiplayerShowFriendRequestController");
    PluginAnswer(kManager, "friendRequestComposeViewControllerDidFinish", "");
}

char* _gameServiceMultiplayerSendMessageToAllPeers(const char* gameObject, const char* methodName, const char* parameter,
                                                   bool reliably)
{
    PluginCall("_gameServiceMultiplayerSendMessageToAllPeers").Arg(gameObject).Arg(methodName).Arg(parameter).Arg(reliably);
    return PluginResultString(kNotConnected);
}

char* _gameServiceMultiplayerSendMessageToPeers(const char* playerIds, const char* gameObject, const char* methodName,
                                                const char* parameter, bool reliably)
{
    PluginCall("_gameServiceMultiplayerSendMessageToPeers")
        .Arg(playerIds).Arg(gameObject).Arg(methodName).Arg(parameter).Arg(reliably);
    return PluginResultString(kNotConnected);
}

char* _gameServiceMultiplayerSendRawMessageToAllPeers(const char* gameObject, const char* methodName,
                                                      const uint8_t* data, int length, bool reliably)
{
    PluginCall("_gameServiceMultiplayerSendRawMessageToAllPeers").Arg(gameObject).Arg(methodName).Bytes(data, length).Arg(reliably);
    return PluginResultString(kNotConnected);
}

char* _gameServiceMultiplayerSendRawMessageToPeers(const char* playerIds, const char* gameObject,
                                                   const char* methodName, const uint8_t* data, int length,
                                                   bool reliably)
{
    PluginCall("_gameServiceMultiplayerSendRawMessageToPeers")
        .Arg(playerIds).Arg(gameObject).Arg(methodName).Bytes(data, length).Arg(reliably);
    return PluginResultString(kNotConnected);
}

char* _gameServiceGetAllConnectedPlayerIds()
{
    PluginCall("_gameServiceGetAllConnectedPlayerIds");
    return PluginResultString("");
}

void _gameServiceMultiplayerDisconnectFromMatch()
{
    PluginCall("_gameServiceMultiplayerDisconnectFromMatch");
}

bool _gameServiceMultiplayerIsVOIPAllowed()
{
    PluginCall("_gameServiceMultiplayerIsVOIPAllowed");
    return false;
}

void _gameServiceMultiplayerEnableVoiceChat(bool enabled)
{
    PluginCall("_gameServiceMultiplayerEnableVoiceChat").Arg(enabled);
}

void _gameServiceMultiplayerCloseAllOpenVoiceChats()
{
    PluginCall("_gameServiceMultiplayerCloseAllOpenVoiceChats");
}

void _gameServiceMultiplayerAddAndStartVoiceChatChannel(const char* channelName)
{
    PluginCall("_gameServiceMultiplayerAddAndStartVoiceChatChannel").Arg(channelName);
}

void _gameServiceMultiplayerStartVoiceChat(const char* channelName, bool start)
{
    PluginCall("_gameServiceMultiplayerStartVoiceChat").Arg(channelName).Arg(start);
}

void _gameServiceMultiplayerEnableMicrophone(const char* channelName, bool enabled)
{
    PluginCall("_gameServiceMultiplayerEnableMicrophone").Arg(channelName).Arg(enabled);
}

void _gameServiceMultiplayerSetVolume(const char* channelName, float volume)
{
    PluginCall("_gameServiceMultiplayerSetVolume").Arg(channelName).Arg(volume);
}

void _gameServiceMultiplayerSetMute(const char* channelName, const char* playerId, bool muted)
{
    PluginCall("_gameServiceMultiplayerSetMute").Arg(channelName).Arg(playerId).Arg(muted);
}

void _gameServiceMultiplayerReceiveUpdates(const char* channelName, bool receive)
{
    PluginCall("_gameServiceMultiplayerReceiveUpdates").Arg(channelName).Arg(receive);
}

void _gameServiceMultiplayerFindMatchProgrammaticallyWithMinMaxPlayers(int minPlayers, int maxPlayers)
{
    PluginCall("_gameServiceMultiplayerFindMatchProgrammaticallyWithMinMaxPlayers").Arg(minPlayers).Arg(maxPlayers);
    PluginAnswer(kManager, "findMatchProgramaticallyFailed", kNoPlayers);
}

void _gameServiceMultiplayerFindMatchProgrammaticallyWithFilters(int minPlayers, int maxPlayers, uint32_t playerGroup,
                                                                 uint32_t playerAttributes)
{
    PluginCall("_gameServiceMultiplayerFindMatchProgrammaticallyWithFilters")
        .Arg(minPlayers).Arg(maxPlayers).Arg(int64_t(playerGroup)).Arg(int64_t(playerAttributes));
    PluginAnswer(kManager, "findMatchProgramaticallyFailed", kNoPlayers);
}

void _gameServiceMultiplayerCancelProgrammaticMatchRequest()
{
    PluginCall("_gameServiceMultiplayerCancelProgrammaticMatchRequest");
}

void _gameServiceMultiplayerFindAllActivity()
{
    PluginCall("_gameServiceMultiplayerFindAllActivity");
    PluginAnswer(kManager, "findAllActivityFailed", kNoPlayers);
}
}
