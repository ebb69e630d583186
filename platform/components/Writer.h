// Writing a component back as a description, in the shape the reader reads: the root's published
// properties that differ from their defaults (nested objects as dotted names, collections as
// <item ... end>, lists, sets, binary data), bound event method names, references by name, then a
// block for every component the object nests (GetChildren: by default every owned component; a
// control nests the controls it parents), each with its own properties.
#pragma once

#include <string>

#include "platform/components/Component.h"

namespace zel {

std::string WriteDescription(const TComponent& root);

// A string value in description syntax: printable text quoted ('' for a quote), control
// characters as #n codes.
std::string QuoteDescString(const std::string& text);

}  // namespace zel
