#pragma once
// A compact picker of a server or a camera over a filter of the explorer tree: a title
// bar and a tree that fold into a narrow strip with a turned label. It reports what is
// picked, lets its host step between the servers and tells the host when the tree is
// empty; it asks nothing of anyone itself.

#include "ServerInfo.h"
#include "Types.h"

#include <QFrame>
#include <QModelIndex>

class OrientationButton;
class QAbstractItemModel;
class QLabel;
class QPushButton;
class QSortFilterProxyModel;
class QTreeView;

class SimpleExplorerPanel : public QFrame
{
    Q_OBJECT

public:
    explicit SimpleExplorerPanel(QWidget* parent = nullptr);
    ~SimpleExplorerPanel() override;

    // The panel owns the filter from now on; a filter set earlier is deleted.
    void setModel(QAbstractItemModel* sourceModel, QSortFilterProxyModel* filterModel);
    void setTitle(const QString& text);
    void selectServer(const ServerInfo& server, bool silent);
    void selectCamera(const ChannelInfo& channel, bool silent);
    ServerInfo currentServer() const;
    ServerInfo firstServer() const;

    QSize sizeHint() const override;

    QTreeView* treeView() const { return m_treeView; }
    QSortFilterProxyModel* filterModel() const { return m_filterModel; }

signals:
    void serverChanged(ServerInfo info, bool first, bool last);
    void cameraChanged(ChannelInfo data);
    void explorerEmpty();

public slots:
    void toggle(bool checked);
    void selectPrevServer();
    void selectNextServer();
    void updateScroll(QModelIndex index);
    void selectionChanged(QModelIndex current, QModelIndex previous);

protected:
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void setupUi();
    void selectServerRow(int step);
    void resetSelection();
    void detachFilter();
    void makeCurrent(const QModelIndex& index);
    QModelIndexList itemsOfKind(int kind) const;
    ServerInfo serverAt(int row, int column) const;

    QModelIndex m_serverIndex;
    QModelIndex m_cameraIndex;
    QAbstractItemModel* m_sourceModel = nullptr;
    QSortFilterProxyModel* m_filterModel = nullptr;
    int m_timerId = 0;

    QFrame* m_workFrame = nullptr;
    QFrame* m_titleFrame = nullptr;
    QLabel* m_title = nullptr;
    QPushButton* m_closeButton = nullptr;
    QTreeView* m_treeView = nullptr;
    QFrame* m_sizeFrame = nullptr;
    OrientationButton* m_sideLabelButton = nullptr;
    OrientationButton* m_sizeButton = nullptr;
};
