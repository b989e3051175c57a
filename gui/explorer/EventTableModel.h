#pragma once
// The event table's view of an EventModel: column 0 camera, server and time on
// three lines, then the event name, the time and the date; one empty row last.

#include <QSortFilterProxyModel>

struct Event;

class EventTableModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    // What each column orders by: camera name, event name, time, date.
    static constexpr int SortRole = Qt::UserRole + 1;

    explicit EventTableModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

protected:
    bool filterAcceptsColumn(int sourceColumn, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& sourceLeft, const QModelIndex& sourceRight) const override;

private:
    const Event* eventAt(const QModelIndex& sourceIndex) const;
    static QVariant sortValue(const Event& event, int column);
};
