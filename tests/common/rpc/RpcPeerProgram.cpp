// A management server in a process of its own, for the cases that kill it and start it
// again on the same ports: rpc_test_peer_program [router port] [publisher port].
// Answers keep-alive, login and logout, never answers anything else, publishes code 2
// every 20 ms and prints "<router port> <publisher port>" once it listens.

#include "RpcTestPeer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv)
{
    const int routerPort = argc > 1 ? std::atoi(argv[1]) : 0;
    const int publisherPort = argc > 2 ? std::atoi(argv[2]) : 0;
    RpcTestPeer peer(routerPort, publisherPort);
    peer.HandleSession(std::string(16, '\x5A'));
    std::printf("%d %d\n", peer.GetRouterPort(), peer.GetPublisherPort());
    std::fflush(stdout);
    for (;;) {
        peer.PublishCode(2);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
