/*
 * Runs one connection test over a peer of its own, separate from the manager's. The constructor
 * starts that peer and its link to the server; Update then drains the peer's packets, sends the
 * request that fits the test once the link is accepted, and turns the answer into a status.
 * m_TestMode doubles as the running flag: positive while the test is open, 0 once it has ended.
 * m_Status holds the result, and it stays at -1 until an outcome is stored. A test ends by an
 * answer, a link failure, the ten-second limit or FinishPublic.
 */
#include "Runtime/Network/ConnectionTester.h"

#include "Runtime/Network/NetworkManager.h"

namespace
{
    double WallSeconds() { return double(NetTimeMS()) / 1000.0; }
}

ConnectionTester::ConnectionTester(NetworkManager& manager, const NetAddress& server, int testMode)
    : m_Manager(manager), m_TestMode(testMode), m_ServerAddress(server)
{
    m_Peer = CreateNetPeer();
    m_StartTime = WallSeconds();
    const std::string ip = server.ToString(false);
    // Port 0 lets the system choose a free port. The attempt is given 12 * 500 = 6000 ms, less
    // than the ten seconds Update allows the whole test.
    if (!m_Peer->Startup(2, 30, 0, "127.0.0.1") || !m_Peer->Connect(ip.c_str(), server.port, "", 0, 12, 500))
    {
        m_Manager.NetworkLog(kNetLogAlwaysError, "Connection Tester could not start its connection to " + server.ToString());
        m_Status = kStatusNoResult;
        // With the mode at 0, Update skips all packet work and just returns the stored -2.
        m_TestMode = 0;
    }
}

ConnectionTester::~ConnectionTester()
{
    if (m_Peer)
        m_Peer->Shutdown(0);
    DestroyNetPeer(m_Peer);
}

int ConnectionTester::StatusForNatType(int code)
{
    switch (code)
    {
    case 1: return 7;
    case 2: return 8;
    case 3: return 5;
    case 4: return 6;
    default: return kStatusNoResult;
    }
}

// Leaves m_Status alone, so callers store the result themselves. blockMs bounds how long the peer
// may spend on closing its links.
void ConnectionTester::Finish(unsigned blockMs)
{
    m_TestMode = 0;
    m_Peer->Shutdown(blockMs);
}

void ConnectionTester::FinishPublic()
{
    m_Status = kStatusReachedUs;
    Finish(200);
}

int ConnectionTester::Update()
{
    if (m_TestMode > 0 && WallSeconds() > m_StartTime + 10.0)
    {
        m_Manager.NetworkLog(kNetLogAlways, "Timeout during connection test");
        m_TestMode = 0;
        return kStatusNoResult;
    }
    if (!m_Peer->IsActive() || m_TestMode <= 0)
        return m_Status;
    // Both conditions are tested again for each packet, because a handler below may end the test
    // and shut the peer down; later packets are then left unread.
    while (m_TestMode > 0 && m_Peer->IsActive())
    {
        NetPacket* packet = m_Peer->ReceiveHandlingRPCs();
        if (packet == nullptr)
            break;
        const NetAddress sender = packet->systemAddress;
        const bool fromFacilitator = sender == m_Manager.GetFacilitatorAddress(true);
        switch (packet->length ? packet->data[0] : 0)
        {
        case kNetConnectionAccepted:
            // Leaves only the switch, so the packet is still freed below.
            if (fromFacilitator)
                break;
            if (m_TestMode == 1)
            {
                m_Manager.NetworkLog(kNetLogInfo, "Starting NAT connection test\n");
                m_Peer->RequestNatTypeDetection(m_ServerAddress);
            }
            else
            {
                NetBitStream request;
                request.WriteU8(kNetConnectionTestRequest);
                // The port sent is the manager's, not this peer's, as that is the one to be
                // reached.
                request.WriteI32(m_Manager.GetOwnPort());
                m_Peer->Send(request, kNetHighPriority, kNetReliable, 0, m_ServerAddress);
                m_Manager.NetworkLog(kNetLogInfo, "Connection Tester requesting test on external IP and port " + std::to_string(m_Manager.GetOwnPort()));
            }
            break;
        case kNetConnectionAttemptFailed:
            if (fromFacilitator)
                m_Manager.NetworkLog(kNetLogError, "ConnectionTester is unable to connect to the facilitator, test finished.");
            else
                m_Manager.NetworkLog(kNetLogInfo, "Connection tester failed to connect to " + sender.ToString());
            m_Status = kStatusNoResult;
            Finish(0);
            break;
        case kNetNoFreeIncomingConnections:
            m_Manager.NetworkLog(kNetLogError, "The facilitator is not accepting new connections, test finished.");
            m_Status = kStatusNoResult;
            Finish(0);
            break;
        case kNetDisconnectionNotification:
        case kNetConnectionBanned:
            m_Status = kStatusNoResult;
            Finish(0);
            break;
        case kNetConnectionLost:
            m_Manager.NetworkLog(kNetLogError, "Connection Tester lost connection with facilitator.");
            m_Status = kStatusNoResult;
            Finish(0);
            break;
        case kNetNatTypeDetectionResult:
            // The code is the second byte; a packet without one gives -1, which maps to
            // kStatusNoResult.
            m_Status = StatusForNatType(packet->length > 1 ? packet->data[1] : -1);
            if (m_Status == kStatusNoResult)
                m_Manager.NetworkLog(kNetLogError, "Connection Tester returned invalid NAT type.");
            Finish(0);
            break;
        case kNetConnectionTestReply:
            m_Status = kStatusAnswered;
            m_TestMode = 0;
            m_Peer->Shutdown(200);
            break;
        default:
            m_Manager.NetworkLog(kNetLogInfo, "ConnectionTester received invalid message type " +
                                                  std::to_string(int(packet->length ? packet->data[0] : 0)) + " from " + sender.ToString());
            break;
        }
        // A peer that was shut down has freed nothing of the packet: it is ours.
        FreeNetPacket(packet);
    }
    return m_Status;
}
