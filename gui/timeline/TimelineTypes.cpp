/*
 * Sorts record kinds into the normal, motion and alarm groups and supplies the UTC clock. A kind
 * that none of the three tests accepts, such as 4096, is shown under RECORDS_GROUP_ALL alone.
 */
#include "TimelineTypes.h"

namespace Timeline {

bool isAlarmRecord(int kind)
{
    switch (kind) {
    case 2:
    case 8:
    case 16:
    case 32:
    case 64:
    case 256:
    case 512:
    case 0x7270:
        return true;
    default:
        return false;
    }
}

bool isMotionRecord(int kind)
{
    return kind == 4 || kind == 128;
}

bool isNormalRecord(int kind)
{
    return kind == 1;
}

bool isRecordInGroup(int kind, int group)
{
    switch (group) {
    case RECORDS_GROUP_ALL:
        return true;
    case RECORDS_GROUP_NORMAL:
        return isNormalRecord(kind);
    case RECORDS_GROUP_MOTION:
        return isMotionRecord(kind);
    case RECORDS_GROUP_ALARM:
        return isAlarmRecord(kind);
    // An unknown group matches nothing rather than everything.
    default:
        return false;
    }
}

Clock systemClock()
{
    return [] { return QDateTime::currentDateTimeUtc(); };
}

}  // namespace Timeline
