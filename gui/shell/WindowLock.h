#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// The lock over all windows: keeps the window above the others and swallows the key
// combinations that would leave it (Alt+Tab, the Super keys, Ctrl+Esc, Alt+Esc,
// Alt+F4, Alt+Delete), key down and up alike, and refuses the window manager's close
// request while installed.
//
// Only what reaches this program can be swallowed: combinations that the window
// manager grabs for itself never arrive here, so the lock cannot hold them back.
class WindowLock : public QObject
{
public:
    explicit WindowLock(QWidget* window);
    ~WindowLock() override;

    // True when the lock is in force afterwards.
    virtual bool install();
    virtual void remove();
    virtual void setTopMost(bool topMost);
    bool isInstalled() const { return m_installed; }

    // Whether a key event with these modifiers is one the lock holds back.
    static bool isLockedCombination(int key, Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_window;
    bool m_installed = false;
};
