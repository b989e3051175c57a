#pragma once
// A TCP relay on 127.0.0.1 in front of a server on 127.0.0.1: it forwards both ways
// until it is told to fall silent. Silent, it stops reading and forwarding without
// closing anything, as a server's machine gone from the network would, and takes every
// new connection without a word; each connection it holds so is closed after holdMs.
// It can also end the connections it forwards (the verdict a client's keep-alives
// reach on a silent network). Its buffers are small, so that a client's data it does
// not read soon stays unanswered. It stops by itself after a few minutes, and at its
// destruction.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

class SilentRelay
{
public:
    SilentRelay(uint16_t targetPort, int holdMs)
        : m_targetPort(targetPort)
        , m_holdMs(holdMs)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        const int buffer = 64 * 1024;  // taken on by each connection it accepts
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        ::setsockopt(m_listen, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
        sockaddr_in address = loopback(0);
        socklen_t length = sizeof address;
        if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::listen(m_listen, 16) != 0
            || ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { run(); });
    }

    ~SilentRelay()
    {
        m_stop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
        if (m_listen >= 0) {
            ::close(m_listen);
        }
    }

    SilentRelay(const SilentRelay&) = delete;
    SilentRelay& operator=(const SilentRelay&) = delete;

    // 0 when the relay could not listen.
    uint16_t port() const { return m_port; }
    void goSilent() { m_silent = true; }
    void forwardAgain() { m_silent = false; }
    // Closes the connections it forwards (also while silent).
    void endForwarded() { m_end = true; }
    // Connections taken while silent and not yet closed.
    int held() const { return m_held; }
    // Connections forwarded now.
    int forwarded() const { return m_forwarded; }
    // Connections it closed because their hold ran out: a client still waiting on them.
    int heldToTheEnd() const { return m_heldToTheEnd; }

private:
    using Clock = std::chrono::steady_clock;

    static sockaddr_in loopback(uint16_t port)
    {
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }

    void run()
    {
        std::map<int, int> peers;                 // each forwarded end and its other end
        std::map<int, Clock::time_point> silent;  // each held connection and its end
        const auto closePair = [&](int fd) {
            const auto it = peers.find(fd);
            if (it == peers.end()) {
                return;
            }
            const int other = it->second;
            peers.erase(other);
            peers.erase(fd);
            ::close(fd);
            ::close(other);
        };
        const Clock::time_point end = Clock::now() + std::chrono::minutes(5);
        Clock::time_point silentSince;
        bool wasSilent = false;
        while (!m_stop && Clock::now() < end) {
            const bool silentNow = m_silent;
            if (silentNow && !wasSilent) {
                silentSince = Clock::now();
            }
            wasSilent = silentNow;
            const bool heldOut = silentNow && Clock::now() >= silentSince + std::chrono::milliseconds(m_holdMs);
            if (m_end.exchange(false) || heldOut) {
                m_heldToTheEnd += heldOut ? static_cast<int>(peers.size() / 2) : 0;
                while (!peers.empty()) {
                    closePair(peers.begin()->first);
                }
            }
            for (auto it = silent.begin(); it != silent.end();) {
                if (Clock::now() >= it->second || !silentNow) {
                    m_heldToTheEnd += silentNow ? 1 : 0;
                    ::close(it->first);
                    it = silent.erase(it);
                } else {
                    ++it;
                }
            }
            m_held = static_cast<int>(silent.size());
            m_forwarded = static_cast<int>(peers.size() / 2);
            std::vector<pollfd> fds = {{m_listen, POLLIN, 0}};
            // Silent, nothing is read: what is sent stays unanswered.
            for (const auto& p : peers) {
                if (!silentNow) {
                    fds.push_back({p.first, POLLIN, 0});
                }
            }
            if (::poll(fds.data(), fds.size(), 20) <= 0) {
                continue;
            }
            for (const pollfd& f : fds) {
                if (f.revents == 0) {
                    continue;
                }
                if (f.fd == m_listen) {
                    const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
                    if (client < 0) {
                        continue;
                    }
                    if (silentNow) {
                        silent[client] = Clock::now() + std::chrono::milliseconds(m_holdMs);
                        continue;
                    }
                    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                    const sockaddr_in target = loopback(m_targetPort);
                    if (server < 0 || ::connect(server, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
                        ::close(client);
                        if (server >= 0) {
                            ::close(server);
                        }
                        continue;
                    }
                    peers[client] = server;
                    peers[server] = client;
                    continue;
                }
                const auto it = peers.find(f.fd);
                if (it == peers.end() || silentNow) {
                    continue;  // closed with its other end in this round
                }
                char buffer[16384];
                const ssize_t n = ::recv(f.fd, buffer, sizeof buffer, 0);
                if (n <= 0 || !sendAll(it->second, buffer, static_cast<size_t>(n))) {
                    closePair(f.fd);
                }
            }
        }
        while (!peers.empty()) {
            closePair(peers.begin()->first);
        }
        for (const auto& s : silent) {
            ::close(s.first);
        }
        m_held = 0;
        m_forwarded = 0;
    }

    static bool sendAll(int fd, const char* data, size_t size)
    {
        while (size > 0) {
            const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
            if (sent <= 0) {
                return false;
            }
            data += sent;
            size -= static_cast<size_t>(sent);
        }
        return true;
    }

    const uint16_t m_targetPort;
    const int m_holdMs;
    int m_listen = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_silent{false};
    std::atomic<bool> m_end{false};
    std::atomic<int> m_held{0};
    std::atomic<int> m_forwarded{0};
    std::atomic<int> m_heldToTheEnd{0};
    std::thread m_thread;
};
