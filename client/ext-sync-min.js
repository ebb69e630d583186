/*
 * zelGUI client runtime, part 2 of 3: event requests and their answers.
 *
 * Every request whose success handler is AjaxSuccess (ajaxRequest's and the Ext.Ajax.request
 * calls the server emits for bound events) goes through one queue: numbered in order with "_seq_"
 * (hexadecimal), sent one at a time, re-sent after a failure with "_f_=1" and the same number, and
 * answered by evaluating the JavaScript text the server returns. One request in flight keeps the
 * answers' effects in the order the user caused them; the server orders by number as well.
 * Loaded after ext-zelcommon-min.js, before the page's settings script.
 */
/* global Ext, zelVars, _S_ID, _ajxerr:true, _showAjaxErr, _ajxflerr */

// Connection-failure handling. The page's settings script overwrites the first eight from the
// server's recovery settings; without recovery it sets fMode false and failures are final.
var zelSyncObj = {
  errShow: true,                  // show the error display while requests fail
  errText: 'Connection Error',
  errRetryText: 'Retrying...',
  errTextColor: '#0054AA',
  errAfterRetry: 1,               // failed attempts of one request before the display shows
  isTouch: false,
  fMode: true,                    // re-send failed requests
  fModeAdvLog: false,             // send the failure details with a re-sent request
  // Bit n (0..31) set: the (n+1)-th re-send of a request carries the failure details (with
  // fModeAdvLog), so a long outage does not fill the server log. Pages write the same value.
  errLogTry: 0x0000FFFF,
  retryDelay: 1000,               // ms between a failed attempt and the next
  _el: null,

  // Shows the error display: errText, and errRetryText with the attempt count.
  show: function (attempt) {
    if (!this.errShow || attempt < Math.max(this.errAfterRetry, 1)) return;
    if (!this._el) {
      this._el = Ext.DomHelper.append(document.body, {
        tag: 'div', cls: 'zel-sync-mask' + (this.isTouch ? ' zel-sync-touch' : ''),
        cn: [{ tag: 'div', cls: 'zel-sync-box', cn: [{ tag: 'div', cls: 'zel-sync-text' },
                                                      { tag: 'div', cls: 'zel-sync-retry' }] }]
      });
    }
    var text = this._el.querySelector('.zel-sync-text');
    text.textContent = this.errText;
    text.style.color = this.errTextColor;
    this._el.querySelector('.zel-sync-retry').textContent = this.errRetryText + ' (' + attempt + ')';
    this._el.style.display = '';
  },

  hide: function () {
    if (this._el) this._el.style.display = 'none';
  },

  isShown: function () {
    return !!this._el && this._el.style.display !== 'none';
  }
};

// The session's URL for a server method; see zelVars._baseURL.
function zelMethodURL(name) {
  var base = zelVars._baseURL || window.location.pathname;
  if (base.charAt(base.length - 1) !== '/') base += '/';
  return base + name;
}

// The time-out of event requests. The page writes "Ext.Ajax.timeout=<ms>;", a property Ext JS 6.2
// itself no longer reads (it has setTimeout), so it is taken over here.
function zelAjaxTimeout() {
  var t = Ext.Ajax.timeout;
  if (typeof t === 'number' && t > 0 && t !== Ext.Ajax.getTimeout()) Ext.Ajax.setTimeout(t);
  return Ext.Ajax.getTimeout();
}

// Request parameters (string, object or array of "name=value" texts) as one query text.
function zelParamText(params) {
  if (!params) return '';
  if (typeof params === 'string') return params;
  if (Ext.isArray(params)) {
    var parts = [];
    for (var i = 0; i < params.length; i++) {
      var item = String(params[i]);
      var eq = item.indexOf('=');
      parts.push(eq < 0 ? encodeURIComponent(item)
                        : item.substr(0, eq) + '=' + encodeURIComponent(item.substr(eq + 1)));
    }
    return parts.join('&');
  }
  return Ext.Object.toQueryString(params);
}

