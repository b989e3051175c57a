#pragma once

#include "Application.h"

#include <QApplication>
#include <QStringList>

#include <string>

class Client;
class QLocalSocket;
class StatusServer;

// The application object: the crash-report writer and the log's start line (through
// Application), the one recorder client, the single-instance channel, and a guard
// around every event delivery.
class QuorelApplication : public QApplication, public Application
{
public:
    // The single-instance channel's waits; the defaults are the product's.
    struct Timing {
        int answerWaitMs = 30000;      // for the running copy's byte
        int disconnectWaitMs = 10000;  // after no or a failed answer
        int startupWaitMs = 10000;     // while another copy starts or ends
        int startupStepMs = 2000;
    };

    QuorelApplication(int& argc, char** argv);
    ~QuorelApplication() override;

    // The one recorder client; null before the application object creates it and
    // after deleteClient.
    static Client* client();
    // Stops the client's threads and deletes it.
    static void deleteClient();

    // The places of the single-instance channel's socket for a program path, in the
    // order in which a copy tries to listen: a short name made from the path made
    // canonical (a relative start or a link meets the running copy) and the user id,
    // in a folder of this user's alone, which is created or narrowed to owner-only
    // here: under XDG_RUNTIME_DIR (else the temporary folder), then in the settings
    // folder, each when it is ours and leaves bytes enough for a socket path; last, a
    // name in the abstract socket namespace, "@" and the name. error gets why the
    // places before the first were passed over (empty when none was).
    static QStringList channelNames(const std::string& programPath, QString* error = nullptr);
    // The first of them: where the channel is unless a listen there fails.
    static QString channelName(const std::string& programPath, QString* error = nullptr);
    // Connects the socket to a channel named by channelName; false when nothing listens.
    static bool connectToChannel(QLocalSocket& socket, const QString& name);

    // True when this process may run; it then owns the channel and answers later
    // copies. False when a running copy answered.
    bool checkSingleInstance(const std::string& programPath);
    bool checkSingleInstance(const std::string& programPath, const Timing& timing);

    bool notify(QObject* receiver, QEvent* event) override;

private:
    StatusServer* m_statusServer = nullptr;
};
