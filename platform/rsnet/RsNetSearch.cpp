/*
 * Sends one UDP probe to each given loopback port from a single socket, then gathers the replies
 * on that same socket until the window ends or the caller cancels. A reply must pass checks of
 * size, source and magic before its record is copied out. A socket or bind failure gives an empty
 * list, just as silence does.
 */
#include "RsNetSearch.h"

#include "RsNetWire.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <sys/socket.h>
#include <unistd.h>

std::vector<RSNetFoundDevice> RsNetSearch::Run(const std::vector<uint16_t>& ports, int windowMs,
                                               const std::atomic<bool>* cancel)
{
    std::vector<RSNetFoundDevice> found;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return found;
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0) {
        ::close(fd);
        return found;
    }
    for (uint16_t port : ports) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::sendto(fd, rsnetwire::kSearchMagic, rsnetwire::kSearchMagicSize, 0, reinterpret_cast<sockaddr*>(&to),
                 sizeof(to));
    }
    std::set<uint16_t> seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(windowMs);
    uint8_t buffer[1024];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0 || (cancel != nullptr && cancel->load())) {
            break;
        }
        pollfd p{fd, POLLIN, 0};
        // Waiting in slices of at most 50 ms lets a cancel be noticed soon, and with 20 ms left
        // the slice shrinks to 20.
        if (::poll(&p, 1, static_cast<int>(left < 50 ? left : 50)) <= 0) {
            continue;
        }
        sockaddr_in from{};
        socklen_t fromLen = sizeof(from);
        const ssize_t n = ::recvfrom(fd, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
        // The size must match exactly: 6 bytes of magic and a 352-byte record make 358, so a
        // shorter or longer datagram is dropped.
        if (n != static_cast<ssize_t>(rsnetwire::kSearchMagicSize + sizeof(RSNetFoundDevice))
            || from.sin_addr.s_addr != htonl(INADDR_LOOPBACK)
            || std::memcmp(buffer, rsnetwire::kSearchMagic, rsnetwire::kSearchMagicSize) != 0) {
            continue;
        }
        RSNetFoundDevice device;
        std::memcpy(&device, buffer + rsnetwire::kSearchMagicSize, sizeof(device));
        // The texts come off the wire, so they are terminated here whether or not the sender did.
        device.ip[sizeof(device.ip) - 1] = 0;
        device.name[sizeof(device.name) - 1] = 0;
        device.mac[sizeof(device.mac) - 1] = 0;
        device.p2pId[sizeof(device.p2pId) - 1] = 0;
        // The key is the port inside the record, not the reply's source port; the first answer
        // naming it wins.
        if (seen.insert(device.port).second) {
            found.push_back(device);
        }
    }
    ::close(fd);
    return found;
}
