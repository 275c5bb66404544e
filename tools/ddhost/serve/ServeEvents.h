#pragma once
// The page's one stream of server-sent events: what changes on the server is pushed as it changes,
// so that the page never polls.
#include <httplib.h>

#include "tools/ddhost/serve/ServeRoutes.h"

namespace ddhost::serve {

// GET /api/events?lang=&menu=&log=N&diagnostics=N: the events "connection", "health", "run", "log", "diagnostics",
// "trend" (each new sample) and, with `menu` (a live menu), "values" (that menu after its values
// were read again, at the refresh periods the host's settings name), each with its JSON as data.
// Every event is sent once at the start (the logs from entry N on), then whenever its data changes.
void streamEvents(RouteContext& context, const httplib::Request& req, httplib::Response& res);

}  // namespace ddhost::serve
