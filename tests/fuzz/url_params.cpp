// Parameter and percent decoding: the request target, query, form body and cookies as the HTTP
// layer splits them, and the decoders the session side applies to parameter text.
// Input lines: request target, Content-Type, Cookie header, then the body (the rest).
#include "jsmodel/ZelJSText.h"
#include "platform/core/StrUtils.h"
#include "platform/http/RequestFields.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace zel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz::AsText(data, size);
  const auto f = fuzz::Fields(text, '\n', 4);

  http::TIdHTTPRequestInfo request;
  request.Command = "POST";
  request.URI = f[0];
  request.RawHeaders = {{"Content-Type", f[1]}, {"Cookie", f[2]}, {"Host", "h"}};
  request.PostBody = f[3];
  http::FillHeadFields(request);
  http::FillParams(request);
  const http::TRequestParams& requestParams = request.Params();
  for (size_t i = 0; i < requestParams.Count(); ++i) {
    const auto [name, value] = requestParams.Decoded(i);
    (void)DecodeParam(value);
    (void)ParamToVariant(value);
  }
  for (const auto& cookie : request.Cookies) ZEL_FUZZ_CHECK(!cookie.Name.empty(), f[2]);
  (void)SessionIdFromURL(request.URI);
  (void)SessionIdFromURL(request.UnparsedParams);

  // Decoding gives back exactly what encoding was given, with and without "+" as a blank.
  ZEL_FUZZ_CHECK(UrlDecode(UrlEncode(text), false) == text, text);
  ZEL_FUZZ_CHECK(UrlDecode(UrlEncode(text), true) == text, text);
  // The marker characters U+0001 to U+0005 never come from outside: the percent decoder drops them.
  ZEL_FUZZ_CHECK(PercentDecode(URLPathEncode(text)) == RemoveMarkers(text), text);
  // Decoding never grows the text; the two percent decoders agree.
  const std::string decoded = UrlDecode(text, true);
  ZEL_FUZZ_CHECK(decoded.size() <= text.size(), text);
  ZEL_FUZZ_CHECK(PercentDecode(text) == RemoveMarkers(UrlDecode(text, false)), text);
  // A parameter as text is well-formed UTF-8 without zero-width spaces, in every character set.
  for (std::string_view charset : {"", "utf-8", "iso-8859-1", "windows-1252"}) {
    const std::string param = DecodeParam(text, charset);
    ZEL_FUZZ_CHECK(IsValidUtf8(param), text);
    ZEL_FUZZ_CHECK(param.find("\xE2\x80\x8B") == std::string::npos, text);
    (void)StringToBytes(param, charset);
  }
  // Every parameter of a split query comes from one "&"-separated piece.
  const http::THeaderList params = http::SplitFormParams(text);
  size_t pieces = 0;
  for (const std::string& piece : SplitString(text, '&')) pieces += piece.empty() ? 0 : 1;
  ZEL_FUZZ_CHECK(params.size() == pieces, text);
  return 0;
}
