/*
 * Makes Qt show outside text literally in labels, tooltips and entries.
 */
#include "PlainText.h"

#include <QLabel>
#include <QTextDocument>

QLabel* plainLabel(QLabel* label)
{
    if (label != nullptr) {
        label->setTextFormat(Qt::PlainText);
    }
    return label;
}

QString plainToolTip(const QString& text)
{
    if (!Qt::mightBeRichText(text)) {
        return text;
    }
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

QString plainEntryText(const QString& text)
{
    QString entry = text;
    // "A&B" becomes "A&&B". Each '&' is doubled, so entryTextSource, which halves pairs from the
    // left, restores even "&&" from "&&&&".
    return entry.replace(QLatin1Char('&'), QLatin1String("&&"));
}

QString entryTextSource(const QString& entryText)
{
    QString text = entryText;
    return text.replace(QLatin1String("&&"), QLatin1String("&"));
}
