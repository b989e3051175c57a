#pragma once

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QString>

// Every dialog of the program: frameless, centred on its parent at every resize (so
// it opens centred and stays so), dragged by the left button when marked movable,
// and able to load a style sheet of its own.
class BaseDialog : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(bool movable READ isMovable WRITE setMovable)

public:
    explicit BaseDialog(QWidget* parent = nullptr, bool centerOnParent = true,
                        Qt::WindowFlags flags = Qt::FramelessWindowHint);

    bool isMovable() const { return m_movable; }
    void setMovable(bool movable) { m_movable = movable; }
    bool centerOnParent() const { return m_centerOnParent; }
    void setCenterOnParent(bool center) { m_centerOnParent = center; }
    // Where a press starts a drag, in dialog coordinates; a null rectangle means anywhere.
    void setDragArea(const QRect& area) { m_dragArea = area; }
    QRect dragArea() const { return m_dragArea; }

    // Reads the file when the path is new or nothing was read yet (a file that does not
    // open keeps the text read before), then applies the text.
    void loadStyleSheet(const QString& path);

    // Centres the dialog on w and runs it modally (through ModalRunner).
    static int execCentered(BaseDialog* dialog, QWidget* w);
    // Centres the dialog on w and shows it without waiting.
    static void showCentered(BaseDialog* dialog, QWidget* w);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    static void moveCentred(BaseDialog* dialog, const QRect& area);

    QString m_styleSheetText;
    QString m_styleSheetPath;
    QPoint m_dragPosition;
    QRect m_dragArea;
    // Dialogs that never say otherwise stay where they are put.
    bool m_movable = false;
    bool m_centerOnParent;
};

// The screen rectangle of a widget: its geometry for a window, mapped for a child.
QRect globalGeometry(const QWidget* widget);