function zelJoinParams(a, b) {
  if (!a) return b || '';
  if (!b) return a;
  return a.charAt(a.length - 1) === '&' || b.charAt(0) === '&' ? a + b : a + '&' + b;
}

// The request queue. Counters are sent as _qf_ (failed attempts), _qs_ (attempts sent),
// _qa_ (answers evaluated) and _qr_ (requests waiting behind the one in flight).
var zelQueue = {
  nextSeq: 0,
  pending: [],
  current: null,
  failed: 0,
  sent: 0,
  answered: 0,
  _send: null,  // Ext's own request function, set below

  // Numbers and queues one request; returns its entry.
  add: function (options) {
    if (zelVars._stopped) return null;
    var entry = {
      seq: this.nextSeq++,
      options: options,
      params: zelParamText(options.params),
      attempts: 0,
      failure: null
    };
    // The component's load mask covers its target until the answer is in (ext-zelgui-min.js).
    if (typeof _zelMaskOn === 'function') entry.mask = _zelMaskOn(options.obj);
    this.pending.push(entry);
    this.pump();
    return entry;
  },

  // Sends the next request unless one is in flight.
  pump: function () {
    if (this.current || zelVars._stopped || !this.pending.length) return;
    this.current = this.pending.shift();
    this.transmit(this.current);
  },

  // The parameters of one attempt: the request's own, the sequence number and, on a re-send,
  // the failure flag with the details of the last failure.
  attemptParams: function (entry) {
    var p = zelJoinParams(entry.params, '_seq_=' + entry.seq.toString(16).toUpperCase());
    if (zelVars._b64 && !/(^|&)base64=/.test(p)) p += '&base64=1';
    if (!entry.attempts) return p;
    p += '&_f_=1';
    var bit = (entry.attempts - 1) % 32;
    if (zelSyncObj.fModeAdvLog && (zelSyncObj.errLogTry >>> bit) & 1) {
      var f = entry.failure;
      p += '&_fs_=' + f.status + '&_fst_=' + encodeURIComponent(f.statusText || '') +
           '&_ft_=' + (f.timedout ? 'true' : 'false') + '&_qf_=' + this.failed + '&_qs_=' + this.sent +
           '&_qa_=' + this.answered + '&_qr_=' + this.pending.length;
    }
    return p;
  },

  transmit: function (entry) {
    var o = entry.options;
    this.sent++;
    this._send.call(Ext.Ajax, {
      url: o.url,
      method: o.method || 'POST',
      params: this.attemptParams(entry),
      async: entry.attempts === 0 && o.async === false ? false : true,
      timeout: o.timeout || zelAjaxTimeout(),
      scope: this,
      success: function (response) { this.onAnswer(entry, response); },
      failure: function (response) { this.onFailure(entry, response); }
    });
  },

  onAnswer: function (entry, response) {
    this.finish(entry);
    this.answered++;
    var o = entry.options;
    if (o.success) o.success.call(o.scope || window, response, o);
    this.pump();
  },

  // 401 "F": the server gave up on this number; 401 empty: the server waits for an earlier one;
  // no answer at all, a time-out or a gateway error: the answer may yet come. The last three are
  // re-sent while recovery is on; anything else is final and reported.
  onFailure: function (entry, response) {
    this.failed++;
    _ajxerr = true;
    var status = response.status;
    if (status === 401 && response.responseText === 'F') {
      this.finish(entry);
      this.pump();
      return;
    }
    var transient = status === 0 || status === 401 || status === 408 || status === 502 ||
                    status === 504 || response.timedout === true;
    if (zelSyncObj.fMode && transient && !zelVars._stopped) {
      entry.attempts++;
      entry.failure = { status: status, statusText: response.statusText, timedout: !!response.timedout };
      zelSyncObj.show(entry.attempts);
      var queue = this;
      setTimeout(function () {
        if (queue.current === entry && !zelVars._stopped) queue.transmit(entry);
      }, zelSyncObj.retryDelay);
      return;
    }
    this.finish(entry);
    var o = entry.options;
    if (o.failure) o.failure.call(o.scope || window, response, o);
    this.pump();
  },

  finish: function (entry) {
    if (this.current === entry) this.current = null;
    zelSyncObj.hide();
    if (entry.mask) {
      _zelMaskOff(entry.mask);
      entry.mask = null;
    }
  },

  // Drops everything not yet answered (the page is going away).
  clear: function () {
    this.pending = [];
    this.current = null;
  },

  // Sends one last event outside the queue, in a way that survives the page's unload.
  sendFinal: function (obj, evt) {
    var params = zelJoinParams(zelEventParams(obj, evt), '_seq_=' + (this.nextSeq++).toString(16).toUpperCase());
    var url = zelMethodURL('HandleEvent');
    if (navigator.sendBeacon && navigator.sendBeacon(url, new URLSearchParams(params))) return;
    this._send.call(Ext.Ajax, { url: url, method: 'POST', params: params, async: false });
  }
};

