/*
 * Converts ids and times to and from their wire forms; input that does not fit yields a fixed
 * value: the nil uuid, 0 or not_a_date_time.
 */
#include "ExportJobService.h"

#include <boost/uuid/nil_generator.hpp>

#include <algorithm>
#include <limits>

namespace {

const boost::posix_time::ptime EPOCH(boost::gregorian::date(1970, 1, 1));

}  // namespace

std::string ExportJobService::IdBytes(const boost::uuids::uuid& id)
{
    return std::string(reinterpret_cast<const char*>(id.data), id.size());
}

bool ExportJobService::IdFromBytes(const std::string& bytes, boost::uuids::uuid& id)
{
    id = boost::uuids::nil_uuid();
    if (bytes.size() != id.size())
        return false;
    std::copy(bytes.begin(), bytes.end(), id.data);
    return true;
}

quint64 ExportJobService::ToSeconds(const boost::posix_time::ptime& time)
{
    // A time before 1970 would give a negative difference that wraps to a huge unsigned number.
    if (time.is_special() || time < EPOCH)
        return 0;
    return quint64((time - EPOCH).total_seconds());
}

boost::posix_time::ptime ExportJobService::FromSeconds(quint64 seconds)
{
    // A server's number far beyond any calendar must not throw out of a reply slot.
    const quint64 limit = quint64(std::numeric_limits<int>::max());
    const quint64 days = std::min<quint64>(seconds / 86400, limit);
    try {
        // Days and the rest of the day are added apart to keep both numbers small: 90061 becomes 1
        // day and 3661 seconds, 1970-01-02 01:01:01.
        return EPOCH + boost::gregorian::days(long(days)) + boost::posix_time::seconds(long(seconds % 86400));
    } catch (const std::exception&) {
        return boost::posix_time::ptime(boost::posix_time::not_a_date_time);
    }
}
