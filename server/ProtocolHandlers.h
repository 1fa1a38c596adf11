#pragma once

#include "server/ServiceContext.h"

namespace httplib {
class Server;
}

namespace qovane::service {

// Every path below this prefix is a protocol script the client calls.
inline constexpr const char* scriptFolder = "/sysadmin/useradmin/";

// Installs every protocol script and page on the server. Every listener serves every path, so
// a client configured with endpoints that share a port or not works the same. Other paths
// answer 404; an answer that fails inside the service is a bare 500 that reveals nothing.
void registerRoutes(httplib::Server& server, ServiceContext& context);

} // namespace qovane::service
