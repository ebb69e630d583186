#include "components/zelGUIFont.h"

#include <cstdint>
#include <variant>

#include "jsmodel/ExtBridgeUtils.h"
#include "platform/components/ClassBuilder.h"

namespace zel {

int FontPixelSize(int height) {
  if (height <= 0) return height == INT32_MIN ? INT32_MAX : -height;
  // height / 1.2 = 5 * height / 6, in integers so that halves are exact; halves go to the even
  // neighbour.
  const int64_t numerator = int64_t(height) * 5;
  int64_t quotient = numerator / 6;
  const int64_t twiceRemainder = (numerator % 6) * 2;
  if (twiceRemainder > 6 || (twiceRemainder == 6 && quotient % 2 != 0)) ++quotient;
  return static_cast<int>(quotient);
}

}  // namespace zel
