/*
 * zelGUI client runtime, part 1 of 3: globals and page-life helpers.
 *
 * Loaded by the bootstrap page right after ext-all.js, before the page's own settings script, so
 * every global the generated JavaScript names exists before anything assigns or calls it.
 * The request queue and answer handling are in ext-sync-min.js; control helpers in
 * ext-zelgui-min.js. Plain ES5 on purpose: the file is served as written, without a build step.
 */
/* global Ext */

// Client settings and registries. The page overwrites _extVer and _zelAsync; forms register the
// main form panel (_mFrm_), the viewport (_vport) and timers (_timers[name]).
var zelVars = {
  _extVer: '',
  _zelAsync: true,   // false: event requests are sent synchronously
  _mFrm_: null,      // the main form's panel
  _vport: null,      // the page viewport
  _aFrm: null,       // the active form (see _saf_/_sdf_)
  _baseURL: '',      // session base URL; empty: derived from the page's address
  _b64: false,       // true: ask the server for Base64-wrapped answers
  _stopped: false,   // set by _clat_: no further requests leave the page
  gNavigate: true,
  mKeys: {},
  _timers: {}
};

// The session parameter "_S_ID=" + ID, set by the page's settings script.
var _S_ID = '_S_ID=';

// Ajax error state and texts; the page's launch function assigns the last two.
var _ajxerr = false;
var _showAjaxErr = false;
var _ajxflerr = 'Communication Error';

// The hidden iframe that downloads are pointed at (Download.src = URL); the page creates it.
var Download = null;

// A listener that vetoes: "retfalse.beforeclose" keeps a window open.
function retfalse() {
  return false;
}
retfalse.beforeclose = retfalse;

// ---- Registering objects in their form ------------------------------------------------------

// The key under which a control's object (or one of its entries) is kept in its form's registry;
// "@" is a form's own main object (a form that is its own control passes neither name nor sub).
function _zelKey(name, sub) {
  if (name && sub) return name + '_' + sub;
  return name || sub || '@';
}

// _cdo_("Form1"): makes the global registry object of a form or frame root (kept when it exists).
// _cdo_(name|null, obj, sub|null, form[, fn]): registers obj in form's registry under its key and
// runs fn (the client "afterCreate" handler) with obj as this, right after the object was created.
function _cdo_(name, obj, sub, form, fn) {
  if (arguments.length === 1) {
    if (!window[name] || typeof window[name] !== 'object') window[name] = {};
    return window[name];
  }
  if (form && obj) {
    form[_zelKey(name, sub)] = obj;
    obj.zelForm = form;
  }
  if (typeof fn === 'function') fn.call(obj, obj);
  return obj;
}

// Finds the object a client event names in the form's registry.
function _zelTarget(form, name, sub) {
  return form && form[_zelKey(name, sub)];
}

// Attaches a client handler to a component event.
function _coe_(form, name, sub, evt, fn) {
  var target = _zelTarget(form, name, sub);
  if (target && target.on) target.on(evt, fn, target);
}

// Attaches a client handler to an event of the component's element, once it is rendered.
function _coxe_(form, name, sub, evt, fn) {
  var target = _zelTarget(form, name, sub);
  if (!target) return;
  var attach = function () {
    var el = target.getEl ? target.getEl() : Ext.get(target);
    if (el) el.on(evt, fn, target);
  };
  if (target.rendered === false && target.on) target.on('afterrender', attach, null, { single: true });
  else attach();
}

// ---- Active form ----------------------------------------------------------------------------

function _saf_(form) {
  zelVars._aFrm = form;
}

function _sdf_(form) {
  if (zelVars._aFrm === form) zelVars._aFrm = null;
}

// ---- Values ---------------------------------------------------------------------------------

