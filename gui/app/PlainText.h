#pragma once
// Text from outside the program (recorder, server and channel names, database rows,
// what users typed) is shown as the characters it holds. Qt reads a text that looks
// like markup as HTML in labels and tooltips, and '&' as a shortcut mark in menus,
// tabs and buttons; a name such as "<img src=/dev/zero>" would make the GUI thread
// read that file.

#include <QString>

class QLabel;

// The label shows its text as it stands, never as markup. Returns the label.
QLabel* plainLabel(QLabel* label);

// A tooltip that shows text as it stands. Qt takes a tooltip for rich text when its
// first line looks like markup; such a text is escaped and wrapped so that the rich
// text renders the same characters. Other texts are returned unchanged.
QString plainToolTip(const QString& text);

// A menu entry, tab or button text that shows every '&' as itself.
QString plainEntryText(const QString& text);
// The outside text back from an entry made by plainEntryText.
QString entryTextSource(const QString& entryText);
