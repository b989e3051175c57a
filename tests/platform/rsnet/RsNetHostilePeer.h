#pragma once
// A recorder that misbehaves on purpose, for tests of what the library and the
// client do with a peer they cannot trust: it listens on loopback and runs the
// test's script on each connection it accepts, on a thread of its own.

#include "RSNet.h"
#include "RsNetSocket.h"
#include "RsNetWire.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace rsnettest {

class HostilePeer {
public:
    // One accepted connection as the script sees it.
    class Link {
    public:
        Link(int fd, const std::atomic<bool>& stopping)
            : m_socket(std::make_shared<RsNetSocket>(fd)), m_stopping(stopping), m_fd(fd)
        {
        }

        // The next message from the library; false when it closed or the peer stops.
        bool Receive(uint16_t& type, std::vector<uint8_t>& body)
        {
            while (!m_stopping.load()) {
                if (m_socket->Receive(type, body, 100)) {
                    return true;
                }
                if (m_socket->IsShutdown() || Closed()) {
                    return false;
                }
            }
            return false;
        }
        bool Send(std::vector<uint8_t>& message) { return m_socket->Send(message); }
        bool SendRaw(const void* data, size_t size)
        {
            const auto* p = static_cast<const uint8_t*>(data);
            return m_socket->Send(std::vector<uint8_t>(p, p + size));
        }
        // Reads the login and answers it with the code; a device information
        // record goes with a success.
        bool AnswerLogin(uint32_t code = RSNetMsgLoginSuccess)
        {
            uint16_t type = 0;
            std::vector<uint8_t> body;
            if (!Receive(type, body) || type != rsnetwire::MSG_LOGIN) {
                return false;
            }
            return SendLoginResult(code);
        }
        bool SendLoginResult(uint32_t code)
        {
            RSNetDeviceInfo info{};
            info.typeWord = static_cast<uint32_t>(RSNET_DEV_NVR) << 8;
            info.channelCount = 1;
            rsnetwire::Writer w(rsnetwire::MSG_LOGIN_RESULT);
            w.U32(code).Bytes(&info, sizeof info);
            return Send(w.Finish());
        }
        // Answers the login, then hands every message to the handler until the
        // library closes or the peer stops.
        void Serve(const std::function<void(uint16_t type, rsnetwire::Reader& message)>& handle)
        {
            if (!AnswerLogin()) {
                return;
            }
            uint16_t type = 0;
            std::vector<uint8_t> body;
            while (Receive(type, body)) {
                rsnetwire::Reader message(body.data(), body.size());
                handle(type, message);
            }
        }
        // An empty success answer to a request.
        bool Accept(uint32_t request)
        {
            rsnetwire::Writer ok(rsnetwire::MSG_REPLY);
            ok.U32(request).U32(1).U32(0).U32(0).U32(0);
            return Send(ok.Finish());
        }
        // Waits, unless the peer stops meanwhile; false then.
        bool Pause(std::chrono::milliseconds time)
        {
            const auto until = std::chrono::steady_clock::now() + time;
            while (std::chrono::steady_clock::now() < until) {
                if (m_stopping.load()) {
                    return false;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            return !m_stopping.load();
        }
        // Whether the library closed its end.
        bool Closed()
        {
            pollfd p{Fd(), POLLIN, 0};
            char c;
            return ::poll(&p, 1, 0) > 0 && ::recv(Fd(), &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
        }
        void Shutdown() { m_socket->Shutdown(); }

    private:
        int Fd() const { return m_fd; }
        friend class HostilePeer;
        std::shared_ptr<RsNetSocket> m_socket;
        const std::atomic<bool>& m_stopping;
        int m_fd = -1;
    };
    using Script = std::function<void(Link&)>;

    explicit HostilePeer(Script script) : m_script(std::move(script))
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(m_listen, 16) != 0 || ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
            return;
        }
        m_port = ntohs(addr.sin_port);
        m_acceptor = std::thread([this] { AcceptLoop(); });
    }
    ~HostilePeer()
    {
        m_stopping.store(true);
        if (m_acceptor.joinable()) {
            m_acceptor.join();
        }
        std::vector<std::thread> threads;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (auto& link : m_links) {
                link->Shutdown();
            }
            threads.swap(m_threads);
        }
        for (auto& t : threads) {
            t.join();
        }
        if (m_listen >= 0) {
            ::close(m_listen);
        }
    }
    HostilePeer(const HostilePeer&) = delete;
    HostilePeer& operator=(const HostilePeer&) = delete;

    uint16_t Port() const { return m_port; }
    int Accepted()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_accepted;
    }
    // Bounded wait until the library has connected n times in all.
    bool WaitForConnections(int n)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::seconds(10), [&] { return m_accepted >= n; });
    }

private:
    void AcceptLoop()
    {
        while (!m_stopping.load()) {
            pollfd p{m_listen, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) {
                continue;
            }
            const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                continue;
            }
            auto link = std::make_shared<Link>(fd, m_stopping);
            std::lock_guard<std::mutex> lock(m_mutex);
            m_links.push_back(link);
            ++m_accepted;
            m_threads.emplace_back([this, link] {
                m_script(*link);
                link->Shutdown();
            });
            m_cv.notify_all();
        }
    }

    Script m_script;
    int m_listen = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_accepted = 0;
    std::vector<std::shared_ptr<Link>> m_links;
    std::vector<std::thread> m_threads;
    std::thread m_acceptor;
};

}  // namespace rsnettest
