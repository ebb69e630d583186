// The content types a session gives the files it serves from the program's folder: a fixed table
// of extension/type pairs of its own, separate from the server's MIME table.
#pragma once

#include <string>
#include <string_view>

namespace zel {

// The type of the first table entry whose extension (".gif") equals fileName's, ignoring case;
// "text/html" when none does (files without an extension included).
std::string SessionContentType(std::string_view fileName);

}  // namespace zel
