#pragma once
// The event table's header: four check boxes label the columns and choose the
// column and order the table sorts by.

#include <QHeaderView>

class EventTable;
class QCheckBox;

class EventTableHeader : public QHeaderView
{
    Q_OBJECT

public:
    explicit EventTableHeader(EventTable* parent);

    // Tall enough for the two lines of boxes.
    QSize sizeHint() const override;

    QCheckBox* cameraSortBox() const { return m_cameraSortBox; }
    QCheckBox* eventSortBox() const { return m_eventSortBox; }
    QCheckBox* timeSortBox() const { return m_timeSortBox; }
    QCheckBox* dateSortBox() const { return m_dateSortBox; }

public slots:
    void setSortBoxesPosition();
    void changeSort();
    void changeSort(int column);

protected:
    void showEvent(QShowEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QCheckBox* makeBox(const char* name);
    void retranslate();
    // The box becomes two-state; the other three show no choice.
    void markChosen(QCheckBox* chosen);

    QCheckBox* m_cameraSortBox;
    QCheckBox* m_eventSortBox;
    QCheckBox* m_timeSortBox;
    QCheckBox* m_dateSortBox;
};