// The parameters every event request carries, followed by the event's own.
function zelEventParams(obj, evt, params) {
  var name = typeof obj === 'string' ? obj : obj && (obj.nm || obj.id) || '';
  return zelJoinParams('Ajax=1&IsEvent=1&Obj=' + encodeURIComponent(name) + '&Evt=' + encodeURIComponent(evt),
                       zelJoinParams(zelParamText(params), _S_ID));
}

// Posts the event evt of obj to the server. params: object literal or array of "name=value";
// aux: further parameter text appended as is (e.g. _gv_(form)); async true: asynchronous even
// when the page asks for synchronous requests (zelVars._zelAsync false).
function ajaxRequest(obj, evt, params, aux, async) {
  return Ext.Ajax.request({
    url: zelMethodURL('HandleEvent'),
    params: zelJoinParams(zelEventParams(obj, evt, params), aux || ''),
    async: async === true || zelVars._zelAsync !== false,
    success: AjaxSuccess,
    failure: AjaxFailure,
    obj: obj,
    e: evt
  });
}

// The answer's text: "___BASE64___" + Base64 of the percent-encoded text is unwrapped.
function zelAnswerText(text) {
  var prefix = '___BASE64___';
  if (!text || text.indexOf(prefix) !== 0) return text || '';
  var encoded = window.atob(text.substr(prefix.length));
  try {
    return decodeURIComponent(encoded);
  } catch (e) {
    return encoded;
  }
}

function zelShowAjaxError(text) {
  if (!_showAjaxErr) return;
  Ext.Msg.show({ title: 'Error', msg: Ext.String.htmlEncode(text), icon: Ext.Msg.ERROR, buttons: Ext.Msg.OK });
}

// Evaluates the server's answer in the page's global scope.
function AjaxSuccess(response) {
  var text = zelAnswerText(response.responseText);
  if (!text) return;
  try {
    (0, eval)(text);
  } catch (e) {
    window.console && console.error('zelGUI answer failed: ' + e.message);
    zelShowAjaxError(e.message);
  }
}

// A request failed for good: the server cannot be reached or refused it.
// A 500 answer carries the server's own message (an invalid or timed-out session, a limit): that
// text is shown; any other failure shows _ajxflerr with the status.
function AjaxFailure(response) {
  _ajxerr = true;
  var serverText = response && response.status === 500 && response.responseText;
  if (serverText) {
    zelShowAjaxError(String(serverText).replace(/<[^>]*>/g, ''));
    return;
  }
  var status = response && response.status ? ' (' + response.status + ')' : '';
  zelShowAjaxError(_ajxflerr + status);
}

// Requests answered by AjaxSuccess go through the queue; all others reach Ext directly.
(function () {
  var extRequest = Ext.Ajax.request;
  zelQueue._send = extRequest;
  Ext.Ajax.request = function (options) {
    if (options && options.success === AjaxSuccess) return zelQueue.add(options);
    return extRequest.apply(this, arguments);
  };
})();
