/*
 * zelGUI client runtime, part 3 of 3: helpers of the individual controls.
 *
 * Loaded last among the framework's scripts (after jQuery and its plug-ins). Each control family
 * adds its client functions here in its own section, under the names the server emits:
 *   fields      _sfv_, _rfes_, _rsov_, _ffc_, _gkp_, _gkc_, _pss_, setFieldStyle, selectText
 *   layout      _ssz_, _sps_, _sdrg_, setElProp, setBodyProp, addToTab, initDraggable
 *   forms       _axy_, _cwk_, _dko_
 *   masks       _shm_, _hde_, zelMask, showMask, hideMask, _zelMaskOn, _zelMaskOff
 *   grids       _src_, _gcdi_, _ae_, _ce_, _cge_, _ccell_, _o2s_, _xl_, _getrno_, _fixmultis_,
 *               _gsr_, _gsc_, _srd_, _rndcll_, zelGridEditor, zelConfigColumns
 *   others      zelStop (timers), zelFmtObj, zelInpMaskObj (edits)
 * The layout, forms, masks and fields sections exist; the others come with their controls.
 */
/* global Ext */

// ---- layout ---------------------------------------------------------------------------------
// Sizes and positions the server computed (its own alignment of a container's children), element
// properties and styles, the tab order and dragging.

// Resizes a component; undefined keeps that side.
function _ssz_(obj, w, h) {
  if (!obj || !obj.setSize) return;
  obj.setSize(w === undefined ? obj.getWidth() : w, h === undefined ? obj.getHeight() : h);
}

// Moves a component inside its container; null keeps that axis. Before rendering the position
// becomes the configuration its layout reads.
function _sps_(obj, x, y, mobile, ct) {
  if (!obj) return;
  if (!obj.rendered) {
    if (x !== null) obj.x = x;
    if (y !== null) obj.y = y;
    return;
  }
  var pos = obj.getLocalXY ? obj.getLocalXY() : [0, 0];
  obj.setPosition(x === null ? pos[0] : x, y === null ? pos[1] : y);
}

// Switches dragging of a component made draggable before on or off.
function _sdrg_(obj, on) {
  var dd = obj && obj.dd;
  if (!dd) return;
  if (on) dd.unlock();
  else dd.lock();
}

// The element a property goes to: a named member ("el", "inputEl", "body", "header.body") for
// the sub-element form, the input element for code 4, the element matching a selector for codes 1
// and 5, else the component's element.
function _zelPropEl(cmp, code, selector, sub) {
  var el = cmp.el;
  if (sub) {
    var parts = String(sub).split('.');
    var target = cmp;
    for (var i = 0; i < parts.length && target; i++) target = target[parts[i]];
    return target && target.dom ? target : (target && target.el) || null;
  }
  if (code === 4) return cmp.inputEl || el;
  if ((code === 1 || code === 5) && selector && el) return el.down(selector) || el;
  return el;
}

Ext.override(Ext.Component, {
  // setElProp(name, value, code[, null, true, sub]) or setElProp(styleObject, null, code[, selector]):
  // code 2 is an HTML attribute, any other code CSS. Waits for the element when not rendered yet.
  setElProp: function (name, value, code, selector, isSub, sub) {
    var me = this;
    if (!me.rendered) {
      me.on('afterrender', function () { me.setElProp(name, value, code, selector, isSub, sub); }, null, { single: true });
      return;
    }
    var el = _zelPropEl(me, code, selector, isSub === true ? sub : null);
    if (!el) return;
    if (name !== null && typeof name === 'object') {
      el.setStyle(name);
    } else if (code === 2) {
      if (value === '' || value === null || value === undefined) el.dom.removeAttribute(name);
      else el.dom.setAttribute(name, value);
    } else {
      el.setStyle(name, value);
    }
  },
  // A CSS property of a panel's body.
  setBodyProp: function (name, value) {
    if (this.body) this.body.setStyle(name, value);
    else this.on('afterrender', function () { this.setBodyProp(name, value); }, this, { single: true });
  },
  // The component's place in the client's tab order (focus target index + tab index * 10).
  addToTab: function (position) {
    this.zelTabPos = position;
  }
});

