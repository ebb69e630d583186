// The client runtime in Chromium with Ext JS 6.2, against a scripted stand-in for the session's
// event handling: numbering, queueing, answers (plain and Base64), re-sending after a lost answer,
// 401 retries and the server giving up on a sequence ("F").
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import fs from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchBrowser, openPage, zelguiHome, fixturesDir } from './harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const clientDir = path.resolve(here, '..', '..', 'client');

const CONTENT_TYPES = { '.js': 'text/javascript', '.css': 'text/css', '.html': 'text/html', '.gif': 'image/gif',
                        '.png': 'image/png', '.woff': 'font/woff', '.ttf': 'font/ttf' };

// URL prefix -> folder, as the real server maps them.
const STATIC_ROOTS = [
  ['/ext-6.2.0.981/', path.join(zelguiHome(), 'ext-6.2.0.981')],
  ['/zel-0.1.0.0/', clientDir],
];

async function serveFile(res, file) {
  try {
    const body = await fs.readFile(file);
    res.writeHead(200, { 'Content-Type': `${CONTENT_TYPES[path.extname(file)] || 'application/octet-stream'}; charset=utf-8` });
    res.end(body);
  } catch {
    res.writeHead(404);
    res.end();
  }
}

function staticFile(urlPath) {
  for (const [prefix, root] of STATIC_ROOTS) {
    if (!urlPath.startsWith(prefix)) continue;
    const file = path.resolve(root, decodeURIComponent(urlPath.slice(prefix.length)));
    return file.startsWith(root + path.sep) ? file : null;
  }
  return null;
}

// The stand-in server: the page at /app/, static files, and "HandleEvent" posts answered by
// `answer(params)`, which returns { status, body } (or a promise of it). Every event request is
// kept in `events` as a plain object of its parameters.
function startStandIn() {
  const standIn = { events: [], answer: null, url: '' };
  standIn.reset = () => {
    standIn.events = [];
    standIn.answer = (p) => ({ status: 200, body: recordScript(p) });
  };
  standIn.reset();
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    if (url.pathname === '/app/') return serveFile(res, path.join(fixturesDir, 'client', 'runtime.html'));
    if (url.pathname === '/app/HandleEvent' && req.method === 'POST') {
      let body = '';
      req.setEncoding('utf8');
      req.on('data', (chunk) => { body += chunk; });
      req.on('end', async () => {
        const params = Object.fromEntries(new URLSearchParams(body));
        params.contentType = req.headers['content-type'];
        standIn.events.push(params);
        const { status, body: text } = await standIn.answer(params);
        res.writeHead(status, { 'Content-Type': 'text/javascript; charset=utf-8' });
        res.end(text);
      });
      return undefined;
    }
    const file = staticFile(url.pathname);
    if (file) return serveFile(res, file);
    res.writeHead(404);
    res.end();
    return undefined;
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      standIn.url = `http://127.0.0.1:${server.address().port}/`;
      standIn.close = () => new Promise((done) => { server.closeAllConnections(); server.close(done); });
      resolve(standIn);
    });
  });
}

// An answer script that records which request it answered.
function recordScript(p) {
  return `zelTest.answers.push(${JSON.stringify({ seq: p._seq_, evt: p.Evt, a: p.a ?? null })});`;
}

