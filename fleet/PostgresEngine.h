#pragma once
// The PostgreSQL engine, through libpq: one connection, its locks PostgreSQL's session advisory
// locks (released by the server when the connection ends, however it ends).
#include <memory>
#include <string>

#include "fleet/Engine.h"

namespace fleet {

// `url`: a libpq connection URI (postgresql://USER@HOST:PORT/DATABASE?...).
std::unique_ptr<Engine> openPostgres(const std::string& url);

}  // namespace fleet
