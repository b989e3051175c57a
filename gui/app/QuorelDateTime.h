#pragma once
// A time together with the display format chosen by the user's date-format
// setting: a Qt::DateFormat (as int) or a format pattern of the caller's own.

#include <QDateTime>
#include <QString>
#include <QVariant>

class QuorelDateTime {
public:
    QuorelDateTime(const QDateTime& dateTime, const QVariant& format);

    // An int (a Qt::DateFormat) becomes the locale's pattern with seconds and
    // milliseconds; anything else is stored as it is.
    void setFormat(const QVariant& format);
    QString toString() const;
    QDateTime dateTime() const;

    // The system locale's date-time pattern (short for Qt::SystemLocaleShortDate
    // and Qt::DefaultLocaleShortDate, long otherwise), made to show seconds and
    // milliseconds.
    static QString systemFormat(int dateFormat);
    // The rewriting step of systemFormat on a given locale pattern.
    static QString withMilliseconds(const QString& localeFormat);

private:
    QVariant m_format;
    QDateTime m_dateTime;
};
