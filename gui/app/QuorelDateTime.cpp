/*
 * Turns a time into text with a format that is settled when it is set, not when it is printed.
 * setFormat sends an int through systemFormat and withMilliseconds to get a pattern string, which
 * toString hands to QDateTime. A later change of the system locale therefore shows only after
 * setFormat runs again.
 */
#include "QuorelDateTime.h"

#include "Logging.h"

#include <QLocale>

QuorelDateTime::QuorelDateTime(const QDateTime& dateTime, const QVariant& format)
    : m_dateTime(dateTime)
{
    setFormat(format);
}

void QuorelDateTime::setFormat(const QVariant& format)
{
    if (format.userType() == QMetaType::Int) {
        m_format = systemFormat(format.toInt());
    } else {
        m_format = format;
    }
}

QString QuorelDateTime::toString() const
{
    if (m_format.userType() == QMetaType::QString) {
        return m_dateTime.toString(m_format.toString());
    }
    if (m_format.userType() == QMetaType::Int) {
        return m_dateTime.toString(static_cast<Qt::DateFormat>(m_format.toInt()));
    }
    // Reached with a format that is neither a string nor an int, such as an invalid QVariant.
    FailAssertion("0, file Converter, line 28");
}

QDateTime QuorelDateTime::dateTime() const
{
    return m_dateTime;
}

QString QuorelDateTime::systemFormat(int dateFormat)
{
    // Qt::SystemLocaleShortDate and Qt::DefaultLocaleShortDate; the stored setting holds the numbers.
    const bool shortForm = dateFormat == 4 || dateFormat == 6;
    return withMilliseconds(
        QLocale::system().dateTimeFormat(shortForm ? QLocale::ShortFormat : QLocale::LongFormat));
}

QString QuorelDateTime::withMilliseconds(const QString& localeFormat)
{
    QString format = localeFormat;
    if (!format.contains(QLatin1String(":ss")) && !format.contains(QLatin1String(":s"))) {
        format.append(QLatin1String(":ss"));
    }
    // ":ss" is tested first because it also contains ":s": "HH:mm:ss" becomes "HH:mm:ss.z", while
    // the shorter replacement would make it "HH:mm:s.zs".
    if (format.contains(QLatin1String(":ss"))) {
        format.replace(QLatin1String(":ss"), QLatin1String(":ss.z"));
    } else if (format.contains(QLatin1String(":s"))) {
        format.replace(QLatin1String(":s"), QLatin1String(":s.z"));
    } else {
        Logger::Log(LOG_WARN, "QuorelDateTime", "Locale format is %s. Unable to find pattern for seconds",
                    format.toStdString());
    }
    return format;
}
