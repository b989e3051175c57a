#pragma once
// The library's process-wide state behind the C calls: settings, the live
// connections and which connection each preview, record play and download
// belongs to. Its lock is never held while a connection calls back.

#include "RSNet.h"
#include "RsNetWire.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class RsNetConnection;

class RsNetLibrary {
public:
    static RsNetLibrary& Instance();

    bool Init();
    void Release();
    void SetTiming(const RSNetTiming& timing);
    void SetSearchPorts(const uint16_t* ports, uint32_t count);
    std::vector<uint16_t> SearchPorts();
    int SearchWindowMs();

    RSNetConnHandle StartConnection(const ConnectionStartRecord& record);
    // Test only: from now on a connection start returns only once the new
    // connection's callback has taken `code`, or after timeoutMs, like a caller
    // that is slow to take the handle back. 0 turns it off (the default).
    void HoldStartUntilCode(uint32_t code, int timeoutMs);
    void StopConnection(RSNetConnHandle handle);
    std::shared_ptr<RsNetConnection> Connection(RSNetConnHandle handle);

    // Handles of previews, record plays and downloads, each mapped to its
    // connection; Take removes the mapping.
    uint32_t NewChildHandle(RSNetConnHandle connection, int kind);
    void DropChildHandle(uint32_t handle, int kind);
    std::shared_ptr<RsNetConnection> TakeChild(uint32_t handle, int kind);
    std::shared_ptr<RsNetConnection> Child(uint32_t handle, int kind);

    enum { CHILD_PREVIEW = 0, CHILD_PLAY = 1, CHILD_DOWNLOAD = 2 };

private:
    RsNetLibrary() = default;
    void ReapLocked(bool all, std::vector<std::thread>& out);
    void EraseChildrenLocked(RSNetConnHandle connection);

    std::mutex m_mutex;
    RSNetTiming m_timing{3000, 5000, 500, 10000, 3 * rsnetwire::kKeepAliveIntervalMs};
    std::vector<uint16_t> m_searchPorts;
    std::map<RSNetConnHandle, std::shared_ptr<RsNetConnection>> m_connections;
    // Connections being stopped: no new call reaches them, but a stop call for one
    // of their handles still does, so that it returns only once no callback for that
    // handle runs, as it would had it come first.
    std::map<RSNetConnHandle, std::shared_ptr<RsNetConnection>> m_stopping;
    std::map<uint32_t, RSNetConnHandle> m_children[3];
    uint32_t m_connectionCounter = 0;
    uint32_t m_childCounter = 0;
    uint32_t m_holdStartUntilCode = 0;
    int m_holdStartTimeoutMs = 0;
    std::vector<std::thread> m_finished;  // threads of stopped connections, joined later
};
