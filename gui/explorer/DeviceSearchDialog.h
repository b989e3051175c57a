#pragma once

#include "BaseDialog.h"
#include "ServerInfo.h"

class DeviceSearchModel;
class QLabel;
class QPushButton;
class QTableView;
class WaitPanel;

// "SEARCH DEVICE": searches the local network for the maker's recorders, lists them
// and hands the ticked ones to the client. Writes nothing itself: the added servers
// reach the tables, the explorer and the database through the client's signals.
class DeviceSearchDialog : public BaseDialog
{
    Q_OBJECT

public:
    static const int DEFAULT_SEARCH_TIMEOUT_MS = 10000;

    // configured: the servers the client held when the dialog was opened; their
    // logins and passwords are offered for the same endpoints. The wait for the first
    // report ends after searchTimeoutMs at the latest.
    DeviceSearchDialog(const ServerInfoList& configured, QWidget* parent,
                       int searchTimeoutMs = DEFAULT_SEARCH_TIMEOUT_MS);

    DeviceSearchModel* model() const { return m_model; }
    QTableView* table() const { return m_table; }
    WaitPanel* waitPanel() const { return m_waitPanel; }

    // Ends a search's wait as well: a dialog closed while it searches does not stay
    // behind its busy panel until the search's timer.
    void done(int result) override;

signals:
    void showed();

public slots:
    void addChecked();
    void search();
    void stopSearch();
    void checkEnableButtons();
    void showContextMenu(QPoint point);

protected:
    void showEvent(QShowEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    void stopTimer();

    DeviceSearchModel* m_model = nullptr;
    WaitPanel* m_waitPanel = nullptr;
    int m_timerId = 0;
    int m_searchTimeoutMs;
    QTableView* m_table = nullptr;
    QLabel* m_titleLabel = nullptr;
    QPushButton* m_refreshButton = nullptr;
    QPushButton* m_addButton = nullptr;
    QPushButton* m_closeButton2 = nullptr;
};
