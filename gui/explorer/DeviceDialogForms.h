#pragma once

// Pieces that the recorder dialogs share: the title bar with its icon, the table of
// recorders and the centred row of standard buttons.

#include "ShellForms.h"

#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QAbstractItemModel>
#include <QTableView>

#include <algorithm>
#include <vector>

namespace DeviceDialogForms {

// The shell's title bar with the icon label "titleIcon" (class "Icon") in front.
inline ShellForms::TitleBar titleBarWithIcon(QWidget* dialog, QFrame::Shadow shadow = QFrame::Raised)
{
    ShellForms::TitleBar bar = ShellForms::titleBar(dialog, shadow);
    QLabel* icon = new QLabel(bar.frame);
    icon->setObjectName(QStringLiteral("titleIcon"));
    icon->setProperty("class", QStringLiteral("Icon"));
    static_cast<QHBoxLayout*>(bar.frame->layout())->insertWidget(0, icon);
    return bar;
}

// "table" in "workFrame" (class empty) above "buttonsFrame" (class "ButtonFrame", its
// buttons centred), both in "backgroundFrame".
struct TablePart {
    QFrame* background;
    QTableView* table;
    QFrame* buttons;
    QHBoxLayout* buttonLayout;
};

inline TablePart tablePart(QWidget* dialog)
{
    TablePart part;
    part.background = ShellForms::styledFrame(dialog, "backgroundFrame", nullptr, QFrame::Raised);
    part.background->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    QVBoxLayout* column = new QVBoxLayout(part.background);
    column->setObjectName(QStringLiteral("verticalLayout_2"));
    ShellForms::setMargins(column, 0, 0);
    QFrame* work = ShellForms::styledFrame(part.background, "workFrame", "", QFrame::Raised);
    QVBoxLayout* workLayout = new QVBoxLayout(work);
    workLayout->setObjectName(QStringLiteral("verticalLayout"));
    ShellForms::setMargins(workLayout, 0, 0);
    part.table = new QTableView(work);
    part.table->setObjectName(QStringLiteral("table"));
    part.table->setSelectionBehavior(QAbstractItemView::SelectRows);
    part.table->setSortingEnabled(true);
    part.table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    part.table->setContextMenuPolicy(Qt::CustomContextMenu);
    part.table->verticalHeader()->setVisible(false);
    QHeaderView* header = part.table->horizontalHeader();
    header->setHighlightSections(false);
    header->setStretchLastSection(true);
    header->setDefaultSectionSize(115);
    header->setSectionResizeMode(QHeaderView::Interactive);
    workLayout->addWidget(part.table);
    column->addWidget(work);
    part.buttons = ShellForms::styledFrame(part.background, "buttonsFrame", "ButtonFrame", QFrame::Raised);
    part.buttonLayout = new QHBoxLayout(part.buttons);
    part.buttonLayout->setObjectName(QStringLiteral("horizontalLayout_2"));
    ShellForms::setMargins(part.buttonLayout, 0, 0);
    part.buttonLayout->setAlignment(Qt::AlignHCenter);
    column->addWidget(part.buttons);
    return part;
}

// The column of a table dialog ("verticalLayout_3"): the title bar above the table part.
struct TableDialog {
    ShellForms::TitleBar title;
    TablePart part;
};

inline TableDialog tableDialog(QWidget* dialog, const char* name, const QSize& size, int spacing, int margin)
{
    dialog->setObjectName(QLatin1String(name));
    dialog->resize(size);
    QVBoxLayout* column = new QVBoxLayout(dialog);
    column->setObjectName(QStringLiteral("verticalLayout_3"));
    ShellForms::setMargins(column, spacing, margin);
    TableDialog parts{titleBarWithIcon(dialog), tablePart(dialog)};
    column->addWidget(parts.title.frame);
    column->addWidget(parts.part.background);
    return parts;
}

inline QPushButton* standardButton(const TablePart& part, const char* name)
{
    QPushButton* button = ShellForms::classButton(part.buttons, name, "StandardButton");
    part.buttonLayout->addWidget(button);
    return button;
}

// The columns' widths, each at least as wide as its title in the language shown, now
// and whenever the model says its titles again: a longer word is not cut. Call it
// after the table has its model.
inline void setSectionWidths(QTableView* table, std::initializer_list<int> widths)
{
    const std::vector<int> least(widths);
    const auto apply = [table, least] {
        QHeaderView* header = table->horizontalHeader();
        for (int column = 0; column < int(least.size()); ++column) {
            QStyleOptionHeader option;
            option.initFrom(header);
            option.section = column;
            option.orientation = Qt::Horizontal;
            option.text = table->model()->headerData(column, Qt::Horizontal).toString();
            const int title = header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header).width();
            table->setColumnWidth(column, std::max(least[size_t(column)], title));
        }
    };
    apply();
    QObject::connect(table->model(), &QAbstractItemModel::headerDataChanged, table, apply);
}

}  // namespace DeviceDialogForms
