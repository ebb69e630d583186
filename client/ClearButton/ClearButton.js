/*
 * zelGUI client runtime: a clear ("x") button inside text fields, as a plug-in.
 *
 * Edit fields with ClearButton on are created with
 *   plugins: [Ext.create("Ext.ux.form.field.ClearButton", {rtl: false,
 *             hideClearButtonWhenMouseOut: false, clearOnEscape: false})]
 * A click on the button empties the field (as a user edit: "change" fires) and gives it the focus.
 * The button sits inside the field's input wrap, at the right (at the left with rtl); it is hidden
 * while the field is empty, read-only or disabled, and, unless told otherwise, while the mouse is
 * outside the field. A plug-in that was created but never attached does nothing.
 */
/* global Ext */
Ext.define('Ext.ux.form.field.ClearButton', {
  extend: 'Ext.plugin.Abstract',
  alias: 'plugin.clearbutton',

  rtl: false,
  hideClearButtonWhenMouseOut: true,
  hideClearButtonWhenEmpty: true,
  clearOnEscape: true,

  constructor: function (config) {
    this.callParent([config]);
    // The options above are plain properties, not Ext configs.
    Ext.apply(this, config);
  },

  init: function (field) {
    this.field = field;
    if (field.rendered) this.attach();
    else field.on('afterrender', this.attach, this, { single: true });
  },

  attach: function () {
    var me = this, field = me.field, wrap = field && (field.inputWrap || field.bodyEl);
    if (!wrap || me.buttonEl) return;
    wrap.addCls(me.rtl ? 'zel-clear-button-wrap-rtl' : 'zel-clear-button-wrap');
    me.buttonEl = wrap.createChild({
      tag: 'div',
      cls: 'zel-clear-button' + (me.rtl ? ' zel-clear-button-rtl' : ''),
      role: 'button',
      'aria-label': 'Clear'
    });
    // The field keeps the focus while the button is pressed.
    me.buttonEl.on('mousedown', function (e) { e.preventDefault(); });
    me.buttonEl.on('click', me.clearValue, me);
    field.on({ change: me.update, writeablechange: me.update, enable: me.update, disable: me.update, scope: me });
    if (me.clearOnEscape) field.on('specialkey', me.onSpecialKey, me);
    if (me.hideClearButtonWhenMouseOut) {
      field.el.on({ mouseenter: me.onMouseEnter, mouseleave: me.onMouseLeave, scope: me });
    }
    me.update();
  },

  onMouseEnter: function () {
    this.mouseOver = true;
    this.update();
  },

  onMouseLeave: function () {
    this.mouseOver = false;
    this.update();
  },

  onSpecialKey: function (field, e) {
    if (e.getKey() === e.ESC) this.clearValue();
  },

  // Empties the field the way typing would: its value changes and "change" fires.
  clearValue: function () {
    var field = this.field;
    if (!field || field.readOnly || field.disabled) return;
    field.setValue('');
    field.focus();
    this.update();
  },

  // Shows the button only where a click could clear something.
  update: function () {
    var me = this, field = me.field, hidden;
    if (!me.buttonEl || !field) return;
    hidden = field.readOnly || field.disabled ||
             (me.hideClearButtonWhenEmpty && String(field.getRawValue() || '') === '') ||
             (me.hideClearButtonWhenMouseOut && !me.mouseOver);
    me.buttonEl.toggleCls('zel-clear-button-hidden', !!hidden);
  },

  destroy: function () {
    Ext.destroy(this.buttonEl);
    this.buttonEl = this.field = null;
    this.callParent();
  }
});
