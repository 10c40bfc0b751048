using System;
using System.Collections;
using System.Runtime.InteropServices;
using VexelEngine;

// The game service's multiplayer part: matchmaking, peer messages to the
// other players of the match, voice chat. Answers arrive at
// GameServiceMultiplayerManager. Off the device nothing is called.
public class GameServiceMultiplayerBinding : MonoBehaviour
{
    [DllImport("__Internal")] static extern void _gameServiceMultiplayerShowMatchmakerWithMinMaxPlayers(int minPlayers, int maxPlayers);
    [DllImport("__Internal")] static extern void _gameServiceMultiplayerShowMatchmakerWithFilters(int minPlayers, int maxPlayers, uint playerGroup, uint playerAttributes);
    [DllImport("__Internal")] static extern void _gameServiceMultiplayerShowFriendRequestController();
    [DllImport("__Internal")] static extern string _gameServiceMultiplayerSendMessageToAllPeers(string gameObject, string methodName, string parameter, bool reliably);
    [DllImport("__Internal")] static extern string _gameServiceMultiplayerSendMessageToPeers(string playerIds, string gameObject, string methodName, string parameter, bool reliably);
    [DllImport("__Internal")] static extern string _gameServiceMultiplayerSendRawMessageToAllPeers(string gameObject, string methodName, byte[] data, int length, bool reliably);
    [DllImport("__Internal")] static extern string _gameServiceMultiplayerSendRawMessageToPeers(string playerIds, string gameObject, string methodName, byte[] data, int length, bool reliably);
    [DllImport("__Internal")] static extern string _gameServiceGetAllConnectedPlayerIds();
    [DllImport("__Internal")] static extern void _gameServiceMultiplayerDisconnectFromMatch();
    [DllImport("__Internal")] [return: MarshalAs(UnmanagedType.I1)] static extern bool _gameServiceMultiplayerIsVOIPAllowed();
    [DllImport("__Internal")] static extern void _gameServiceMultiplayerEnableVoiceChat(bool enabled);
    [DllImport("__Internal")] static extern void _gameServiceMultiplayerCloseAllOpenVoiceChats();
    [DllImport("__Internal")] static extern void _gameServiceMultiplayerAddAndStartVoiceChatChannel(string channelName);
    [DllImport("__Internal")] static extern void _gameServiceMultiplayerStartVoiceChat(string channelName, bool start);
    [DllImport("__Internal")] static extern void _gameServiceMultiplayerEnableMicrophone(string channelName, bool enabled);
    [DllImport("__Internal")] static extern void _gameServiceMultiplayerSetVolume(string channelName, float volume);
    [DllImport("__Internal")] static extern void _gameServiceMultiplayerSetMute(string channelName, string playerId, bool muted);
    [DllImport("__Internal")] static extern void _gameServiceMultiplayerReceiveUpdates(string channelName, bool receive);
    [DllImport("__Internal")] static extern void _gameServiceMultiplayerFindMatchProgrammaticallyWithMinMaxPlayers(int minPlayers, int maxPlayers);
    [DllImport("__Internal")] static extern void _gameServiceMultiplayerFindMatchProgrammaticallyWithFilters(int minPlayers, int maxPlayers, uint playerGroup, uint playerAttributes);
    [DllImport("__Internal")] static extern void _gameServiceMultiplayerCancelProgrammaticMatchRequest();
    [DllImport("__Internal")] static extern void _gameServiceMultiplayerFindAllActivity();

    public static void ShowMatchmakerWithMinMaxPlayers(int minPlayers, int maxPlayers)
    {
        if (BindingPlatform.OnDevice)
            _gameServiceMultiplayerShowMatchmakerWithMinMaxPlayers(minPlayers, maxPlayers);
    }

    public static void ShowMatchmakerWithFilters(int minPlayers, int maxPlayers, uint playerGroup, uint playerAttributes)
    {
        if (BindingPlatform.OnDevice)
            _gameServiceMultiplayerShowMatchmakerWithFilters(minPlayers, maxPlayers, playerGroup, playerAttributes);
    }

    public static void ShowFriendRequestController()
    {
        if (BindingPlatform.OnDevice)
            _gameServiceMultiplayerShowFriendRequestController();
    }

    public static string SendMessageToAllPeers(string gameObject, string methodName, string parameter, bool reliably)
    {
        if (BindingPlatform.OnDevice)
            return _gameServiceMultiplayerSendMessageToAllPeers(gameObject, methodName, parameter, reliably);
        return "";
    }

