// Placement markers of component code in the answer. Besides an object's declaration marker
// ("/*" + name + "*/", see ExtObject.h), the creation script of a component mirror ends with two
// comments: the block end "/*" U+0004 "*/" and the component marker "/*[" + name + "]*/". Later
// text that must run right after the component exists is inserted at the component marker;
// containers move a child's whole block in front of themselves. Cleaning removes both comments.
#pragma once

#include <string>
#include <string_view>

namespace zel {

class TExtThread;

// Ends the creation script of a component mirror.
inline const std::string kBlockEndMarker = "/*\x04*/";

// "/*[" + Name + "]*/"
std::string ComponentMarker(std::string_view Name);

// When Name is declared in the answer, inserts Text right before the first component marker of
// Name after its declaration; otherwise does nothing.
void InsertAtComponentMarker(TExtThread& Session, std::string_view Name, std::string_view Text);

// When Name is declared after the start of BeforeName's declaration, moves Name's block (from
// "/*var*/ " + Name + "=new" up to the block end after its declaration marker) in front of
// BeforeName's declaration, so that the item exists before its container. Otherwise does nothing.
void HoistComponentBlock(TExtThread& Session, std::string_view Name, std::string_view BeforeName);

}  // namespace zel
