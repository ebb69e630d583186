/*
 * Builds an icon file in memory and shows it on buttons through two image lists, one per image
 * format. Build gives each list the same icon, then creates the buttons from a table that points
 * at the lists. Lists and buttons alike are owned by the form, so the lists outlive Build.
 */
#include "tests/browser_app/TestIconForm.h"

#include <cstdint>
#include <string>

#include "controls/zelButton.h"
#include "controls/zelImageList.h"
#include "platform/components/ClassBuilder.h"

namespace zel::testapp {

namespace {

// Appends the lowest bytes of v, least significant first: PutLE(s, 40, 4) adds 28 00 00 00 in hex.
void PutLE(std::string& s, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A 16 x 16 icon of 32-bit BGRA pixels, opaque red with a green top-left pixel (the bitmap's rows
// run bottom-up, so that pixel is the first of the last row), and an empty AND mask.
std::string ProbeIcon() {
  constexpr uint32_t kSize = 16;
  std::string dib;
  PutLE(dib, 40, 4);
  PutLE(dib, kSize, 4);
  PutLE(dib, kSize * 2, 4);  // colour and mask rows
  PutLE(dib, 1, 2);
  PutLE(dib, 32, 2);
  // The fields so far take 4 + 4 + 4 + 2 + 2 = 16 bytes; six zero fields bring the header to the
  // 40 bytes it declares.
  for (int i = 0; i < 6; ++i) PutLE(dib, 0, 4);
  // Low byte first, 0xFF00FF00 is stored as 00 FF 00 FF: blue 0, green 255, red 0, alpha 255.
  for (uint32_t y = 0; y < kSize; ++y)
    for (uint32_t x = 0; x < kSize; ++x) PutLE(dib, y == kSize - 1 && x == 0 ? 0xFF00FF00u : 0xFFFF0000u, 4);
  dib.append(kSize * 4, '\0');  // mask rows of 32 bits each
  std::string ico;
  PutLE(ico, 0, 2);
  PutLE(ico, 1, 2);
  PutLE(ico, 1, 2);
  // The explicit length keeps the zero bytes; without it the string would end at the first one.
  ico += std::string("\x10\x10\x00\x00", 4);
  PutLE(ico, 1, 2);
  PutLE(ico, 32, 2);
  // 40 header + 1024 pixel + 64 mask bytes = 1128.
  PutLE(ico, static_cast<uint32_t>(dib.size()), 4);
  // The bitmap starts after the 6-byte file header and the 16-byte image entry.
  PutLE(ico, 22, 4);
  return ico + dib;
}

}  // namespace

TTestIconForm::TTestIconForm(TComponent* owner) : TZelForm(owner) {}

const TClassInfo& TTestIconForm::StaticClassInfo() {
  static const TClassInfo info = TClassBuilder<TTestIconForm>("TTestIconForm", TZelForm::StaticClassInfo()).Build();
  return info;
}

void TTestIconForm::Build() {
  SetName("IconForm");
  SetCaption("Icons");
  SetBounds(40, 30, kClientWidth + JSForm().FrameWidth(), kClientHeight + JSForm().FrameHeight());
  auto addList = [this](const char* name, TZelImageListFormat format) -> TZelImageList& {
    auto& list = NewComponent<TZelImageList>(*this);
    list.SetName(name);
    list.SetImageFormat(format);
    list.AddIcon(ProbeIcon());
    return list;
  };
  TZelImageList& icons = addList("IcoList", ifIcon);
  TZelImageList& pngs = addList("PngList", ifPNG);
  struct Spec {
    const char* Name;
    const char* Caption;
    TZelImageList* Images;
    TZelIconAlign Align;
    int Left, Top, Width, Height;
  };
  const Spec specs[] = {
      {"IcoLeft", "Left", &icons, iaLeft, 20, 20, 120, 25},
      {"PngTop", "Top", &pngs, iaTop, 160, 20, 120, 60},
      {"NoText", "", &pngs, iaLeft, 20, 90, 40, 30},
  };
  for (const Spec& spec : specs) {
    auto& button = NewComponent<TZelButton>(*this);
    button.SetName(spec.Name);
    button.SetParent(this);
    button.SetCaption(spec.Caption);
    button.SetBounds(spec.Left, spec.Top, spec.Width, spec.Height);
    button.SetImages(spec.Images);
    button.SetIconAlign(spec.Align);
    // Each list holds a single image, so 0 is the only valid index.
    button.SetImageIndex(0);
  }
}

}  // namespace zel::testapp
