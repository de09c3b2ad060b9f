#pragma once
// The loopback server moved to the shared test support; this keeps older includes working.
#include "support/loopback_server.h"