    public static string SendMessageToPeers(string[] playerIds, string gameObject, string methodName, string parameter, bool reliably)
    {
        if (BindingPlatform.OnDevice)
            return _gameServiceMultiplayerSendMessageToPeers(string.Join(",", playerIds), gameObject, methodName, parameter, reliably);
        return "";
    }

    public static string SendRawMessageToAllPeers(string gameObject, string methodName, byte[] data, bool reliably)
    {
        if (BindingPlatform.OnDevice)
            return _gameServiceMultiplayerSendRawMessageToAllPeers(gameObject, methodName, data, data.Length, reliably);
        return "";
    }

    public static string SendRawMessageToPeers(string[] playerIds, string gameObject, string methodName, byte[] data, bool reliably)
    {
        if (BindingPlatform.OnDevice)
            return _gameServiceMultiplayerSendRawMessageToPeers(string.Join(",", playerIds), gameObject, methodName, data, data.Length, reliably);
        return "";
    }

    public static string[] GetAllConnectedPlayerIds()
    {
        if (BindingPlatform.OnDevice)
            return SplitIds(_gameServiceGetAllConnectedPlayerIds());
        return new string[0];
    }

    public static void DisconnectFromMatch()
    {
        if (BindingPlatform.OnDevice)
            _gameServiceMultiplayerDisconnectFromMatch();
    }

    public static bool IsVOIPAllowed()
    {
        if (BindingPlatform.OnDevice)
            return _gameServiceMultiplayerIsVOIPAllowed();
        return false;
    }

    public static void EnableVoiceChat(bool enabled)
    {
        if (BindingPlatform.OnDevice)
            _gameServiceMultiplayerEnableVoiceChat(enabled);
    }

    public static void CloseAllOpenVoiceChats()
    {
        if (BindingPlatform.OnDevice)
            _gameServiceMultiplayerCloseAllOpenVoiceChats();
    }

    public static void AddAndStartVoiceChatChannel(string channelName)
    {
        if (BindingPlatform.OnDevice)
            _gameServiceMultiplayerAddAndStartVoiceChatChannel(channelName);
    }

    public static void StartVoiceChat(string channelName, bool start)
    {
        if (BindingPlatform.OnDevice)
            _gameServiceMultiplayerStartVoiceChat(channelName, start);
    }

    public static void EnableMicrophone(string channelName, bool enabled)
    {
        if (BindingPlatform.OnDevice)
            _gameServiceMultiplayerEnableMicrophone(channelName, enabled);
    }

    public static void SetVolume(string channelName, float volume)
    {
        if (BindingPlatform.OnDevice)
            _gameServiceMultiplayerSetVolume(channelName, volume);
    }

    public static void SetMute(string channelName, string playerId, bool muted)
    {
        if (BindingPlatform.OnDevice)
            _gameServiceMultiplayerSetMute(channelName, playerId, muted);
    }

    public static void ReceiveUpdates(string channelName, bool receive)
    {
        if (BindingPlatform.OnDevice)
            _gameServiceMultiplayerReceiveUpdates(channelName, receive);
    }

    public static void FindMatchProgrammaticallyWithMinMaxPlayers(int minPlayers, int maxPlayers)
    {
        if (BindingPlatform.OnDevice)
            _gameServiceMultiplayerFindMatchProgrammaticallyWithMinMaxPlayers(minPlayers, maxPlayers);
    }

    public static void FindMatchProgrammaticallyWithFilters(int minPlayers, int maxPlayers, uint playerGroup, uint playerAttributes)
    {
        if (BindingPlatform.OnDevice)
            _gameServiceMultiplayerFindMatchProgrammaticallyWithFilters(minPlayers, maxPlayers, playerGroup, playerAttributes);
    }

    public static void CancelProgrammaticMatchRequest()
    {
        if (BindingPlatform.OnDevice)
            _gameServiceMultiplayerCancelProgrammaticMatchRequest();
    }

    public static void FindAllActivity()
    {
        if (BindingPlatform.OnDevice)
            _gameServiceMultiplayerFindAllActivity();
    }

    // The identifiers the native side joins with commas; no player is no
    // identifier at all (not one empty one).
    public static string[] SplitIds(string text)
    {
        if (string.IsNullOrEmpty(text))
            return new string[0];
        return text.Split(new string[] { "," }, StringSplitOptions.None);
    }
}
