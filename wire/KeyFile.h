#pragma once
// Secrets read from files: a pre-shared key (hex) or a private key's file, accepted only when the
// file is a regular file that belongs to the user and that nobody else may read or write.
#include <string>

#include "wire/HartTransport.h"

namespace QBXHartComps::hart {

// Throws TransportError (requestSent false) naming the file and what is wrong with it.
void checkOwnerOnly(const std::string& path);

// The key's bytes from a file that holds them in hex (blanks and a line end around it allowed);
// checked as checkOwnerOnly does. Throws TransportError (requestSent false).
Bytes readPskKeyFile(const std::string& path);

}  // namespace QBXHartComps::hart
