// The peer over ENet: the only unit that sees the library. ENet delivers
// connection events and packets on three channels: 0 reliable, 1
// unreliable (sequenced), 2 the kit's own handshake. A link counts as up only
// after the handshake, which carries the peer's GUID and the password.
#include <enet/enet.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Network/Kit/NetPeer.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
    enum
    {
        kReliableChannel = 0,
        kUnreliableChannel = 1,
        kControlChannel = 2,
        kChannelCount = 3,
    };
    // Each control message starts with one of these bytes and the sender's 64-bit GUID. OnControl
    // reads both before it looks at the kind, so a new message must begin the same way.
    enum : uint8_t
    {
        kControlHello = 0xA1,
        kControlWelcome = 0xA2,
        kControlNatPathRequest = 0xA3,
        kControlNatPathOpen = 0xA4,
        kControlNatPathFailed = 0xA5,
        kControlNatTypeRequest = 0xA6,
        kControlNatTypeAnswer = 0xA7,
    };
    // Room for links beyond the limit, so a refusal can still be answered.
    const int kSparePeers = 4;

    // The static's initializer runs once per process and its result is kept, so a failed start of
    // the library is not tried again. The matching shutdown is registered only after a success.
    bool InitializeEnetOnce()
    {
        static const bool ok = [] {
            if (enet_initialize() != 0)
                return false;
            std::atexit(enet_deinitialize);
            return true;
        }();
        return ok;
    }

    // Takes ENet's values unchanged: the host in network byte order, the port in the machine's
    // own.
    NetAddress ToNetAddress(const ENetAddress& a)
    {
        NetAddress out;
        out.binaryAddress = a.host;
        out.port = a.port;
        out.index = 0;
        return out;
    }

    // One remote peer. An outgoing link starts in kConnecting and goes up on the welcome; an
    // incoming one starts in kAwaitingHello and goes up when its hello is accepted. kClosing means
    // a disconnect was sent and the link only waits for ENet's event. The ENet peer's data field
    // points back here, so a link must leave through RemoveLink while the host lives.
    struct Link
    {
        enum State { kConnecting, kAwaitingHello, kUp, kClosing };
        ENetPeer* peer = nullptr;
        NetAddress address;
        NetGUID guid;
        bool outgoing = false;
        State state = kConnecting;
        std::string password;
    };

    // Has no thread: network work happens inside calls, so the owner must keep calling Receive or
    // Service. Service passes ENet's events to OnConnect, OnReceive and OnDisconnect, which move
    // links through their states and append packets to m_Queue; Receive hands these out in order.
    // m_Links owns the links, and m_Queue owns its packets until Receive gives them to the caller.
    class EnetPeer : public NetPeer
    {
    public:
        ~EnetPeer() override { Shutdown(0); }

        bool Startup(int maxConnections, int threadSleepMs, uint16_t port, const char* host) override
        {
            // A running peer must be shut down before it can be started again.
            if (m_Host || maxConnections <= 0 || !InitializeEnetOnce())
                return false;
            ENetAddress address;
            address.host = ENET_HOST_ANY;
            address.port = port;
            if (host && *host && enet_address_set_host_ip(&address, host) != 0)
            {
                ErrorString(std::string("Network: cannot bind to the host ") + host);
                return false;
            }
            // A limit of 2 gives a host with 6 slots; the limit itself is applied in OnControl,
            // when the hello is read.
            m_Host = enet_host_create(&address, size_t(maxConnections + kSparePeers), kChannelCount, 0, 0);
            if (m_Host == nullptr)
                return false;
            m_Host->maximumPacketSize = GetNetKitLimits().maximumPacketSize;
            // With port 0 the system picks the port, so the real one has to be read back from the
            // socket.
            ENetAddress bound;
            if (enet_socket_get_address(m_Host->socket, &bound) == 0)
                address.port = bound.port;
            // The wildcard address is no address to connect to, so loopback is reported in its
            // place.
            if (address.host == ENET_HOST_ANY)
                enet_address_set_host_ip(&address, "127.0.0.1");
            m_Own = ToNetAddress(address);
            m_MaxConnections = maxConnections;
            // Each start closes the peer to incoming links, so SetMaximumIncomingConnections has
            // to be called after Startup.
            m_MaxIncoming = 0;
            std::random_device random;
            // Two 32-bit draws make the 64-bit GUID, new at each start. The check below keeps it
            // from equalling the value that stands for no GUID.
            m_Guid.g = (uint64_t(random()) << 32) | random();
            if (m_Guid.IsUnassigned())
                m_Guid.g = 1;
            return true;
        }

        // Established links are told of the disconnect; the rest are reset, which sends nothing.
        // Packets still in the queue are freed, so the caller must fetch any event it needs before
        // this call. A second call does nothing.
        void Shutdown(unsigned blockMs) override
        {
            if (m_Host == nullptr)
                return;
            bool waiting = false;
            for (auto& link : m_Links)
            {
                if (link->state == Link::kUp)
                {
                    enet_peer_disconnect(link->peer, kNetDisconnectionNotification);
                    waiting = true;
                }
                else
                    enet_peer_reset(link->peer);
            }
            // Sends the disconnects at once; with blockMs at 0 this is the only push they get
            // before the host is destroyed.
            enet_host_flush(m_Host);
            if (waiting && blockMs > 0)
            {
                const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(blockMs);
                ENetEvent event;
                // Events are taken here directly and not through Service, so no link changes and
                // nothing is queued while closing. Received packets belong to us and must be
                // destroyed.
                while (std::chrono::steady_clock::now() < end && enet_host_service(m_Host, &event, 5) >= 0)
                {
                    if (event.type == ENET_EVENT_TYPE_RECEIVE)
                        enet_packet_destroy(event.packet);
                    if (m_Host->connectedPeers == 0)
                        break;
                }
            }
            enet_host_destroy(m_Host);
            m_Host = nullptr;
            // Goes after the host's destruction, since the ENet peers point at these links until
            // then.
            m_Links.clear();
            for (NetPacket* p : m_Queue)
                FreeNetPacket(p);
            m_Queue.clear();
        }

        bool IsActive() const override { return m_Host != nullptr; }
        void SetMaximumIncomingConnections(int count) override { m_MaxIncoming = count; }

        // True means only that the attempt has begun. The outcome arrives later as a queued event:
        // kNetConnectionAccepted, or a failure or refusal.
        bool Connect(const char* host, uint16_t port, const char* password, int passwordLength, int attempts,
                     int attemptIntervalMs) override
        {
            // The hello carries the password's length in one byte, hence the limit of 255.
            if (m_Host == nullptr || host == nullptr || passwordLength < 0 || passwordLength > 255 ||
                (passwordLength > 0 && password == nullptr))
                return false;
            ENetAddress address;
            if (enet_address_set_host(&address, host) != 0)
                return false;
            address.port = port;
            const NetAddress target = ToNetAddress(address);
            // Looked up after the host name is resolved, so a name and its numeric form find the
            // same link. An established link is answered with an event, while one still connecting
            // or closing makes the call fail.
            if (Link* existing = FindLink(target))
            {
                if (existing->state != Link::kUp)
                    return false;
                Queue(kNetAlreadyConnected, *existing);
                return true;
            }
            ENetPeer* peer = enet_host_connect(m_Host, &address, kChannelCount, 0);
            if (peer == nullptr)
                return false;
            // ENet has no attempt count, so the product becomes its time limit: 12 attempts at 500
            // ms give 6000 ms. Zero or negative arguments count as 1, because ENet reads a zero
            // limit as its default.
            const enet_uint32 timeout = enet_uint32(attempts > 0 ? attempts : 1) * enet_uint32(attemptIntervalMs > 0 ? attemptIntervalMs : 1);
            enet_peer_timeout(peer, 0, timeout, timeout);
            auto link = std::make_unique<Link>();
            link->peer = peer;
            link->address = target;
            link->outgoing = true;
            link->state = Link::kConnecting;
            link->password.assign(password ? password : "", size_t(passwordLength));
            // The raw pointer stays valid when m_Links grows, as the vector moves the unique_ptr
            // and not the Link.
            peer->data = link.get();
            m_Links.push_back(std::move(link));
            enet_host_flush(m_Host);
            return true;
        }

        // With notify, an established link stays in kClosing until ENet reports the disconnect,
        // and OnDisconnect then removes it without an event. Otherwise the link is dropped at once
        // and the other side is told nothing. Closing an unknown or already closing link does
        // nothing.
        void CloseConnection(const NetAddress& target, bool notify) override
        {
            Link* link = FindLink(target);
            if (link == nullptr || link->state == Link::kClosing)
                return;
            if (notify && link->state == Link::kUp)
            {
                enet_peer_disconnect(link->peer, kNetDisconnectionNotification);
                link->state = Link::kClosing;
                enet_host_flush(m_Host);
            }
            else
            {
                enet_peer_reset(link->peer);
                RemoveLink(link);
            }
        }

        bool IsConnected(const NetAddress& target) const override
        {
            // FindLink is not const, but nothing is changed through it here.
            const Link* link = const_cast<EnetPeer*>(this)->FindLink(target);
            return link && link->state == Link::kUp;
        }

        // Priority and ordering channel are ignored. Reliability is reduced to two kinds: values
        // from kNetReliable upward go reliably on channel 0, lower ones unreliably on channel 1,
        // so the order of that enum matters here. There is no order between the two channels.
        bool Send(const uint8_t* data, size_t length, NetPriority, NetReliability reliability, int,
                  const NetAddress& target) override
        {
            if (m_Host == nullptr || length == 0 || length > m_Host->maximumPacketSize)
                return false;
            Link* link = FindLink(target);
            if (link == nullptr || link->state != Link::kUp)
                return false;
            const bool reliable = reliability >= kNetReliable;
            ENetPacket* packet = enet_packet_create(data, length, reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
            if (packet == nullptr)
                return false;
            // ENet takes over the packet only when the send succeeds; after a failure it is still
            // ours to destroy.
            if (enet_peer_send(link->peer, reliable ? kReliableChannel : kUnreliableChannel, packet) != 0)
            {
                enet_packet_destroy(packet);
                return false;
            }
            enet_host_flush(m_Host);
            return true;
        }

        // Services the network only when the queue is empty, so events already waiting are
        // delivered first. The caller owns the returned packet and frees it with FreeNetPacket.
        NetPacket* Receive() override
        {
            if (m_Queue.empty())
                Service();
            if (m_Queue.empty())
                return nullptr;
            NetPacket* packet = m_Queue.front();
            m_Queue.pop_front();
            return packet;
        }

        void Service() override
        {
            if (m_Host == nullptr)
                return;
            ENetEvent event;
            // A wait of 0 keeps this from blocking; the loop runs until ENet has no more events or
            // reports an error.
            while (m_Host && enet_host_service(m_Host, &event, 0) > 0)
            {
                switch (event.type)
                {
                case ENET_EVENT_TYPE_CONNECT: OnConnect(event.peer); break;
                case ENET_EVENT_TYPE_DISCONNECT: OnDisconnect(event.peer, event.data); break;
                case ENET_EVENT_TYPE_RECEIVE:
                    OnReceive(event.peer, event.channelID, event.packet->data, event.packet->dataLength);
                    // OnReceive has several early returns, so the packet is destroyed here, once
                    // for all of them.
                    enet_packet_destroy(event.packet);
                    break;
                default: break;
                }
            }
        }

        void SetIncomingPassword(const char* password, int length) override
        {
            if (password == nullptr || length <= 0)
                m_Password.clear();
            else
                m_Password.assign(password, size_t(length > 255 ? 255 : length));
        }
        bool HasIncomingPassword() const override { return !m_Password.empty(); }

        void SetFacilitator(bool on) override { m_Facilitator = on; }
        void SetNatTypeAnswer(int code) override { m_NatTypeAnswer = code; }

        // True means the request was handed on, not that a path exists. The facilitator's answer
        // arrives as kNetNatPunchthroughSucceeded or kNetNatTargetNotConnected.
        bool OpenNatPath(const NetGUID& target, const NetAddress& facilitator) override
        {
            Link* link = FindLink(facilitator);
            if (link == nullptr || link->state != Link::kUp)
                return false;
            NetBitStream request;
            request.WriteU8(kControlNatPathRequest);
            request.WriteU64(m_Guid.g);
            request.WriteU64(target.g);
            SendControl(link->peer, request);
            return true;
        }

        // The answer arrives as kNetNatTypeDetectionResult. A server with no answer set sends
        // nothing back, so the caller needs a time limit of its own, as ConnectionTester has.
        bool RequestNatTypeDetection(const NetAddress& server) override
        {
            Link* link = FindLink(server);
            if (link == nullptr || link->state != Link::kUp)
                return false;
            NetBitStream request;
            request.WriteU8(kControlNatTypeRequest);
            request.WriteU64(m_Guid.g);
            SendControl(link->peer, request);
            return true;
        }

        NetAddress GetInternalAddress() const override { return m_Host ? m_Own : NetAddress::Unassigned(); }
        NetGUID GetGuid() const override { return m_Guid; }
        // Counts both directions, but not links that are still in the handshake or closing.
        int NumberOfConnections() const override
        {
            int n = 0;
            for (const auto& link : m_Links)
                n += link->state == Link::kUp;
            return n;
        }
        int MaximumNumberOfPeers() const override { return m_MaxConnections; }

    private:
        // Finds a link in any state, so callers must check the state themselves.
        Link* FindLink(const NetAddress& address)
        {
            for (auto& link : m_Links)
                if (link->address == address)
                    return link.get();
            return nullptr;
        }

        // Deletes the link, so the pointer is dead afterwards. ENet reuses its peers: the back
        // pointer is cleared first, so that later events of this peer are ignored and OnConnect
        // doesn't take a new connection for the old link.
        void RemoveLink(Link* link)
        {
            if (link->peer)
                link->peer->data = nullptr;
            for (auto it = m_Links.begin(); it != m_Links.end(); ++it)
                if (it->get() == link)
                {
                    m_Links.erase(it);
                    return;
                }
        }

        // Makes a one-byte packet for a connection event. It reads the link's address and GUID, so
        // it must run before RemoveLink.
        void Queue(uint8_t id, const Link& link) { m_Queue.push_back(AllocateNetPacket(&id, 1, link.address, link.guid)); }

        void SendControl(ENetPeer* peer, const NetBitStream& stream)
        {
            ENetPacket* packet = enet_packet_create(stream.GetData(), stream.GetNumberOfBytesUsed(), ENET_PACKET_FLAG_RELIABLE);
            if (packet && enet_peer_send(peer, kControlChannel, packet) != 0)
                enet_packet_destroy(packet);
            enet_host_flush(m_Host);
        }

        void OnConnect(ENetPeer* peer)
        {
            Link* link = static_cast<Link*>(peer->data);
            // An outgoing peer got its link in Connect. It stays in kConnecting after the hello,
            // so a refusal of the password still counts as a failed attempt in OnDisconnect.
            if (link && link->outgoing)
            {
                NetBitStream hello;
                hello.WriteU8(kControlHello);
                hello.WriteU64(m_Guid.g);
                // The cast loses nothing, since Connect refuses passwords over 255 bytes.
                hello.WriteU8(uint8_t(link->password.size()));
                hello.WriteBytes(link->password.data(), link->password.size());
                SendControl(peer, hello);
                return;
            }
            auto incoming = std::make_unique<Link>();
            incoming->peer = peer;
            incoming->address = ToNetAddress(peer->address);
            incoming->state = Link::kAwaitingHello;
            // A second link from an address we already know replaces the stale one.
            if (Link* old = FindLink(incoming->address))
                RemoveLink(old);
            // Registered only after the search above, which would otherwise find the new link
            // itself.
            peer->data = incoming.get();
            m_Links.push_back(std::move(incoming));
        }

        // The data value is the one the other side passed when it disconnected. An established
        // link reports an orderly end for kNetDisconnectionNotification and a lost connection for
        // anything else. A connecting one passes on the two refusal codes and reports the rest as
        // a failed attempt. Links in kAwaitingHello or kClosing end without an event.
        void OnDisconnect(ENetPeer* peer, enet_uint32 data)
        {
            Link* link = static_cast<Link*>(peer->data);
            if (link == nullptr)
                return;
            const Link::State state = link->state;
            if (state == Link::kUp)
                Queue(data == kNetDisconnectionNotification ? kNetDisconnectionNotification : kNetConnectionLost, *link);
            else if (state == Link::kConnecting)
            {
                uint8_t reason = kNetConnectionAttemptFailed;
                if (data == kNetNoFreeIncomingConnections || data == kNetInvalidPassword)
                    reason = uint8_t(data);
                Queue(reason, *link);
            }
            RemoveLink(link);
        }

        // Control messages are handled before the state check, because the handshake has to pass
        // while the link is not yet up. All other data needs an established link.
        void OnReceive(ENetPeer* peer, enet_uint8 channel, const uint8_t* data, size_t length)
        {
            Link* link = static_cast<Link*>(peer->data);
            if (link == nullptr || link->state == Link::kClosing)
                return;
            if (channel == kControlChannel)
            {
                OnControl(*link, data, length);
                return;
            }
            if (link->state != Link::kUp)
            {
                ErrorString("Network: dropped a packet from " + link->address.ToString() + " before its connection was established.");
                return;
            }
            if (length == 0)
            {
                ErrorString("Network: dropped an empty packet from " + link->address.ToString() + ".");
                return;
            }
            const uint8_t id = NetPacketMessageID(data, length);
            // These IDs are made only on the receiving side. Passed on from the wire, one would
            // look to the caller like a real change of its connection.
            if (IsKitSynthesizedMessageID(id))
            {
                ErrorString("Network: dropped a packet from " + link->address.ToString() + " claiming the connection event " +
                            std::to_string(id) + ".");
                return;
            }
            m_Queue.push_back(AllocateNetPacket(data, length, link->address, link->guid));
        }

        // A message is accepted only in the state it belongs to; a second hello, for instance,
        // finds the link no longer in kAwaitingHello. Anything that doesn't fit is logged and
        // ignored, and the link stays as it was.
        void OnControl(Link& link, const uint8_t* data, size_t length)
        {
            NetBitStream in(data, length);
            uint8_t kind = 0;
            uint64_t guid = 0;
            if (!in.ReadU8(kind) || !in.ReadU64(guid))
            {
                ErrorString("Network: malformed handshake from " + link.address.ToString() + ".");
                return;
            }
            if (kind == kControlHello && link.state == Link::kAwaitingHello)
            {
                uint8_t passwordLength = 0;
                // The length is one byte, at most 255, so the read below cannot overrun this
                // buffer.
                char password[256];
                if (!in.ReadU8(passwordLength) || !in.ReadBytes(password, passwordLength))
                {
                    ErrorString("Network: malformed handshake from " + link.address.ToString() + ".");
                    enet_peer_disconnect(link.peer, kNetConnectionAttemptFailed);
                    link.state = Link::kClosing;
                    return;
                }
                // The match must be exact, so a hello that carries a password is refused also when
                // none is set here.
                if (m_Password != std::string(password, passwordLength))
                {
                    // The code travels with the disconnect and reaches the caller on the other
                    // side as its event. From kClosing on, OnReceive ignores whatever this link
                    // still sends.
                    enet_peer_disconnect(link.peer, kNetInvalidPassword);
                    link.state = Link::kClosing;
                    enet_host_flush(m_Host);
                    return;
                }
                // The new link is still in kAwaitingHello and so not counted. Two limits apply:
                // with m_MaxConnections at 2, one outgoing and one incoming link fill the peer,
                // even if m_MaxIncoming is 5.
                int incoming = 0;
                for (const auto& other : m_Links)
                    incoming += !other->outgoing && other->state == Link::kUp;
                if (incoming >= m_MaxIncoming || NumberOfConnections() >= m_MaxConnections)
                {
                    enet_peer_disconnect(link.peer, kNetNoFreeIncomingConnections);
                    link.state = Link::kClosing;
                    enet_host_flush(m_Host);
                    return;
                }
                // Set before the event is queued, since Queue copies the GUID into the packet.
                link.guid.g = guid;
                link.state = Link::kUp;
                NetBitStream welcome;
                welcome.WriteU8(kControlWelcome);
                welcome.WriteU64(m_Guid.g);
                SendControl(link.peer, welcome);
                Queue(kNetNewIncomingConnection, link);
                return;
            }
            if (kind == kControlWelcome && link.outgoing && link.state == Link::kConnecting)
            {
                link.guid.g = guid;
                link.state = Link::kUp;
                // A live link times out on ENet's own schedule, not the attempt count.
                enet_peer_timeout(link.peer, 0, 0, 0);
                Queue(kNetConnectionAccepted, link);
                return;
            }
            if (link.state == Link::kUp && OnNatControl(link, kind, in))
                return;
            ErrorString("Network: unexpected handshake message from " + link.address.ToString() + ".");
        }

        // Path requests (facilitator side), path answers and NAT type answers.
        bool OnNatControl(Link& link, uint8_t kind, NetBitStream& in)
        {
            // Returning false from this method makes OnControl log the message as unexpected. A
            // path request is served only by a peer set as facilitator.
            if (kind == kControlNatPathRequest && m_Facilitator)
            {
                uint64_t target = 0;
                if (!in.ReadU64(target))
                    return false;
                Link* other = nullptr;
                // The requester is left out of the search, so asking for its own GUID is answered
                // as not connected.
                for (auto& l : m_Links)
                    if (l->state == Link::kUp && l->guid.g == target && l.get() != &link)
                        other = l.get();
                if (other == nullptr)
                {
                    NetBitStream failed;
                    failed.WriteU8(kControlNatPathFailed);
                    failed.WriteU64(m_Guid.g);
                    failed.WriteU64(target);
                    SendControl(link.peer, failed);
                    return true;
                }
                // Gives one side the address of the other as this facilitator sees it. The fields
                // must stay in the order in which the kControlNatPathOpen branch reads them.
                auto tell = [&](Link& to, const Link& about, bool initiator) {
                    NetBitStream open;
                    open.WriteU8(kControlNatPathOpen);
                    open.WriteU64(m_Guid.g);
                    WriteNetAddress(open, about.address);
                    open.WriteU64(about.guid.g);
                    open.WriteBit(initiator);
                    SendControl(to.peer, open);
                };
                // The side that asked becomes the initiator, the target does not.
                tell(link, *other, true);
                tell(*other, link, false);
                return true;
            }
            // Path and type answers are taken only over links this peer opened itself.
            if (kind == kControlNatPathOpen && link.outgoing)
            {
                NetAddress other;
                uint64_t otherGuid = 0;
                bool initiator = false;
                if (!ReadNetAddress(in, other) || !in.ReadU64(otherGuid) || !in.ReadBit(initiator))
                    return false;
                other.index = 0;
                const uint8_t event[2] = {kNetNatPunchthroughSucceeded, uint8_t(initiator ? 1 : 0)};
                // The event carries the address and GUID of the other peer, not those of the
                // facilitator that sent the message; its second byte is 1 for the initiator.
                m_Queue.push_back(AllocateNetPacket(event, 2, other, NetGUID{otherGuid}));
                return true;
            }
            if (kind == kControlNatPathFailed && link.outgoing)
            {
                uint64_t target = 0;
                if (!in.ReadU64(target))
                    return false;
                NetBitStream event;
                event.WriteU8(kNetNatTargetNotConnected);
                event.WriteU64(target);
                // Here the packet's sender is the facilitator, and the GUID that was not found
                // follows the message ID.
                m_Queue.push_back(AllocateNetPacket(event.GetData(), event.GetNumberOfBytesUsed(), link.address, link.guid));
                return true;
            }
            if (kind == kControlNatTypeRequest && m_NatTypeAnswer >= 0)
            {
                NetBitStream answer;
                answer.WriteU8(kControlNatTypeAnswer);
                answer.WriteU64(m_Guid.g);
                answer.WriteU8(uint8_t(m_NatTypeAnswer));
                SendControl(link.peer, answer);
                return true;
            }
            if (kind == kControlNatTypeAnswer && link.outgoing)
            {
                uint8_t code = 0;
                if (!in.ReadU8(code))
                    return false;
                // The code becomes the second byte, where ConnectionTester::Update reads it.
                const uint8_t event[2] = {kNetNatTypeDetectionResult, code};
                m_Queue.push_back(AllocateNetPacket(event, 2, link.address, link.guid));
                return true;
            }
            return false;
        }

        ENetHost* m_Host = nullptr;
        NetAddress m_Own;
        NetGUID m_Guid;
        // The limit for both directions together; m_MaxIncoming limits the incoming links within
        // it.
        int m_MaxConnections = 0;
        int m_MaxIncoming = 0;
        std::string m_Password;
        bool m_Facilitator = false;
        // A negative value means that NAT type requests are not answered.
        int m_NatTypeAnswer = -1;
        std::vector<std::unique_ptr<Link>> m_Links;
        std::deque<NetPacket*> m_Queue;
    };
}

NetPeer* CreateEnetPeer() { return new EnetPeer(); }
