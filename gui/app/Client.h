#pragma once

#include "RsClient.h"

// The program's one recorder client; the application object owns it and every
// window reaches it through QuorelApplication::client().
class Client : public RsClient
{
    Q_OBJECT

public:
    using RsClient::RsClient;
};
