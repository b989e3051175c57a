#pragma once
// Conversions between the recorder's date-time record, QDateTime (kept in UTC
// throughout the program) and Boost posix times; validity checks; the display
// texts of tiles, tooltips and log lines; file-name cleaning.
//
// Uuid texts: boost::lexical_cast<std::string>(uuid) gives the 36-character
// lowercase 8-4-4-4-12 form stored in the databases and drag data, and
// boost::lexical_cast<boost::uuids::uuid>(text) reads it back (raising
// boost::bad_lexical_cast for any other text). This header pulls in both so
// that every user of the conversions gets the same form.

#include "SdkDateTime.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/lexical_cast.hpp>
#include <boost/uuid/uuid.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <string>

class QWidget;

namespace Conversions {

// A record that forms no date and time (month 0, day 32, the epoch itself...)
// gives an invalid QDateTime; callers treat it as absent. Recorders do send such
// records, so this is not a programming error.
QDateTime sdkTimeToDateTime(const SdkDateTime& sdkTime);
SdkDateTime dateTimeToSdkTime(const QDateTime& dateTime);
SdkDateTime ptimeToSdkTime(const boost::posix_time::ptime& time);
// Raises Boost's bad-year/bad-month/bad-day errors for records outside its calendar.
boost::posix_time::ptime sdkTimeToPtime(const SdkDateTime& sdkTime);
boost::posix_time::ptime dateTimeToPtime(const QDateTime& dateTime);
QDateTime ptimeToDateTime(const boost::posix_time::ptime& time);

// Valid: QDateTime::isValid and not within the first second of the epoch.
bool isValid(const QDateTime& dateTime);
bool isUtc(const QDateTime& dateTime);
bool isValidUtc(const QDateTime& dateTime);
bool isValidRange(const QDateTime& left, const QDateTime& right);
bool isValidUtcRange(const QDateTime& left, const QDateTime& right);

// The check* forms guard the program's own invariants: a failure ends the process.
bool checkValid(const QDateTime& dateTime);
bool checkUtc(const QDateTime& dateTime);
bool checkValidUtc(const QDateTime& dateTime);
bool checkValidRange(const QDateTime& left, const QDateTime& right);
bool checkValidUtcRange(const QDateTime& left, const QDateTime& right);

QDateTime fromMSecs(qint64 msecs, Qt::TimeSpec spec);
QDateTime fromTime_t(uint secs, Qt::TimeSpec spec);
QDateTime fromSecs(double secs, Qt::TimeSpec spec);
QDateTime fromMSecsToUtc(qint64 msecs);
QDateTime fromMSecsMinusOffset(qint64 msecs, qint64 offsetMs);
QDateTime applyOffset(const QDateTime& dateTime, qint64 offsetMs);
QDateTime addMSecsUtc(const QDateTime& dateTime, qint64 msecs);
QDateTime addSecs(const QDateTime& dateTime, int secs);
QDateTime subSecs(const QDateTime& dateTime, int secs);
QDateTime currentUtcPlusSecs(int secs);
double toSecs(const QDateTime& dateTime);

// Short form "dd/MM hh:mm:ss", long form "hh:mm:ss dd-MM-yyyy". A non-zero offset
// shows the UTC time minus offsetMs. An invalid time gives an empty text.
QString dateTimeToString(const QDateTime& dateTime, bool shortFormat = false, qint64 offsetMs = 0);
QString dateToString(const QDate& date, bool shortFormat = false, qint64 offsetMs = 0);
QString msecsToString(double msecs, bool shortFormat = false);
QString secsToString(qint64 secs, bool shortFormat = false);

std::string dateTimeToStdString(const QDateTime& dateTime, bool shortFormat = false, qint64 offsetMs = 0);
std::string dateToStdString(const QDate& date, bool shortFormat = false, qint64 offsetMs = 0);
std::string msecsToStdString(double msecs, bool shortFormat = false);
std::string secsToStdString(double secs, bool shortFormat = false);
std::string sdkTimeToStdString(const SdkDateTime& sdkTime, bool shortFormat = false);

// The native id of the window a widget is drawn in: its own when it has one, else its
// native parent's; 0 while that window does not exist on the screen yet. Defined with
// the widget helpers (appskin), so that users of the rest need no widget library.
quintptr nativeWindowHandle(const QWidget* widget);

}  // namespace Conversions

// Replaces each of < > : " \ ? * | / by "_", so that the text can name a file, and a
// leading "." too, so that the file is not hidden.
QString sanitizeFileName(const QString& text);
