/*
 * zelGUI client runtime: the application controller the bootstrap page names in
 * Ext.application({controllers: ["Ext.ux.util.AlwaysOnTop"]}).
 *
 * It must be defined before Ext.application runs: Ext JS 6.2 would otherwise request
 * app/controller/Ext.ux.util.AlwaysOnTop.js, get 404 and never call launch.
 * Windows of stay-on-top forms carry the config alwaysOnTop: true; this controller keeps them in
 * front whenever another floating component is brought forward.
 */
/* global Ext */
Ext.define('Ext.ux.util.AlwaysOnTop', {
  extend: 'Ext.app.Controller',

  init: function () {
    this.control({ window: { activate: this.raiseStayOnTop } });
  },

  // Brings every visible stay-on-top window to the front, after the one just activated.
  raiseStayOnTop: function (activated) {
    Ext.each(Ext.ComponentQuery.query('window[alwaysOnTop]'), function (win) {
      if (win !== activated && win.isVisible() && win.zIndexManager) win.zIndexManager.bringToFront(win, true);
    });
  }
});
