// The description reader: any text either reads or fails with a read error naming a line of the
// text. What reads into objects is written back, and the written text reads again to the same text.
#include <algorithm>

#include "platform/components/Reader.h"
#include "platform/components/Writer.h"
#include "tests/components/TestClasses.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace zel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  test::RegisterTestClasses();
  const std::string_view text = fuzz::AsText(data, size);
  const int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  std::unique_ptr<TComponent> root;
  try {
    (void)ParseDescription(text);
    root = CreateFromDescription(text);
  } catch (const EZelReadError& e) {
    ZEL_FUZZ_CHECK(e.Line() >= 1 && e.Line() <= lines, e.what());
    return 0;
  }
  const std::string written = WriteDescription(*root);
  try {
    std::unique_ptr<TComponent> again = CreateFromDescription(written);
    ZEL_FUZZ_CHECK(WriteDescription(*again) == written, written);
  } catch (const EZelReadError& e) {
    fuzz::Fail("written description reads again", std::string(e.what()) + "\n" + written);
  }
  return 0;
}
