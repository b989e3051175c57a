/*
 * Lays four check boxes over the header in two lines and turns a click on one into a sort column
 * and order. A box's clicked signal leads to changeSort, which moves the sort indicator, and a
 * table with sorting enabled follows that. PartiallyChecked means that a box is not the chosen
 * one. Clicks on the sections themselves only change the boxes' marks.
 */
#include "EventTableHeader.h"

#include "EventTable.h"

#include <QCheckBox>
#include <QEvent>
#include <QSignalBlocker>

EventTableHeader::EventTableHeader(EventTable* parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    setStretchLastSection(true);
    setSectionsClickable(true);
    setSortIndicatorShown(false);
    m_cameraSortBox = makeBox("cameraSortBox");
    m_eventSortBox = makeBox("eventSortBox");
    m_timeSortBox = makeBox("timeSortBox");
    m_dateSortBox = makeBox("dateSortBox");
    // Needs all four boxes to exist, and places them as well as labelling them.
    retranslate();
    connect(this, &QHeaderView::sectionResized, this, &EventTableHeader::setSortBoxesPosition);
    connect(this, &QHeaderView::sectionClicked, this, qOverload<int>(&EventTableHeader::changeSort));
}

QCheckBox* EventTableHeader::makeBox(const char* name)
{
    QCheckBox* box = new QCheckBox(this);
    box->setObjectName(QLatin1String(name));
    box->setTristate(true);
    box->setCheckState(Qt::PartiallyChecked);
    box->setCursor(Qt::ArrowCursor);
    box->setLayoutDirection(Qt::RightToLeft);
    // clicked comes from the user and not from setCheckState, so markChosen and changeSort(int)
    // can set states without starting a sort.
    connect(box, &QCheckBox::clicked, this, qOverload<>(&EventTableHeader::changeSort));
    return box;
}

void EventTableHeader::retranslate()
{
    m_cameraSortBox->setText(tr("Camera"));
    m_eventSortBox->setText(tr("Event"));
    m_timeSortBox->setText(tr("Time"));
    m_dateSortBox->setText(tr("Date"));
    // Sizes come before positions, because setSortBoxesPosition works from the boxes' widths and
    // heights.
    for (QCheckBox* box : {m_cameraSortBox, m_eventSortBox, m_timeSortBox, m_dateSortBox}) {
        box->adjustSize();
    }
    setSortBoxesPosition();
}

QSize EventTableHeader::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    // With boxes 20 high this asks for at least 44: the lines start at 2 and 22, and the second
    // ends at 42.
    size.setHeight(qMax(size.height(), m_cameraSortBox->height() + m_timeSortBox->height() + 4));
    return size;
}

// The boxes are child widgets and do not scroll with the sections, so the scroll offset is
// subtracted by hand. With a first section 130 wide and an offset of 30, the event box goes to x =
// 102.
void EventTableHeader::setSortBoxesPosition()
{
    const int o = offset();
    const int secondLine = m_cameraSortBox->height() + 2;
    m_cameraSortBox->move(2 - o, 2);
    m_eventSortBox->move(sectionSize(0) - o + 2, 2);
    m_timeSortBox->move(2 - o, secondLine);
    m_dateSortBox->move(m_timeSortBox->width() - o + 2, secondLine);
}

void EventTableHeader::markChosen(QCheckBox* chosen)
{
    for (QCheckBox* box : {m_cameraSortBox, m_eventSortBox, m_timeSortBox, m_dateSortBox}) {
        if (box == chosen) {
            // Two-state from now on, so further clicks alternate between Checked and Unchecked.
            // Setting PartiallyChecked below makes a box tristate again, and its next click then
            // goes to Checked.
            box->setTristate(false);
        } else {
            box->setCheckState(Qt::PartiallyChecked);
        }
    }
}

// Relies on sender(), so it is meant to be reached from a box's signal. A newly chosen column
// starts ascending and a repeated click flips it: Time clicked three times gives ascending,
// descending, ascending.
void EventTableHeader::changeSort()
{
    QObject* from = sender();
    int column = -1;
    if (from == m_cameraSortBox) {
        column = 0;
    } else if (from == m_eventSortBox) {
        column = 1;
    } else if (from == m_timeSortBox) {
        column = 2;
    } else if (from == m_dateSortBox) {
        column = 3;
    }
    markChosen(qobject_cast<QCheckBox*>(from));
    const Qt::SortOrder order = column == sortIndicatorSection() && sortIndicatorOrder() == Qt::AscendingOrder
                                    ? Qt::DescendingOrder
                                    : Qt::AscendingOrder;
    setSortIndicator(column, order);
}

// Handles a click on a section: columns 0 and 1 have a box that is flipped, and other columns are
// ignored. The state is set before markChosen, so an unchosen box goes straight to Checked.
void EventTableHeader::changeSort(int column)
{
    QCheckBox* box = column == 0 ? m_cameraSortBox : column == 1 ? m_eventSortBox : nullptr;
    if (box == nullptr) {
        return;
    }
    box->setCheckState(box->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    markChosen(box);
}

void EventTableHeader::showEvent(QShowEvent* event)
{
    QHeaderView::showEvent(event);
    setSortBoxesPosition();
}

void EventTableHeader::mouseReleaseEvent(QMouseEvent* event)
{
    // A click on a section would flip the sort indicator, and with it the table's
    // order; only the boxes sort. The flip is how a click shows itself here.
    const int section = sortIndicatorSection();
    const Qt::SortOrder order = sortIndicatorOrder();
    {
        const QSignalBlocker blocker(this);
        QHeaderView::mouseReleaseEvent(event);
    }
    const int clicked = sortIndicatorSection();
    if (clicked != section || sortIndicatorOrder() != order) {
        {
            // Blocked again, or putting the indicator back would itself make the table sort. With
            // column 0 ascending, a click on section 1 restores column 0 ascending and then
            // reports 1.
            const QSignalBlocker blocker(this);
            setSortIndicator(section, order);
        }
        emit sectionClicked(clicked);
    }
}

void EventTableHeader::changeEvent(QEvent* event)
{
    QHeaderView::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
}
