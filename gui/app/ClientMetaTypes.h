#pragma once

#include "RsClientTimelineService.h"
#include "ServerInfo.h"

// The names two of the client's types travel under in queued signals: a server's
// login error, and a queued request for one day's records of some channels.
typedef LoginError ServerErrorCode;
typedef RsClientTimelineService::TimelineRequest RecordsRequest;

// The recorder client's and the protocol's types that travel through queued signals
// and QVariants, registered under their names before any recorder is added.
void registerClientMetaTypes();