// ---- forms ----------------------------------------------------------------------------------
// Windows of server forms. While "retfalse.beforeclose" is set on a window, every close request
// (close tool, Escape, close()) is vetoed on the client and only reported: the server decides.

// After the window's first show: the veto listener, once. It runs after the listener that reports
// "beforeclose" to the server, which was bound at render.
function _axy_(win) {
  if (!win || win.zelCloseVeto) return;
  win.zelCloseVeto = true;
  win.on('beforeclose', function (w) {
    return !(w.retfalse && w.retfalse.beforeclose);
  });
}

// The document key options of the page ({BS, tab, ESC, F5, all, rClick}: true disables).
var _zelDocKeys = {};

// Installs the page's key filter once: keys the options disable do nothing in the page.
function _cwk_() {
  if (window.zelKeyFilter) return;
  window.zelKeyFilter = true;
  var editable = function (el) {
    var tag = el && el.tagName ? el.tagName.toLowerCase() : '';
    return (tag === 'input' || tag === 'textarea') && !el.readOnly || (el && el.isContentEditable);
  };
  document.addEventListener('keydown', function (e) {
    var k = _zelDocKeys;
    var key = e.keyCode;
    var block = k.all && (key === 8 || key === 9 || key === 27 || key === 116) ||
                k.BS && key === 8 && !editable(e.target) ||
                k.tab && key === 9 ||
                k.ESC && key === 27 ||
                k.F5 && key === 116;
    if (block) e.preventDefault();
  }, true);
  document.addEventListener('contextmenu', function (e) {
    if (_zelDocKeys.rClick) e.preventDefault();
  }, true);
}

function _dko_(options) {
  _zelDocKeys = options || {};
}

// ---- masks ----------------------------------------------------------------------------------
// Load masks. A component whose requests are masked carries zelMask = {ldMask, maskMsg,
// maskWaitData, maskUseMsg, maskAttribs: {color, opacity}, targetObj}; the request queue calls
// _zelMaskOn when such a component's event leaves and _zelMaskOff once its answer is in.

// Covers cmp with its load mask; msg: the text (false: none); attribs: {color, opacity} of the
// mask. A component not rendered yet is covered once it is.
function _shm_(cmp, msg, now, attribs) {
  if (!cmp || !cmp.setLoading || cmp.destroyed || cmp.isDestroyed) return;
  if (!cmp.rendered) {
    cmp.on('afterrender', function () { _shm_(cmp, msg, now, attribs); }, null, { single: true });
    return;
  }
  var mask = cmp.setLoading(msg ? { msg: String(msg) } : { useMsg: false });
  cmp.zelMasked = (cmp.zelMasked || 0) + 1;
  var el = mask && mask.getEl && mask.getEl();
  if (el && attribs) el.setStyle({ backgroundColor: attribs.color, opacity: attribs.opacity });
}

// Takes the load mask off cmp once every _shm_ of it is matched.
function _hde_(cmp) {
  if (!cmp || !cmp.zelMasked || cmp.destroyed || cmp.isDestroyed) return;
  if (--cmp.zelMasked > 0) return;
  cmp.setLoading(false);
}

// The request of obj leaves: its mask covers the target (or obj itself). Returns what to uncover.
function _zelMaskOn(obj) {
  var m = obj && typeof obj === 'object' && obj.zelMask;
  if (!m || !m.ldMask) return null;
  var target = m.targetObj || obj;
  if (!target.setLoading) return null;
  _shm_(target, m.maskUseMsg !== false && m.maskMsg ? m.maskMsg : false, true, m.maskAttribs);
  return target;
}

function _zelMaskOff(target) {
  _hde_(target);
}

Ext.override(Ext.Component, {
  showMask: function (text) { _shm_(this, text || false, true); },
  hideMask: function () { _hde_(this); }
});

