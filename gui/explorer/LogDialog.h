#pragma once
// The server log viewer: a server picker on the left and the chosen server's log on the
// right. No recorder or client offers a log to read, so the text stays empty and
// "Export" writes nothing.

#include "BaseDialog.h"
#include "ServerInfo.h"

class QLabel;
class QPushButton;
class QTextEdit;
class SimpleExplorerPanel;

class LogDialog : public BaseDialog
{
    Q_OBJECT

public:
    explicit LogDialog(QWidget* parent = nullptr);

    SimpleExplorerPanel* explorer() const { return m_explorer; }
    QTextEdit* logText() const { return m_textEdit; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    void setupUi();
    void requestLog(const ServerInfo& server);
    void saveLog();

    QLabel* m_titleLabel = nullptr;
    QPushButton* m_closeButton = nullptr;
    SimpleExplorerPanel* m_explorer = nullptr;
    QTextEdit* m_textEdit = nullptr;
    QPushButton* m_exportButton = nullptr;
    QPushButton* m_okButton = nullptr;
};
