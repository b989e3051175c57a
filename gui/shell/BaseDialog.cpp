/*
 * Places dialogs on the screen, lets the user drag them and applies their style sheets. All
 * centring goes through moveCentred, fed with a screen rectangle from globalGeometry or the
 * desktop. A drag is kept between mouse events in m_dragPosition alone: the press sets it, moves
 * read it and the release clears it.
 */
#include "BaseDialog.h"

#include "Logging.h"
#include "ModalRunner.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QFile>
#include <QMouseEvent>

QRect globalGeometry(const QWidget* widget)
{
    // A window's geometry is already in screen coordinates, while a child's is relative to its
    // parent and must be mapped.
    if (widget->isWindow()) {
        return widget->geometry();
    }
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

BaseDialog::BaseDialog(QWidget* parent, bool centerOnParent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
    , m_centerOnParent(centerOnParent)
{
}

void BaseDialog::loadStyleSheet(const QString& path)
{
    if (path != m_styleSheetPath || m_styleSheetText.isEmpty()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            QByteArray bytes = file.readAll();
            const int nul = bytes.indexOf('\0');
            // Text ends at the first zero byte; whatever follows it in the file is dropped.
            if (nul >= 0) {
                bytes.truncate(nul);
            }
            m_styleSheetText = QString::fromLatin1(bytes);
        }
        // Recorded even if the file did not open, so the same path is tried again only while the
        // text is empty.
        m_styleSheetPath = path;
    }
    setStyleSheet(m_styleSheetText);
}

void BaseDialog::moveCentred(BaseDialog* dialog, const QRect& area)
{
    const QPoint centre = area.center();
    // For an area of 800 by 600 at (0, 0) the centre is (399, 299), so a dialog of 200 by 100
    // moves to (299, 249).
    dialog->move(centre.x() - dialog->width() / 2, centre.y() - dialog->height() / 2);
}

int BaseDialog::execCentered(BaseDialog* dialog, QWidget* w)
{
    LOG_ASSERT(dialog);
    LOG_ASSERT(w);
    // Uses the dialog's size at this moment; with m_centerOnParent set, a later resize centres it
    // on its parent instead of w.
    moveCentred(dialog, globalGeometry(w));
    return ModalRunner::exec(*dialog);
}

void BaseDialog::showCentered(BaseDialog* dialog, QWidget* w)
{
    LOG_ASSERT(dialog);
    LOG_ASSERT(w);
    moveCentred(dialog, globalGeometry(w));
    dialog->show();
}

void BaseDialog::mousePressEvent(QMouseEvent* event)
{
    QDialog::mousePressEvent(event);
    if (!m_movable) {
        return;
    }
    if (event->button() == Qt::LeftButton && (m_dragArea.isNull() || m_dragArea.contains(event->pos()))) {
        // Remembers where inside the dialog it was gripped. A null point means that no drag is
        // under way.
        m_dragPosition = event->pos();
    } else {
        m_dragPosition = QPoint();
    }
}

void BaseDialog::mouseReleaseEvent(QMouseEvent* event)
{
    QDialog::mouseReleaseEvent(event);
    if (m_movable) {
        m_dragPosition = QPoint();
    }
}

void BaseDialog::mouseMoveEvent(QMouseEvent* event)
{
    QDialog::mouseMoveEvent(event);
    if (m_movable && (event->buttons() & Qt::LeftButton) && !m_dragPosition.isNull()) {
        // Keeps the gripped point under the cursor: gripped at (30, 10) with the cursor at (530,
        // 310), the dialog goes to (500, 300).
        move(event->globalPos() - m_dragPosition);
    }
}

void BaseDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (!m_centerOnParent) {
        return;
    }
    if (const QWidget* parent = parentWidget()) {
        moveCentred(this, globalGeometry(parent));
        return;
    }
    const QWidget* desktop = QApplication::desktop();
    LOG_ASSERT(desktop);
    moveCentred(this, desktop->geometry());
}