// ---- fields ---------------------------------------------------------------------------------
// Input fields of server forms. Each field the server made (it has a zelForm) keeps a sequence of
// the user's changes: zelSeq counts them, zelShown is the text the field showed when it last
// posted its value or took one from the server; a different text now means the user changed it.
// A posted value is "\x02<zelSeq, hex>\x02<stateValue>\x02<text>". The server answers _rsov_ with
// the sequence it took, and sends its own values with _sfv_ tagged with the sequence it last took:
// when the user has typed since, the server's value is older than the user's and is not applied
// (the user's text reaches the server with the next event instead).

// The text the field shows now (with a mask: as the mask shows it).
function _zelShownText(field) {
  var v = field.getRawValue ? field.getRawValue() : field.getValue();
  return v === undefined || v === null ? '' : String(v);
}

// The text the field showed when it last posted or took a value (its first value at the start).
function _zelLastShown(field) {
  if (field.zelShown === undefined) {
    var first = field.originalValue;
    field.zelShown = first === undefined || first === null ? '' : String(first);
  }
  return field.zelShown;
}

// The posted text of a server field, counting a change the user made since the last time.
function _zelPostValue(field) {
  var text = _zelShownText(field);
  if (text !== _zelLastShown(field)) {
    field.zelSeq = (field.zelSeq || 0) + 1;
    field.zelShown = text;
  }
  var state = field.stateValue === undefined || field.stateValue === null ? '' : String(field.stateValue);
  return '\x02' + (field.zelSeq || 0).toString(16).toUpperCase() + '\x02' + state + '\x02' + text;
}

// _sfv_(field, seq[, value]): a value set by the server (none: an empty text). Not applied while
// the user's own text is newer than what the server had taken (seq).
function _sfv_(field, seq, value) {
  if (!field || !field.setValue) return;
  var typedSince = field.rendered && _zelShownText(field) !== _zelLastShown(field);
  if (typedSince || (seq >= 0 && seq < (field.zelSeq || 0))) return;
  field.suspendEvents(false);  // a server value is no client change: no "change" event
  try {
    field.setValue(arguments.length > 2 && value !== null && value !== undefined ? value : '');
  } finally {
    field.resumeEvents();
  }
  field.zelShown = _zelShownText(field);
}

// _rsov_(field, seq): the server has taken the field's value of sequence seq.
function _rsov_(field, seq) {
  if (field) field.zelTaken = seq;
}

// Resets a field to its first value.
function _rfes_(field) {
  if (field && field.reset) field.reset();
}

// Gives the field the focus.
function _ffc_(field) {
  if (field && field.focus) field.focus(false, 10);
}

// The key of a key event: the character typed (keypress), the key code, the shift state
// (bits: 1 shift, 2 alt, 4 ctrl).
function _gkp_(field, e) {
  var code = e && e.getCharCode ? e.getCharCode() : 0;
  return code ? String.fromCharCode(code) : '';
}

function _gkc_(field, e) {
  return e && e.getKey ? e.getKey() : 0;
}

function _pss_(field, e) {
  if (!e) return 0;
  return (e.shiftKey ? 1 : 0) | (e.altKey ? 2 : 0) | (e.ctrlKey ? 4 : 0);
}

// The input mask of an edit ({mask, placeholder}) through the input-mask plug-in the page loads.
function _zelApplyMask(field) {
  var jq = window.jQuery;
  if (!field.zelInpMaskObj || !jq || !jq.fn || !jq.fn.inputmask || !field.inputEl) return;
  jq(field.inputEl.dom).inputmask(Ext.apply({}, field.zelInpMaskObj));
  field.zelShown = _zelShownText(field);
}

Ext.override(Ext.form.field.Base, {
  // What _gv_ posts for this field: the sequenced value for server fields, the plain text else.
  zelPostValue: function () {
    return this.zelForm ? _zelPostValue(this) : _zelShownText(this);
  }
});

Ext.override(Ext.form.field.Text, {
  afterRender: function () {
    this.callParent(arguments);
    if (this.zelInpMaskObj) _zelApplyMask(this);
  },
  // Selects the text (and focuses the field so that the selection shows); waits for the render.
  selectText: function () {
    var me = this, args = arguments;
    if (!me.rendered) {
      me.on('afterrender', function () { me.selectText.apply(me, args); }, null, { single: true });
      return;
    }
    me.focus();
    return me.callParent(args);
  }
});
