#pragma once

// The recorder client's and the protocol's types that travel through queued signals
// and QVariants, registered under their names before any recorder is added.
void registerClientMetaTypes();
