// TFont: the font of a control, as a description stores it (Font.Name = 'Arial', Font.Height = -11,
// Font.Style = [fsBold]). Height is in pixels (negative: the character height without the internal
// leading); Size is in points at 96 pixels per inch and is derived from Height. Every effective
// change is reported once through Changed(), which calls OnChange; Assign reports a whole copy once.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/components/Colors.h"
#include "platform/components/Persistent.h"
#include "platform/core/Set.h"

namespace zel {

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;

enum TFontPitch { fpDefault, fpVariable, fpFixed };

enum TFontQuality { fqDefault, fqDraft, fqProof, fqNonAntialiased, fqAntialiased, fqClearType, fqClearTypeNatural };

class TFont : public TPersistent {
 public:
  static constexpr const char* kDefaultName = "Tahoma";
  static constexpr int kDefaultHeight = -11;  // 8 points
  static constexpr int kPixelsPerInch = 96;

  TFont() = default;

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  const std::string& Name() const { return name_; }
  int Height() const { return height_; }
  // Points: -round(Height * 72 / 96).
  int Size() const;
  TColor Color() const { return color_; }
  TFontStyles Style() const { return style_; }
  TFontPitch Pitch() const { return pitch_; }
  uint8_t Charset() const { return charset_; }
  int Orientation() const { return orientation_; }
  TFontQuality Quality() const { return quality_; }

  // Each setter does nothing when the value is the current one.
  void SetName(const std::string& value);
  void SetHeight(int value);
  // Stores Height = -round(Size * 96 / 72).
  void SetSize(int value);
  void SetColor(TColor value);
  void SetStyle(TFontStyles value);
  void SetPitch(TFontPitch value);
  void SetCharset(uint8_t value);
  void SetOrientation(int value);
  void SetQuality(TFontQuality value);

  // Copies every value; one notification when anything changed.
  void Assign(const TFont& source);
  // A TFont source goes through Assign(const TFont&); other classes as TPersistent::Assign.
  void Assign(const TPersistent& source) override;

  // Name "Tahoma" (any case), default pitch, Height -11, colour clWindowText, orientation 0, no style.
  bool IsDefault() const;

  std::function<void(TFont&)> OnChange;

 protected:
  // Called once per effective change; colorOnly when nothing but Color changed. The base calls
  // OnChange; subclasses that override it call the inherited one.
  virtual void Changed(bool colorOnly);

 private:
  std::string name_ = kDefaultName;
  int height_ = kDefaultHeight;
  TColor color_ = clWindowText;
  TFontStyles style_;
  TFontPitch pitch_ = fpDefault;
  uint8_t charset_ = 1;  // the default character set
  int orientation_ = 0;
  TFontQuality quality_ = fqDefault;
};

// a * b / c rounded to the nearest integer, halves away from zero (c must not be 0).
int MulDivRound(int a, int b, int c);

}  // namespace zel
