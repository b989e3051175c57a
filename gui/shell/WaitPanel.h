#pragma once

#include <QDialog>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QString>

class QFrame;
class QLabel;

// The small busy notice: a frameless, translucent tool window with an animated icon
// and one line of text, centred over its parent. Escape does not close it; hide()
// takes effect half a second after it was asked for.
class WaitPanel : public QDialog
{
    Q_OBJECT

public:
    enum Kind {
        KIND_CUSTOM = 0,
        KIND_REQUESTING_SERVER = 1,
        KIND_LOADING = 2,
        KIND_SAVING = 3,
        KIND_REFRESHING = 4,
        KIND_DELETING = 5,
        KIND_ADDRESS_VALIDATION = 6,
        KIND_SEARCHING = 7,
        KIND_CHECKING_DUPLICATES = 8,
    };

    WaitPanel(QWidget* parent, int kind, const QString& text = QString());
    ~WaitPanel() override;

    // Kind 0 shows the text, kinds 1 to 8 their own translated text; other kinds
    // leave the shown text as it was.
    void setKind(int kind, const QString& text = QString());
    void setPanelWidth(int width);
    void setOffset(const QSize& offset) { m_offset = offset; }
    void startAnimation();
    void cancelHide();

    QString text() const;
    bool isHidePending() const { return m_hideTimer != 0; }
    // The picture the panels show next; shared by every panel.
    static int frameIndex();

public slots:
    // Hides the panel 500 ms from the first call; later calls meanwhile add nothing.
    void hide();
    // Escape and close requests leave the panel open.
    void reject() override;

protected:
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void stopTimers();

    int m_animationTimer = 0;
    int m_hideTimer = 0;
    QFrame* m_contentFrame;
    QLabel* m_icon;
    QLabel* m_title;
    QList<QPixmap> m_frames;
    QSize m_offset;
    int m_kind;
    QString m_text;
};
