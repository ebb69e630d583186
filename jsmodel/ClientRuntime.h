// Server-side names of the client runtime: the global functions, globals and component methods
// that the emitted JavaScript calls. The runtime scripts themselves are served from the framework
// folder; these names are the contract between them and the server.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zel::client {

// Requests and answers
constexpr std::string_view kAjaxRequest = "ajaxRequest";  // (obj, "event", params): posts an event
constexpr std::string_view kAjaxSuccess = "AjaxSuccess";  // Ext.Ajax.request handlers
constexpr std::string_view kAjaxFailure = "AjaxFailure";
constexpr std::string_view kSessionParam = "_S_ID";       // global: "_S_ID=" + session ID
constexpr std::string_view kGetFormValues = "_gv_";       // (form): "&" + field values + session param
constexpr std::string_view kDownload = "Download";        // Download.src = URL starts a download

// Objects and events
constexpr std::string_view kRegisterObject = "_cdo_";     // registers an object by name in its form
constexpr std::string_view kClientEvent = "_coe_";        // attaches a client handler to a component event
constexpr std::string_view kClientElementEvent = "_coxe_";  // ... to an element event
constexpr std::string_view kReturnFalse = "retfalse";     // listener that returns false

// Forms and masks
constexpr std::string_view kSetActiveForm = "_saf_";
constexpr std::string_view kSetDeactivatedForm = "_sdf_";
constexpr std::string_view kPositionFormMask = "_axy_";
constexpr std::string_view kShowFormMask = "_shm_";
constexpr std::string_view kHideFormMask = "_hde_";

// Controls
constexpr std::string_view kSetSize = "_ssz_";            // (obj, width|undefined, height|undefined)
constexpr std::string_view kSetPosition = "_sps_";        // (obj, x|null, y|null, mobile, container|null)
constexpr std::string_view kSetFocus = "_ffc_";
constexpr std::string_view kResetField = "_rfes_";
constexpr std::string_view kValueTaken = "_rsov_";     // (field, seq): the server took the field's change seq
constexpr std::string_view kSetFieldValue = "_sfv_";  // (field, seq[, value]): a value set by the server
constexpr std::string_view kSetDraggable = "_sdrg_";      // (obj, true|false)
constexpr std::string_view kKeyChar = "_gkp_";            // key event's %0, %1
constexpr std::string_view kKeyCode = "_gkc_";
constexpr std::string_view kShiftState = "_pss_";
constexpr std::string_view kKeyNavigation = "_cwk_";
constexpr std::string_view kKeyOptions = "_dko_";

// Page life
constexpr std::string_view kClientInfo = "_gci_";         // client information, sent as ci
constexpr std::string_view kParseDate = "_pd_";           // ("yyyymmddhhnnss"): a Date
constexpr std::string_view kStopActivity = "_clat_";
constexpr std::string_view kUnloadNotice = "_cunld_";
constexpr std::string_view kCreateEventFrame = "_ifrm_";  // ("FRM_" + session ID)
constexpr std::string_view kAjaxErrorState = "_ajxerr";
constexpr std::string_view kShowAjaxErrors = "_showAjaxErr";
constexpr std::string_view kAjaxFailureText = "_ajxflerr";
constexpr std::string_view kShowBrowserWarning = "showBrowserWarning";

// Client settings and registries
constexpr std::string_view kVars = "zelVars";             // ._extVer, ._zelAsync, ._mFrm_, ._vport, ...
constexpr std::string_view kSyncObject = "zelSyncObj";    // connection-failure handling
constexpr std::string_view kFormMask = "zelFMask";
constexpr std::string_view kTimerStop = "zelStop";
constexpr std::string_view kFormatObject = "zelFmtObj";
constexpr std::string_view kInputMaskObject = "zelInpMaskObj";
constexpr std::string_view kGridEditor = "zelGridEditor";
constexpr std::string_view kConfigColumns = "zelConfigColumns";

// Methods of every framework component's client object
constexpr std::string_view kMask = "zelMask";             // .ldMask, .maskMsg, ... of a component
constexpr std::string_view kShowMask = "showMask";
constexpr std::string_view kHideMask = "hideMask";
constexpr std::string_view kSetElementProperty = "setElProp";
constexpr std::string_view kSetBodyProperty = "setBodyProp";
constexpr std::string_view kSetFieldStyle = "setFieldStyle";
constexpr std::string_view kSelectText = "selectText";
constexpr std::string_view kAddToTabOrder = "addToTab";
constexpr std::string_view kInitDraggable = "initDraggable";

// setElProp target codes.
enum class TElementPropCode { ElementCss = 0, SubElementCss = 1, Attribute = 2, ComponentCss = 3, InputCss = 4,
                              NamedSubElementCss = 5 };

// _ssz_(obj,width,height); with "undefined" for a size that is not sent.
inline std::string SetSizeCall(std::string_view Obj, std::optional<int> Width, std::optional<int> Height) {
  auto text = [](std::optional<int> v) { return v ? std::to_string(*v) : std::string("undefined"); };
  return std::string(kSetSize) + "(" + std::string(Obj) + "," + text(Width) + "," + text(Height) + ");";
}

}  // namespace zel::client
