/*
 * Implements the font object: the table that publishes its properties by name, the conversion
 * between points and pixels, and change notification. Setters and Assign write through Store,
 * which tells whether a value differed, and only then call Changed, which passes the font to
 * OnChange. Size has no field of its own and goes through Height.
 */
#include "platform/components/Font.h"

#include <cstdlib>

#include "platform/components/ClassBuilder.h"
#include "platform/core/StrUtils.h"

namespace zel {

int MulDivRound(int a, int b, int c) {
  const int64_t product = int64_t(a) * b;
  // Adding half the divisor before the truncating division rounds to nearest, and using magnitudes
  // sends halves away from zero for both signs. For 8 points, 8 * 96 / 72 becomes (768 + 36) / 72
  // = 11.
  const int64_t magnitude = (std::llabs(product) + std::llabs(int64_t(c)) / 2) / std::llabs(int64_t(c));
  return static_cast<int>((product < 0) != (c < 0) ? -magnitude : magnitude);
}

const TClassInfo& TFont::StaticClassInfo() {
  using T = TFont;
  // Built once, on the first call. The defaults listed here repeat the member initialisers in the
  // header, so change both together; the enum names follow the order of their enumerators.
  static const TClassInfo info =
      TClassBuilder<T>("TFont", TPersistent::StaticClassInfo())
          .Integer("Charset", &T::Charset, &T::SetCharset, 1)
          .Color("Color", &T::Color, &T::SetColor, clWindowText)
          .Integer("Height", &T::Height, &T::SetHeight, kDefaultHeight)
          .String("Name", &T::Name, &T::SetName, std::string(kDefaultName))
          .Integer("Orientation", &T::Orientation, &T::SetOrientation, 0)
          .Enum("Pitch", &T::Pitch, &T::SetPitch, fpDefault, {"fpDefault", "fpVariable", "fpFixed"})
          // Read for convenience; Height carries the value in a written description.
          .Integer("Size", &T::Size, &T::SetSize, std::nullopt)
          .NeverStored()
          .Set("Style", &T::Style, &T::SetStyle, TFontStyles{}, {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"})
          .Enum("Quality", &T::Quality, &T::SetQuality, fqDefault,
                {"fqDefault", "fqDraft", "fqProof", "fqNonAntialiased", "fqAntialiased", "fqClearType",
                 "fqClearTypeNatural"})
          .Build();
  return info;
}

// Heights -10 and -11 both give 8, so Size cannot restore the exact Height.
int TFont::Size() const { return -MulDivRound(height_, 72, kPixelsPerInch); }

namespace {

// Stores the value and reports whether it differed.
template <class V>
bool Store(V& field, const V& value) {
  if (field == value) return false;
  field = value;
  return true;
}

}  // namespace

void TFont::SetName(const std::string& value) {
  if (Store(name_, value)) Changed(false);
}
void TFont::SetHeight(int value) {
  if (Store(height_, value)) Changed(false);
}
// Size 8 gives Height -11, so setting it on a default font changes nothing and sends no
// notification.
void TFont::SetSize(int value) { SetHeight(-MulDivRound(value, kPixelsPerInch, 72)); }
void TFont::SetColor(TColor value) {
  if (Store(color_, value)) Changed(true);
}
void TFont::SetStyle(TFontStyles value) {
  if (Store(style_, value)) Changed(false);
}
void TFont::SetPitch(TFontPitch value) {
  if (Store(pitch_, value)) Changed(false);
}
void TFont::SetCharset(uint8_t value) {
  if (Store(charset_, value)) Changed(false);
}
void TFont::SetOrientation(int value) {
  if (Store(orientation_, value)) Changed(false);
}
void TFont::SetQuality(TFontQuality value) {
  if (Store(quality_, value)) Changed(false);
}

void TFont::Assign(const TFont& source) {
  if (&source == this) return;
  bool other = false;
  // The |= operator does not short-circuit, so every field is copied even after a difference is
  // found.
  other |= Store(name_, source.name_);
  other |= Store(height_, source.height_);
  other |= Store(style_, source.style_);
  other |= Store(pitch_, source.pitch_);
  other |= Store(charset_, source.charset_);
  other |= Store(orientation_, source.orientation_);
  other |= Store(quality_, source.quality_);
  const bool color = Store(color_, source.color_);
  // Comes after all fields are stored, so a handler sees the finished copy. The argument is true
  // only when the colour alone differed.
  if (other || color) Changed(!other);
}

void TFont::Assign(const TPersistent& source) {
  // The cast also accepts classes derived from TFont, of which only the TFont values are copied.
  if (const auto* font = dynamic_cast<const TFont*>(&source)) return Assign(*font);
  TPersistent::Assign(source);
}

// Charset and Quality are not compared, so a font that differs only in those still counts as
// default.
bool TFont::IsDefault() const {
  return SameText(name_, kDefaultName) && pitch_ == fpDefault && height_ == kDefaultHeight && color_ == clWindowText &&
         orientation_ == 0 && style_.Empty();
}

void TFont::Changed(bool colorOnly) {
  // Calling an empty std::function would throw, hence the test. The handler runs inside the
  // setter, after the value is stored.
  if (OnChange) OnChange(*this);
}

}  // namespace zel
