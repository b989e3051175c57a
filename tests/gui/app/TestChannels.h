/*
 * Builds channel records with fixed, plausible fields for tests, and gives a uuid as text for
 * comparing.
 */
#pragma once
// Channels and recorders as the client hands them to the application.

#include "ServerInfo.h"
#include "Types.h"

#include <boost/lexical_cast.hpp>
#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <string>

// The default id is drawn anew on each call, so two channels differ unless the caller passes the
// same id.
inline ChannelInfo makeChannel(const std::string& endpoint, const std::string& name,
                               boost::uuids::uuid id = boost::uuids::random_generator()())
{
    ChannelInfo c;
    c.endpoint = endpoint;
    c.id = id;
    // The id travels as its 16 raw bytes; the explicit length keeps zero bytes from cutting it
    // short.
    c.chan.set_id(std::string(reinterpret_cast<const char*>(id.data), 16));
    c.chan.set_device_id(std::string(16, '\x01'));
    c.chan.set_name(name);
    c.chan.set_description("");
    c.chan.set_index(3);
    c.chan.set_permission(3);
    c.chan.set_active(true);
    c.chan.set_motion(false);
    c.chan.set_record(static_cast<rpc::quorel::RecordType>(rpc::quorel::RecordType_MIN));
    c.chan.set_live_picture_uri("");
    c.chan.set_live_stream(true);
    c.chan.set_playback_stream(true);
    return c;
}

inline std::string uuidText(const boost::uuids::uuid& id)
{
    return boost::lexical_cast<std::string>(id);
}
