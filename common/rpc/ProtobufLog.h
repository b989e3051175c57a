#pragma once
// The protocol library's own log lines (a string field that is not UTF-8, a message that
// lacks required fields) go into the log under the class field "protobuf" instead of to
// standard error, and at most a few each second: a reply can carry hundreds of thousands
// of bad strings, one line each. The lines left out are counted; the count is written
// with the next line that passes, or when the decoder reports it after a reply.

namespace rpcsupport {

// Installs the route for the whole process; calls after the first do nothing.
void RouteProtobufLog();

// Writes the count of lines left out since the last count, if any.
void ReportProtobufLinesLeftOut();

}  // namespace rpcsupport
