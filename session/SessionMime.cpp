/*
 * Maps a file name to the content type sent with it, by a linear search through a constant table.
 * SessionContentType cuts the extension from the name and compares it with one row after another;
 * the first match ends the search, and a search without a match falls through to a default.
 * ServeFile calls it with the full file name once the file is open, and puts the result in the
 * response. No state changes here, so requests on several threads can share the table without a
 * lock.
 */
#include "session/SessionMime.h"

#include "platform/core/Paths.h"
#include "platform/core/StrUtils.h"

namespace zel {

namespace {

// One pair of the table. Both members point at string literals, which live as long as the program,
// so the rows own nothing and the whole table can be constexpr.
struct MimeRow {
  // Written with its leading dot, because the whole text is compared with the extracted extension:
  // ".jpe" does not match ".jpeg", so each spelling needs its own row.
  const char* ext;
  // Must not be null, since a match turns it into the returned std::string.
  const char* type;
};

// Looked up in order; the first row with the file's extension wins. The common web types come first.
constexpr MimeRow kMimeRows[] = {
    {".gif", "image/gif"}, {".jpg", "image/jpeg"}, {".jpeg", "image/jpeg"}, {".html", "text/html"},
    {".htm", "text/html"}, {".xml", "text/xml"}, {".css", "text/css"}, {".js", "text/javascript"},
    {".txt", "text/plain"}, {".png", "image/x-png"}, {".xls", "application/excel"},
    {".rtf", "text/richtext"}, {".bmp", "image/x-ms-bmp"}, {".pdf", "application/pdf"},
    {".zip", "application/zip"}, {".wq1", "application/x-lotus"}, {".wk1", "application/x-lotus"},
    {".raf", "application/raf"}, {".c", "text/plain"}, {".c++", "text/plain"}, {".pl", "text/plain"},
    {".cc", "text/plain"}, {".h", "text/plain"}, {".talk", "text/x-speech"}, {".xbm", "image/x-xbitmap"},
    {".xpm", "image/x-xpixmap"}, {".ief", "image/ief"}, {".jpe", "image/jpeg"}, {".tiff", "image/tiff"},
    {".tif", "image/tiff"}, {".rgb", "image/x-rgb"}, {".g3f", "image/g3fax"},
    {".xwd", "image/x-xwindowdump"}, {".pict", "image/x-pict"}, {".ppm", "image/x-portable-pixmap"},
    {".pgm", "image/x-portable-graymap"}, {".pbm", "image/x-portable-bitmap"},
    {".pnm", "image/x-portable-anymap"}, {".ras", "image/x-cmu-raster"}, {".pcd", "image/x-photo-cd"},
    {".cgm", "image/cgm"}, {".mil", "image/x-cals"}, {".cal", "image/x-cals"}, {".fif", "image/fif"},
    {".dsf", "image/x-mgx-dsf"}, {".cmx", "image/x-cmx"}, {".wi", "image/wavelet"},
    {".dwg", "image/vnd.dwg"}, {".dxf", "image/vnd.dxf"}, {".svf", "image/vnd.svf"}, {".au", "audio/basic"},
    {".snd", "audio/basic"}, {".aif", "audio/x-aiff"}, {".aiff", "audio/x-aiff"}, {".aifc", "audio/x-aiff"},
    {".wav", "audio/x-wav"}, {".mpa", "audio/x-mpeg"}, {".abs", "audio/x-mpeg"}, {".mpega", "audio/x-mpeg"},
    {".mp2a", "audio/x-mpeg-2"}, {".mpa2", "audio/x-mpeg-2"}, {".es", "audio/echospeech"},
    {".vox", "audio/voxware"}, {".lcc", "application/fastman"}, {".ra", "application/x-pn-realaudio"},
    {".ram", "application/x-pn-realaudio"}, {".mmid", "x-music/x-midi"}, {".skp", "application/vnd.koan"},
    {".mpeg", "video/mpeg"}, {".mpg", "video/mpeg"}, {".mpe", "video/mpeg"}, {".mpv2", "video/mpeg-2"},
    {".mp2v", "video/mpeg-2"}, {".qt", "video/quicktime"}, {".mov", "video/quicktime"},
    {".avi", "video/x-msvideo"}, {".movie", "video/x-sgi-movie"}, {".vdo", "video/vdo"},
    {".viv", "video/vnd.vivo"}, {".pac", "application/x-ns-proxy-autoconfig"},
    {".ai", "application/postscript"}, {".eps", "application/postscript"},
    {".ps", "application/postscript"}, {".mif", "application/x-mif"}, {".t", "application/x-troff"},
    {".tr", "application/x-troff"}, {".roff", "application/x-troff"}, {".man", "application/x-troff-man"},
    {".me", "application/x-troff-me"}, {".ms", "application/x-troff-ms"}, {".latex", "application/x-latex"},
    {".tex", "application/x-tex"}, {".texinfo", "application/x-texinfo"},
    {".texi", "application/x-texinfo"}, {".dvi", "application/x-dvi"}, {".doc", "application/msword"},
    {".oda", "application/oda"}, {".evy", "application/envoy"}, {".gtar", "application/x-gtar"},
    {".tar", "application/x-tar"}, {".ustar", "application/x-ustar"}, {".bcpio", "application/x-bcpio"},
    {".cpio", "application/x-cpio"}, {".shar", "application/x-shar"}, {".hqx", "application/mac-binhex40"},
    {".sit", "application/x-stuffit"}, {".sea", "application/x-stuffit"},
    {".bin", "application/octet-stream"}, {".uu", "application/octet-stream"},
    {".exe", "application/octet-stream"}, {".src", "application/x-wais-source"},
    {".wsrc", "application/x-wais-source"}, {".hdf", "application/x-hdf"}, {".ls", "text/javascript"},
    {".mocha", "text/javascript"}, {".vbs", "text/vbscript"}, {".sh", "application/x-sh"},
    {".csh", "application/x-csh"}, {".tcl", "application/x-tcl"}, {".spl", "application/futuresplash"},
    {".mbd", "application/mbedlet"}, {".swf", "application/x-shockwave-flash"},
    {".pps", "application/mspowerpoint"}, {".asp", "application/x-asap"}, {".asn", "application/astound"},
    {".axs", "application/x-olescript"}, {".ods", "application/x-oleobject"},
    {".opp", "x-form/x-openscape"}, {".wba", "application/x-webbasic"},
    {".frm", "application/x-alpha-form"}, {".wfx", "x-script/x-wfxclient"}, {".pcn", "application/x-pcn"},
    {".ppt", "application/vnd.ms-powerpoint"}, {".svd", "application/vnd.svd"},
    {".ins", "application/x-net-install"}, {".ccv", "application/ccv"}, {".vts", "workbook/formulaone"},
    {".wrl", "x-world/x-vrml"}, {".vrml", "x-world/x-vrml"}, {".vrw", "x-world/x-vream"},
    {".p3d", "application/x-p3d"}, {".svr", "x-world/x-svr"}, {".wvr", "x-world/x-wvr"},
    {".3dmf", "x-world/x-3dmf"}, {".ma", "application/mathematica"}, {".msh", "x-model/x-mesh"},
    {".v5d", "application/vis5d"}, {".igs", "application/iges"}, {".dwf", "drawing/x-dwf"},
    {".showcase", "application/x-showcase"}, {".slides", "application/x-showcase"},
    {".sc", "application/x-showcase"}, {".sho", "application/x-showcase"},
    {".show", "application/x-showcase"}, {".insight", "application/x-insight"},
    {".ano", "application/x-annotator"}, {".dir", "application/x-dirview"},
    {".lic", "application/x-enterlicense"}, {".faxmgr", "application/x-fax-manager"},
    {".faxmgrjob", "application/x-fax-manager-job"}, {".icnbk", "application/x-iconbook"},
    {".wb", "application/x-inpview"}, {".inst", "application/x-install"},
    {".mail", "application/x-mailfolder"}, {".pp", "application/x-ppages"},
    {".ppages", "application/x-ppages"}, {".sgi-lpr", "application/x-sgi-lpr"},
    {".tardist", "application/x-tardist"}, {".ztardist", "application/x-ztardist"},
    {".wkz", "application/x-wingz"}, {".iv", "graphics/x-inventor"},
};

}  // namespace

// Goes by the name alone and never looks at the content: a PNG image saved as "a.txt" is announced
// as "text/plain". For "Logo.PNG" the extension ".PNG" passes nine rows and matches the tenth,
// ".png", giving "image/x-png". The result is a string of the caller's own, independent of the
// table and of fileName.
std::string SessionContentType(std::string_view fileName) {
  const std::string ext = ExtractFileExt(fileName);
  // No row has an empty extension, so this test does not change the answer; it only spares a name
  // without an extension the walk through the whole table.
  if (!ext.empty())
    for (const MimeRow& row : kMimeRows)
      if (SameText(ext, row.ext)) return row.type;
  // Also reached by extensions that have no row, such as ".json" or ".svg". A new kind of file
  // that must not be announced as a page therefore needs a row above.
  return "text/html";
}

}  // namespace zel
