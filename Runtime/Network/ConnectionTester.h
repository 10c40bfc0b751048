#pragma once
#include "Runtime/Network/Kit/NetPeer.h"

class NetworkManager;

// Tells whether this peer can be reached from outside and what kind of NAT
// it sits behind, by asking a connection-test server with a peer of its own.
// The manager steps it every frame.
class ConnectionTester
{
public:
    enum
    {
        kStatusNoResult = -2,
        kStatusReachedUs = 2,
        kStatusAnswered = 3,
    };

    // Starts the tester's peer and its link to the server. testMode 1 is the
    // NAT type test, any other positive value the reachability test.
    ConnectionTester(NetworkManager& manager, const NetAddress& server, int testMode);
    ~ConnectionTester();

    int Update();
    // The test server reached the manager's own port.
    void FinishPublic();

    int GetStatus() const { return m_Status; }
    int GetTestMode() const { return m_TestMode; }
    NetPeer* GetPeer() { return m_Peer; }

    // The NAT type the kit reports, as a status: 1-4 give 7, 8, 5, 6; -2
    // for any other code.
    static int StatusForNatType(int code);

private:
    void Finish(unsigned blockMs);

    NetworkManager& m_Manager;
    int m_Status = -1;
    int m_TestMode = 0;
    NetPeer* m_Peer = nullptr;
    NetAddress m_ServerAddress;
    double m_StartTime = 0.0;
};
