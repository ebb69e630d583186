// Files a session serves from the program's folder.
#include "session/ExtHTTPServer.h"

namespace zel {

bool TIdExtSession::ServeFile(const std::string&) { return false; }

}  // namespace zel
