/*
 * zelGUI client runtime, part 3 of 3: helpers of the individual controls.
 *
 * Loaded last among the framework's scripts (after jQuery and its plug-ins). Each control family
 * adds its client functions here in its own section, under the names the server emits:
 *   fields      _sfv_, _rfes_, _rsov_, _ffc_, _gkp_, _gkc_, _pss_, setFieldStyle, selectText
 *   layout      _ssz_, _sps_, _sdrg_, setElProp, setBodyProp, addToTab, initDraggable
 *   forms       _axy_, _shm_, _hde_, _cwk_, _dko_, zelFMask
 *   masks       zelMask, showMask, hideMask
 *   grids       _src_, _gcdi_, _ae_, _ce_, _cge_, _ccell_, _o2s_, _xl_, _getrno_, _fixmultis_,
 *               _gsr_, _gsc_, _srd_, _rndcll_, zelGridEditor, zelConfigColumns
 *   others      zelStop (timers), zelFmtObj, zelInpMaskObj (edits)
 * The layout section exists; the others come with their controls.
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
