// The game service's multiplayer part on this system: there are no other
// players to find, so matchmaking is cancelled, searches fail and sends
// report that no match is connected. The test controls' loopback match has
// one local peer that sends every message back: texts through the native
// message queue, bytes to the game's static receiver on the worker.
#include "PlatformDependent/Plugins/NativePluginFunctions.h"
#include "PlatformDependent/Plugins/PluginSupport.h"
#include "PlatformDependent/Plugins/RawPeerMessages.h"
#include "PlatformDependent/iPhonePlayer/NativeMessageQueue.h"

#include <vector>

namespace
{
    // Target object of every PluginAnswer in this code. The messages find it by name, so this text
    // has to equal the name of the scripts' object letter for letter.
    const char* const kManager = "GameServiceMultiplayerManager";
    const char* const kNotConnected = "not connected";
    const char* const kNoPlayers = "There are no other players on this system";
    // The one peer identifier, used both in the connected-players result and in the disconnect
    // message, so a script can match the player who left against the list it read earlier.
    const char* const kLoopbackPeer = "loopback:peer";

    // The result is an error text, not a status: an empty string means the message was queued,
    // "not connected" means nothing was sent. Both go through PluginResultString, so a caller can
    // free the result without looking at which one it got.
    char* SendText(const char* gameObject, const char* methodName, const char* parameter)
    {
        if (!PluginLoopbackMatch())
            return PluginResultString(kNotConnected);
        // The object and method the sender names are the ones that would receive the text at the
        // other end. With the loopback peer both ends are this game, so they are used unchanged as
        // the destination.
        QueueScriptMessage(gameObject, methodName, parameter);
        return PluginResultString("");
    }

    // Follows the same result convention as SendText, but takes a pointer and a length, since raw
    // data may hold zero bytes and has no terminator.
    char* SendBytes(const char* gameObject, const char* methodName, const uint8_t* data, int length)
    {
        if (!PluginLoopbackMatch())
            return PluginResultString(kNotConnected);
        // The data belongs to the caller and is only sure to be valid during this call, so the
        // queue is given a copy of its own.
        std::vector<uint8_t> bytes;
        // A null pointer or a length of zero or less leaves the vector empty, and an empty message
        // is still queued. Without the test a length of -1 would make the end of the range lie
        // before its start.
        if (data && length > 0)
            bytes.assign(data, data + length);
        QueueRawPeerMessage(PluginArgument(gameObject), PluginArgument(methodName), std::move(bytes));
        return PluginResultString("");
    }
}

extern "C" {

void _gameServiceMultiplayerShowMatchmakerWithMinMaxPlayers(int minPlayers, int maxPlayers)
{
    // The PluginCall is a temporary that ends with this statement, so every argument has to be
    // chained here. Each entry point names itself and its arguments this way before it does its
    // work.
    PluginCall("_gameServiceMultiplayerShowMatchmakerWithMinMaxPlayers").Arg(minPlayers).Arg(maxPlayers);
    PluginAnswer(kManager, "matchmakerWasCancelled", "");
}

void _gameServiceMultiplayerShowMatchmakerWithFilters(int minPlayers, int maxPlayers, uint32_t playerGroup,
                                                      uint32_t playerAttributes)
{
    // The unsigned values are widened rather than cast to int, so a group of 4294967295 stays that
    // number and doesn't turn into -1.
    PluginCall("_gameServiceMultiplayerShowMatchmakerWithFilters")
        .Arg(minPlayers).Arg(maxPlayers).Arg(int64_t(playerGroup)).Arg(int64_t(playerAttributes));
    PluginAnswer(kManager, "matchmakerWasCancelled", "");
}

void _gameServiceMultiplayerShowFriendRequestController()
{
    PluginCall("_gameServiceMultiplayerShowFriendRequestController");
    // The script gets the message for a finished controller at once, so code that waits for the
    // screen to close carries on although none was shown.
    PluginAnswer(kManager, "friendRequestComposeViewControllerDidFinish", "");
}

char* _gameServiceMultiplayerSendMessageToAllPeers(const char* gameObject, const char* methodName, const char* parameter,
                                                   bool reliably)
{
    PluginCall("_gameServiceMultiplayerSendMessageToAllPeers").Arg(gameObject).Arg(methodName).Arg(parameter).Arg(reliably);
    // The reliably flag goes no further than the PluginCall above; delivery is the same for both
    // values.
    return SendText(gameObject, methodName, parameter);
}

char* _gameServiceMultiplayerSendMessageToPeers(const char* playerIds, const char* gameObject, const char* methodName,
                                                const char* parameter, bool reliably)
{
    PluginCall("_gameServiceMultiplayerSendMessageToPeers")
        .Arg(playerIds).Arg(gameObject).Arg(methodName).Arg(parameter).Arg(reliably);
    // The player identifiers don't select receivers: with the loopback match on, the text comes
    // back whoever is named, even for an empty list.
    return SendText(gameObject, methodName, parameter);
}

char* _gameServiceMultiplayerSendRawMessageToAllPeers(const char* gameObject, const char* methodName,
                                                      const uint8_t* data, int length, bool reliably)
{
    PluginCall("_gameServiceMultiplayerSendRawMessageToAllPeers").Arg(gameObject).Arg(methodName).Bytes(data, length).Arg(reliably);
    return SendBytes(gameObject, methodName, data, length);
}

char* _gameServiceMultiplayerSendRawMessageToPeers(const char* playerIds, const char* gameObject,
                                                   const char* methodName, const uint8_t* data, int length,
                                                   bool reliably)
{
    PluginCall("_gameServiceMultiplayerSendRawMessageToPeers")
        .Arg(playerIds).Arg(gameObject).Arg(methodName).Bytes(data, length).Arg(reliably);
    // As with texts, the identifiers are left behind here, and both raw sends share one path.
    return SendBytes(gameObject, methodName, data, length);
}

char* _gameServiceGetAllConnectedPlayerIds()
{
    PluginCall("_gameServiceGetAllConnectedPlayerIds");
    // An empty string stands for no connected players; with the loopback match on the list is its
    // single peer.
    return PluginResultString(PluginLoopbackMatch() ? kLoopbackPeer : "");
}

void _gameServiceMultiplayerDisconnectFromMatch()
{
    PluginCall("_gameServiceMultiplayerDisconnectFromMatch");
    // Without a match there is no peer to report as gone, so the call sends no message.
    if (PluginLoopbackMatch())
    {
        // The peer's departure is answered first and the match switched off after it, through the
        // same command text the test controls use.
        PluginAnswer(kManager, "playerDidDisconnectFromMatch", kLoopbackPeer);
        RunPluginTestControl("loopback off");
    }
}

bool _gameServiceMultiplayerIsVOIPAllowed()
{
    PluginCall("_gameServiceMultiplayerIsVOIPAllowed");
    // Voice chat is refused here, and the voice functions below take their arguments without
    // acting on them or answering.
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
    // The search fails within the call that started it, with the reason as the message's text, so
    // a script isn't left waiting for a match.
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
    // Each search has already been given its failure by the time it returns, so nothing is pending
    // to cancel and no message is sent.
    PluginCall("_gameServiceMultiplayerCancelProgrammaticMatchRequest");
}

void _gameServiceMultiplayerFindAllActivity()
{
    PluginCall("_gameServiceMultiplayerFindAllActivity");
    PluginAnswer(kManager, "findAllActivityFailed", kNoPlayers);
}
}
