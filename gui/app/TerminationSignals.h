#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP end the program in order: the handler only writes the
// signal's number into a pipe; the event loop reads it and runs the ending action on
// the GUI thread (the main window's exit once there is one, a quit of the loops before).
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    using Action = std::function<void(int signalNumber)>;

    // Installs the handlers; one object per process.
    explicit TerminationSignals(Action action, QObject* parent = nullptr);
    ~TerminationSignals() override;

private slots:
    void readSignal();

private:
    Action m_action;
    QSocketNotifier* m_notifier = nullptr;
};