// "yyyymmddhhnnss" (time optional) as a local Date; null when the text is too short.
function _pd_(s) {
  s = String(s || '');
  if (s.length < 8) return null;
  var part = function (from, len) {
    return parseInt(s.substr(from, len), 10) || 0;
  };
  return new Date(part(0, 4), part(4, 2) - 1, part(6, 2), part(8, 2), part(10, 2), part(12, 2));
}

// The posted text of one field. Control helpers may give a field zelPostValue() for values that
// need their own format (typed values with a sequence header, dates).
function _zelFieldValue(field) {
  if (typeof field.zelPostValue === 'function') return field.zelPostValue();
  var v = field.getRawValue ? field.getRawValue() : field.getValue();
  return v === undefined || v === null ? '' : String(v);
}

// "&_fp_=" + the form's field values and the session parameter (one encoded text, read by the
// server as name=value lines split at "&"), followed by the session parameter itself.
function _gv_(form) {
  var lines = [];
  var fields = form && form.query ? form.query('field') : [];
  for (var i = 0; i < fields.length; i++) {
    var name = fields[i].getName ? fields[i].getName() : fields[i].name;
    if (name) lines.push(name + '=' + encodeURIComponent(_zelFieldValue(fields[i])));
  }
  lines.push(_S_ID);
  return '&_fp_=' + encodeURIComponent(lines.join('&')) + '&' + _S_ID;
}

// ---- Client information ---------------------------------------------------------------------

// Browser bits, OS bits and version as the server reads them from the "cinfo" event:
// "sw=<screen width>;sh=<screen height>;br=<bits>;os=<bits>;bv=<version>".
function _gci_() {
  var br = (Ext.isChrome ? 1 : 0) | (Ext.isGecko ? 2 : 0) | (Ext.isIE ? 4 : 0) |
           (Ext.isOpera ? 8 : 0) | (Ext.isSafari ? 16 : 0) | (Ext.isWebKit ? 32 : 0);
  var os = (Ext.isLinux ? 1 : 0) | (Ext.isMac ? 2 : 0) | (Ext.isWindows ? 4 : 0);
  var bv = Ext.isIE ? Ext.ieVersion : Ext.isOpera ? Ext.operaVersion : Ext.isChrome ? Ext.chromeVersion :
           Ext.isSafari ? Ext.safariVersion : Ext.isGecko ? Ext.firefoxVersion : 0;
  return 'sw=' + window.screen.width + ';sh=' + window.screen.height + ';br=' + br + ';os=' + os +
         ';bv=' + Math.floor(bv || 0);
}

// Shows the HTML text at the top of the page when this browser lacks what the runtime needs.
// Returns true when it was shown.
function showBrowserWarning(html) {
  var supported = !Ext.isIE && typeof window.Promise === 'function' && typeof window.JSON === 'object';
  if (supported) return false;
  Ext.DomHelper.insertFirst(document.body, { tag: 'div', cls: 'zel-browser-warning', html: html });
  return true;
}

// ---- Page life ------------------------------------------------------------------------------

// Creates the hidden frame of that name: re-posted events are submitted into it.
function _ifrm_(name) {
  if (document.getElementsByName(name).length) return;
  Ext.DomHelper.append(document.body, { tag: 'iframe', name: name, id: name, cls: 'x-hidden', src: 'about:blank' });
}

// Stops client activity before the page is replaced or reloaded: timers stop and no further
// requests leave the page.
function _clat_() {
  zelVars._stopped = true;
  for (var name in zelVars._timers) {
    var t = zelVars._timers[name];
    if (t && typeof t.stop === 'function') t.stop();
  }
  if (window.zelQueue) window.zelQueue.clear();
}

// Tells the server that the page is closing: the event "bclose" of the main form's window (its
// panel in full-page mode), sent so that it survives the unload (see zelQueue.sendFinal).
function _cunld_() {
  var panel = zelVars._mFrm_;
  if (zelVars._stopped || !panel || !window.zelQueue) return;
  var win = panel.up ? panel.up('window') : null;
  window.zelQueue.sendFinal(win || panel, 'bclose');
}
