// Stored descriptions of forms, frames and modules: texts in the "object Name: TClass ... end"
// shape, kept by the class name of their root block. An application keeps each description in a
// text file beside the class's source and embeds it at build time (CMake:
// zel_embed_descriptions(<target> <files>...), which makes ZelRegisterDescriptions_<target>() to
// call at start-up); reading one reports an error with the file and the line.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/components/Component.h"
#include "platform/components/Description.h"
#include "platform/components/Reader.h"
#include "themes/zelGUITheme.h"

namespace zel {

// A stored description that cannot be read: "<file>, line <n>: <what is wrong>".
class EZelDescriptionError : public EZelReadError {
 public:
  EZelDescriptionError(int line, const std::string& file, const std::string& message);
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string text_;
};

struct TZelStoredDescription {
  std::string Text;
  std::string SourceFile;  // where the text came from, for error messages ("" for texts in code)
};

// Flag bits of LoadFormDescription and ConvertFormText.
enum : int {
  zdfFramePanel = 1,  // wrap the children into a frame panel (frames)
  zdfAncestors = 2,   // also load the descriptions of ancestor classes
  zdfFullPage = 4,    // the form is a full-page viewport: no window frame
  zdfWindowOnly = 8,  // drop root properties the object's class does not know
  zdfTouch = 0x20,    // touch platform
};

// Files the text under the class name of its root block (an existing one is replaced). Throws
// EZelReadError when the text has no root block.
void RegisterStoredDescription(std::string_view text, std::string sourceFile);
// Files the text under className.
void RegisterFormDescription(const std::string& className, const std::string& text);
const std::string* FindFormDescription(std::string_view className);
const TZelStoredDescription* FindStoredDescription(std::string_view className);

// Fills object from the stored descriptions of its class (with zdfAncestors, those of its ancestor
// classes first, up to but not including stopClass). Returns whether one was found. A faulty
// description throws EZelReadError whose message starts with the file name (or the class name) and
// the line of the stored text; the object is then half-loaded and must be freed.
bool LoadFormDescription(TComponent& object, int flags, std::string_view stopClass);

// Rewrites a description before it is read; returns the root component's name.
// - "clBtnFace" values become -1 (the theme's colour);
// - with zdfWindowOnly, root properties for which known(name up to the first ".") is false are
//   dropped (with a multi-line value);
// - Height and Width follow ClientHeight and ClientWidth plus the window frame of the theme (none
//   for "bsNone" or zdfFullPage; plus the menu band when the form has a main menu);
// - with zdfFramePanel the children move into a "FramePanel" block carrying Width, Height, Color.
// lineMap, when given, receives for every line of the result the 1-based line of the original text
// it comes from (0 for inserted lines), so that errors can name the stored line.
struct TZelConvertOptions {
  std::function<bool(std::string_view propertyName)> Known;
  TZelThemeProps Theme;
  std::vector<int>* LineMap = nullptr;
};
std::string ConvertFormText(std::string& text, int flags, bool first, const TZelConvertOptions& options);

}  // namespace zel
