/*
 * Gives Qt a run-time id for each type that a queued signal carries. Such a signal copies its
 * arguments into an event, and Qt finds how to copy and destroy them by the type's name as the
 * signal's declaration spells it. The strings here must therefore match those spellings, typedef
 * names included.
 */
#include "ClientMetaTypes.h"

#include "CalendarInfo.h"
#include "MainWindowMode.h"
#include "RecordsList.h"
#include "RsClient.h"
#include "RsClientContext.h"
#include "RsClientExportService.h"
#include "ServerInfo.h"
#include "Types.h"

#include "QuorelDirurodo.pb.h"

#include <QMetaType>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/uuid/uuid.hpp>

#include <string>
#include <vector>

// Calling it again is harmless: a name already bound to the same type keeps its id.
void registerClientMetaTypes()
{
    qRegisterMetaType<ServerErrorCode>("ServerErrorCode");
    qRegisterMetaType<ServerConnectionInfoEx>("ServerConnectionInfoEx");
    qRegisterMetaType<ServerConnectionInfoList>("ServerConnectionInfoList");
    qRegisterMetaType<ServerInfo>("ServerInfo");
    qRegisterMetaType<ServerInfoList>("ServerInfoList");
    qRegisterMetaType<CalendarInfo>("CalendarInfo");
    // Bound to the bare name, while the rpc::quorel types further down carry their namespace: a
    // signal's parameter has to be spelled to match.
    qRegisterMetaType<rpc::quorel::TimelineInfo>("TimelineInfo");
    qRegisterMetaType<DeviceInfo>("DeviceInfo");
    qRegisterMetaType<ChannelInfo>("ChannelInfo");
    qRegisterMetaType<ArchiveInfo>("ArchiveInfo");
    qRegisterMetaType<ArchiveInfoList>("ArchiveInfoList");
    qRegisterMetaType<StreamInfo>("StreamInfo");
    qRegisterMetaType<rpc::quorel::ScheduleRecord>("rpc::quorel::ScheduleRecord");
    qRegisterMetaType<rpc::quorel::RecordInfoResponse>("rpc::quorel::RecordInfoResponse");
    qRegisterMetaType<rpc::quorel::ChannelParams>("rpc::quorel::ChannelParams");
    qRegisterMetaType<rpc::quorel::Permissions>("rpc::quorel::Permissions");
    qRegisterMetaType<rpc::quorel::GroupPermission>("rpc::quorel::GroupPermission");
    qRegisterMetaType<rpc::quorel::ChannelPermission>("rpc::quorel::ChannelPermission");
    qRegisterMetaType<rpc::quorel::SourceInfo>("rpc::quorel::SourceInfo");
    qRegisterMetaType<ChannelPermissionsList>("ChannelPermissionsList");
    qRegisterMetaType<rpc::quorel::ExportFileResponse>("rpc::quorel::ExportFileResponse");
    qRegisterMetaType<rpc::quorel::ExportFinishResponse>("rpc::quorel::ExportFinishResponse");
    qRegisterMetaType<rpc::quorel::ExportFileNotReadyResponse>("rpc::quorel::ExportFileNotReadyResponse");
    qRegisterMetaType<rpc::quorel::ExportCantStartResponse>("rpc::quorel::ExportCantStartResponse");
    // Qt has QString built in, but not std::string.
    qRegisterMetaType<std::string>("std::string");
    qRegisterMetaType<rpc::quorel::SourceInfoResponse>("rpc::quorel::SourceInfoResponse");
    qRegisterMetaType<rpc::quorel::TimelineIntervalResponse>("rpc::quorel::TimelineIntervalResponse");
    qRegisterMetaType<rpc::quorel::EventSearchResponse>("rpc::quorel::EventSearchResponse");
    // Other names of one type: the same meta type under both.
    QMetaType::registerTypedef("Uuid", qRegisterMetaType<boost::uuids::uuid>("boost::uuids::uuid"));
    // The inner call runs first and returns the id to which the short name is then bound.
    QMetaType::registerTypedef("Timestamp", qRegisterMetaType<boost::posix_time::ptime>("boost::posix_time::ptime"));
    qRegisterMetaType<RecordsList>("RecordsList");
    qRegisterMetaType<RecordsRequest>("RecordsRequest");
    qRegisterMetaType<ChannelFullId>("ChannelFullId");
    qRegisterMetaType<ChannelFullIdList>("ChannelFullIdList");
    qRegisterMetaType<ExportStatusType>("ExportStatusType");
    // The element's own registration does not cover the container; the whole template name is
    // looked up.
    qRegisterMetaType<std::vector<ChannelFullId>>("std::vector<ChannelFullId>");
    qRegisterMetaType<MainWindowMode>("MainWindowMode");
    // A type newly used in a queued signal needs a line here too: leaving it out still compiles,
    // but at run time Qt prints a warning and the slot is not called.
    qRegisterMetaType<AlarmType>("AlarmType");
}