// The server's Base64 wrapping: Base64 of the path-encoded UTF-8 text.
function base64Answer(script) {
  const pathEncoded = [...Buffer.from(script, 'utf8')].map((b) => {
    const c = String.fromCharCode(b);
    return /[A-Za-z0-9\-_.~/!$&'()*+,;=:@]/.test(c) ? c : `%${b.toString(16).toUpperCase().padStart(2, '0')}`;
  }).join('');
  return `___BASE64___${Buffer.from(pathEncoded, 'latin1').toString('base64')}`;
}

let standIn;
let browser;
let page;
let watch;

before(async () => {
  standIn = await startStandIn();
  browser = await launchBrowser();
  ({ page, watch } = await openPage(browser, `${standIn.url}app/`, () => window.zelTest && window.zelTest.ready === true));
});

after(async () => {
  await browser?.close();
  await standIn?.close();
});

// Each test starts from an idle queue, no recorded events and no answers.
async function fresh() {
  await page.waitForFunction(() => !zelQueue.current && zelQueue.pending.length === 0);
  await page.unroute('**/HandleEvent');
  standIn.reset();
  await page.evaluate(() => { zelTest.answers = []; });
  return page.evaluate(() => zelQueue.nextSeq);
}

const hex = (n) => n.toString(16).toUpperCase();
const answers = () => page.evaluate(() => zelTest.answers);
const waitForAnswers = (n) => page.waitForFunction((count) => zelTest.answers.length >= count, n);

// Page problems other than the failed loads the scenarios cause on purpose.
function unexpectedProblems() {
  return [...watch.pageErrors, ...watch.consoleErrors.filter((t) => !t.startsWith('Failed to load resource'))];
}

test('the runtime loads with Ext JS 6.2 and defines what the server calls', async () => {
  assert.deepEqual(watch.problems(), []);
  const missing = await page.evaluate(() => [
    'ajaxRequest', 'AjaxSuccess', 'AjaxFailure', '_cdo_', '_coe_', '_coxe_', '_gv_', '_saf_', '_sdf_', '_clat_',
    '_cunld_', '_ifrm_', '_pd_', '_gci_', 'retfalse', 'showBrowserWarning',
  ].filter((name) => typeof window[name] !== 'function'));
  assert.deepEqual(missing, []);
  const facts = await page.evaluate(() => ({
    session: _S_ID,
    vars: typeof zelVars._timers,
    sync: zelSyncObj.errText,
    controller: typeof Ext.ux.util.AlwaysOnTop,
    frame: document.getElementsByName('FRM_TESTSESSION').length,
    download: Download && Download.tagName,
    registered: Form1["@"] === O1 && O1.zelForm === Form1,
    veto: retfalse.beforeclose(),
    date: _pd_('20240229133005').toString() === new Date(2024, 1, 29, 13, 30, 5).toString(),
    dateOnly: _pd_('20240101').getHours(),
    info: _gci_(),
    warned: showBrowserWarning('<b>old</b>'),
  }));
  assert.deepEqual({ ...facts, info: undefined }, {
    session: '_S_ID=TESTSESSION', vars: 'object', sync: 'Connection Error', controller: 'function', frame: 1,
    download: 'IFRAME', registered: true, veto: false, date: true, dateOnly: 0, info: undefined, warned: false,
  });
  // Chromium on Linux: chrome (1) and webkit (32); linux (1).
  assert.match(facts.info, /^sw=\d+;sh=\d+;br=33;os=1;bv=\d+$/);
});

test('ajaxRequest posts the event with consecutive hexadecimal sequence numbers, answered in order', async () => {
  const start = await fresh();
  await page.evaluate(() => {
    for (let i = 0; i < 12; i++) ajaxRequest(O1, 'click', { a: `x y&${i}` });
  });
  await waitForAnswers(12);
  const seqs = Array.from({ length: 12 }, (_, i) => hex(start + i));
  assert.deepEqual(standIn.events.map((e) => e._seq_), seqs);
  assert.deepEqual((await answers()).map((a) => a.seq), seqs);
  const first = standIn.events[0];
  assert.deepEqual({ ...first, _seq_: undefined }, {
    Ajax: '1', IsEvent: '1', Obj: 'O1', Evt: 'click', a: 'x y&0', _S_ID: 'TESTSESSION', _seq_: undefined,
    contentType: 'application/x-www-form-urlencoded; charset=UTF-8',
  });
  assert.deepEqual(unexpectedProblems(), []);
});

test('an emitted Ext.Ajax.request is numbered too and carries the form values', async () => {
  const start = await fresh();
  await page.evaluate(() => {
    Ext.Ajax.request({ url: '/app/HandleEvent', params: 'Ajax=1&IsEvent=1&Obj=O1&Evt=click&' + _gv_(O1),
                       success: AjaxSuccess, failure: AjaxFailure, obj: O1, e: 'click' });
  });
  await waitForAnswers(1);
  assert.equal(standIn.events[0]._seq_, hex(start));
  assert.equal(standIn.events[0]._S_ID, 'TESTSESSION');
  // One encoded text of name=value lines; each value encoded once more inside it.
  assert.equal(standIn.events[0]._fp_, 'O3=a%26b%20c&O4=%C3%A4&_S_ID=TESTSESSION');
});

test('requests wait in the queue while one is in flight', async () => {
  const start = await fresh();
  let release;
  const held = new Promise((resolve) => { release = resolve; });
  standIn.answer = async (p) => {
    if (p._seq_ === hex(start)) await held;
    return { status: 200, body: recordScript(p) };
  };
  await page.evaluate(() => { ajaxRequest(O1, 'first'); ajaxRequest(O1, 'second'); ajaxRequest(O1, 'third'); });
  await page.waitForFunction(() => zelQueue.pending.length === 2 && zelQueue.current !== null);
  assert.equal(standIn.events.length, 1, 'only the first request has left the page');
  release();
  await waitForAnswers(3);
  assert.deepEqual((await answers()).map((a) => a.evt), ['first', 'second', 'third']);
  assert.deepEqual(standIn.events.map((e) => e._seq_), [start, start + 1, start + 2].map(hex));
});

test('a lost answer is re-sent with _f_=1 and the same sequence, and runs once', async () => {
  const start = await fresh();
  let lost = false;
  await page.route('**/HandleEvent', async (route) => {
    if (lost) return route.continue();
    lost = true;
    await route.fetch();  // the server has handled it; the answer never reaches the page
    return route.abort('connectionreset');
  });
  await page.evaluate(() => ajaxRequest(O1, 'click'));
  await waitForAnswers(1);
  await page.waitForFunction(() => !zelSyncObj.isShown());
  const [firstTry, resend] = standIn.events;
  assert.equal(standIn.events.length, 2);
  assert.equal(firstTry._seq_, hex(start));
  assert.equal(firstTry._f_, undefined);
  assert.deepEqual([resend._seq_, resend._f_, resend._fs_, resend._ft_], [hex(start), '1', '0', 'false']);
  assert.deepEqual([resend._qf_, resend._qr_], [String(await page.evaluate(() => zelQueue.failed)), '0']);
  assert.equal((await answers()).length, 1);
});

test('a 401 is retried; a 401 "F" gives that sequence up and the next one continues', async () => {
  const start = await fresh();
  const tries = new Map();
  standIn.answer = (p) => {
    const n = (tries.get(p._seq_) ?? 0) + 1;
    tries.set(p._seq_, n);
    if (p.Evt === 'rejected' && n === 1) return { status: 401, body: '' };
    if (p.Evt === 'lost') return { status: 401, body: 'F' };
    return { status: 200, body: recordScript(p) };
  };
  await page.evaluate(() => { ajaxRequest(O1, 'rejected'); ajaxRequest(O1, 'lost'); ajaxRequest(O1, 'after'); });
  await waitForAnswers(2);
  assert.deepEqual((await answers()).map((a) => a.evt), ['rejected', 'after']);
  assert.deepEqual(standIn.events.map((e) => [e.Evt, e._seq_, e._f_ ?? '', e._fs_ ?? '']), [
    ['rejected', hex(start), '', ''],
    ['rejected', hex(start), '1', '401'],
    ['lost', hex(start + 1), '', ''],
    ['after', hex(start + 2), '', ''],
  ]);
  assert.equal(await page.evaluate(() => zelSyncObj.isShown()), false);
});

test('Base64-wrapped answers are decoded before they run, and can be asked for', async () => {
  await fresh();
  standIn.answer = () => ({ status: 200, body: base64Answer('zelTest.answers.push("\u00e4\u20ac 100% + a&b");') });
  await page.evaluate(() => { zelVars._b64 = true; ajaxRequest(O1, 'click'); });
  await waitForAnswers(1);
  await page.evaluate(() => { zelVars._b64 = false; });
  assert.deepEqual(await answers(), ['\u00e4\u20ac 100% + a&b']);
  assert.equal(standIn.events[0].base64, '1');
});

test('with synchronous requests the answer has run when ajaxRequest returns', async () => {
  await fresh();
  const ranBeforeReturn = await page.evaluate(() => {
    zelVars._zelAsync = false;
    try {
      ajaxRequest(O1, 'sync');
      return zelTest.answers.length === 1;
    } finally {
      zelVars._zelAsync = true;
    }
  });
  assert.equal(ranBeforeReturn, true);
});

test('the error display shows while a request keeps failing and hides once it is answered', async () => {
  await fresh();
  let failing = true;
  standIn.answer = (p) => (failing ? { status: 401, body: '' } : { status: 200, body: recordScript(p) });
  await page.evaluate(() => ajaxRequest(O1, 'click'));
  await page.waitForFunction(() => zelSyncObj.isShown() && zelQueue.current && zelQueue.current.attempts >= 2);
  assert.deepEqual(await page.evaluate(() => [document.querySelector('.zel-sync-text').textContent,
                                              document.querySelector('.zel-sync-retry').textContent.startsWith('Retrying... (')]),
                   ['Connection Error', true]);
  failing = false;
  await waitForAnswers(1);
  assert.equal(await page.evaluate(() => zelSyncObj.isShown()), false);
});

test('a timed-out request is re-sent with _ft_=true under the time-out the page set', async () => {
  const start = await fresh();
  let release;
  const held = new Promise((resolve) => { release = resolve; });
  standIn.answer = async (p) => {
    if (!p._f_) await held;  // the first attempt outlives the time-out
    return { status: 200, body: recordScript(p) };
  };
  await page.evaluate(() => { Ext.Ajax.timeout = 300; ajaxRequest(O1, 'slow'); });
  await waitForAnswers(1);
  release();
  await page.evaluate(() => { delete Ext.Ajax.timeout; Ext.Ajax.setTimeout(30000); });
  const resend = standIn.events[1];
  assert.deepEqual([resend._seq_, resend._f_, resend._ft_], [hex(start), '1', 'true']);
  assert.equal((await answers()).length, 1);
});

test('final failures are reported and the queue goes on: 503, and any loss without recovery', async () => {
  const start = await fresh();
  standIn.answer = (p) => (p.Evt === 'closing' ? { status: 503, body: '' } : { status: 200, body: recordScript(p) });
  await page.route('**/HandleEvent', (route) => {
    const evt = new URLSearchParams(route.request().postData()).get('Evt');
    return evt === 'dropped' ? route.abort('connectionreset') : route.continue();
  });
  await page.evaluate(() => { ajaxRequest(O1, 'closing'); ajaxRequest(O1, 'after503'); });
  await waitForAnswers(1);
  await page.evaluate(() => { zelSyncObj.fMode = false; ajaxRequest(O1, 'dropped'); ajaxRequest(O1, 'last'); });
  await waitForAnswers(2);
  await page.evaluate(() => { zelSyncObj.fMode = true; });
  assert.deepEqual((await answers()).map((a) => a.evt), ['after503', 'last']);
  assert.deepEqual(standIn.events.map((e) => [e.Evt, e._seq_]),
                   [['closing', hex(start)], ['after503', hex(start + 1)], ['last', hex(start + 3)]]);
  // Each final failure showed the page's unavailable message.
  const shown = await page.evaluate(() => Ext.ComponentQuery.query('messagebox').map((m) => m.msg.getEl().dom.textContent));
  assert.ok(shown.some((t) => t.startsWith('Communication Error')), JSON.stringify(shown));
  await page.evaluate(() => Ext.Msg.hide());
});

test('the unload notice reaches the main window; _clat_ stops timers and all further requests', async () => {
  const start = await fresh();
  await page.evaluate(() => { zelVars._mFrm_ = O1.down('form'); _cunld_(); });
  // The beacon's answer goes nowhere in the page: wait on the stand-in's side.
  await new Promise((resolve) => { const poll = () => (standIn.events.length ? resolve() : setTimeout(poll, 10)); poll(); });
  assert.deepEqual([standIn.events[0].Obj, standIn.events[0].Evt, standIn.events[0]._seq_, standIn.events[0]._S_ID],
                   ['O1', 'bclose', hex(start), 'TESTSESSION']);
  const after = await page.evaluate(() => {
    let stopped = false;
    zelVars._timers.T1 = { stop: () => { stopped = true; } };
    _clat_();
    return { stopped, request: ajaxRequest(O1, 'click'), idle: !zelQueue.current && zelQueue.pending.length === 0 };
  });
  assert.deepEqual(after, { stopped: true, request: null, idle: true });
  assert.equal(standIn.events.length, 1);
});
