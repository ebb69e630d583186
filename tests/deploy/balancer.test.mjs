// Two server processes with different node tags behind HAProxy with the shipped configuration:
// sessions spread over both nodes, every event reaches the node that owns its session (a real
// Chromium session among them), clients holding many slow requests take no node out, a stopped
// node's sessions are told they are gone while the other node's sessions carry on, and no request
// reaches a session of a node its request line does not name.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { setTimeout as sleep } from 'node:timers/promises';
import { startServer, launchBrowser, openPage } from '../browser/harness.mjs';
import { clickButton, expectMessage } from '../browser/session_app.mjs';
import { startBalancer, newSession, postHello, request, holdSlowRequests } from './balancer.mjs';

const SESSIONS = 50;
// The sessions' clients: ten loopback addresses, five sessions each (within MaxSessionsPerIP).
const clientAddress = (i) => `127.0.0.${11 + (i % 10)}`;

let nodes = {};  // tag -> TestServer
let balancer;
let browser;
let sessions = [];
let stopped = '';  // the tag of the node stopped by the second test

before(async () => {
  nodes.n1 = await startServer({ app: 'test', args: ['/nodetag=n1', '/trustedproxy=127.0.0.1'] });
  nodes.n2 = await startServer({ app: 'test', args: ['/nodetag=n2', '/trustedproxy=127.0.0.1'] });
  balancer = await startBalancer({ n1: nodes.n1.port, n2: nodes.n2.port });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await balancer?.stop();
  for (const node of Object.values(nodes)) await node.stop();
});

async function helloEverywhere(list) {
  return Promise.all(list.map(async (s) => {
    const r = await postHello(balancer.url, s);
    if (r.status === 200) s.runs++;
    return r;
  }));
}

function countByNode(list) {
  const counts = {};
  for (const s of list) counts[s.node] = (counts[s.node] ?? 0) + 1;
  return counts;
}

test('sessions land on both nodes and every event reaches the node that owns it', async () => {
  for (let i = 0; i < SESSIONS; i += 10)
    sessions.push(...await Promise.all(Array.from({ length: 10 }, (_, k) => newSession(balancer.url, clientAddress(i + k)))));
  const counts = countByNode(sessions);
  assert.deepEqual(Object.keys(counts).sort(), ['n1', 'n2'], JSON.stringify(counts));
  for (const s of sessions) assert.equal(s.base, `/~${s.node}/`);

  for (let round = 1; round <= 2; round++) {
    const answers = await helloEverywhere(sessions);
    answers.forEach((r, i) => {
      assert.equal(r.status, 200, r.text);
      assert.match(r.text, new RegExp(`Hello #${round}\\b`), `session ${sessions[i].id}`);
    });
  }

  // A real browser through the balancer: its page, library files and events, without one error.
  const { page, watch } = await openPage(browser, balancer.url, () => {
    const windows = window.Ext && Ext.ComponentQuery && Ext.ComponentQuery.query('window[title="zelGUI Test Application"]');
    return !!windows && windows.length === 1 && windows[0].isVisible();
  });
  const events = [];
  page.on('request', (request) => {
    if (request.method() === 'POST') events.push(new URL(request.url()).pathname);
  });
  const id = await page.evaluate(() => _S_ID.replace(/^_S_ID=/, ''));
  const node = id.split('-')[0];
  for (const n of [1, 2, 3]) {
    await clickButton(page, 'Hello');
    await expectMessage(page, `Hello #${n}`);
  }
  assert.deepEqual(events, Array(3).fill(`/~${node}/HandleEvent`));
  await page.waitForLoadState('networkidle');
  assert.deepEqual(watch.problems(), []);
  sessions.push({ id, node, page, runs: 3 });

  // Each node's log names its own sessions and no other.
  for (const [tag, server] of Object.entries(nodes)) {
    const served = new Set([...(await server.log()).matchAll(/Hello #\d+ in session (\S+)/g)].map((m) => m[1]));
    const own = sessions.filter((s) => s.node === tag).map((s) => s.id);
    assert.deepEqual([...served].sort(), own.sort(), `log of ${tag}`);
  }
});

test('clients holding many slow requests take no node out and keep no other client waiting', async () => {
  const node = sessions[0].node;
  const others = sessions.filter((s) => s.node === node && !s.page);
  // Requests that never finish, all for the node's sessions: from one client more than the
  // balancer lets it open, and with a second client more than the node's MaxConnectionsPerIP.
  const path = `/~${node}/HandleEvent`;
  const attack = await holdSlowRequests(balancer.url, path, 150, '127.0.0.2');
  const second = await holdSlowRequests(balancer.url, path, 60, '127.0.0.4');
  try {
    await sleep(2500);  // several check intervals
    assert.doesNotMatch(balancer.output(), new RegExp(`zelgui_nodes/${node} is DOWN`), balancer.output());
    assert.equal((await request(`http://127.0.0.1:${nodes[node].port}/health`)).status, 200);
    const started = Date.now();
    for (const r of await helloEverywhere(others)) assert.equal(r.status, 200, r.text);
    await newSession(balancer.url, '127.0.0.3');  // a new client's first page (throws unless 200)
    // Not held in HAProxy's queue (its time-out, 5 s, ends in 503).
    assert.ok(Date.now() - started < 4000, `the other clients waited ${Date.now() - started} ms`);
    // The balancer turned away the client's connections beyond its bound.
    assert.ok(attack.closed() >= 150 - 60, `${attack.closed()} of the client's connections closed`);
  } finally {
    attack.end();
    second.end();
  }
});

test('a stopped node\'s sessions are invalid; the other node\'s carry on without a failed request', async () => {
  const browserSession = sessions.find((s) => s.page);
  stopped = browserSession.node === 'n1' ? 'n2' : 'n1';
  const survivor = stopped === 'n1' ? 'n2' : 'n1';
  const gone = sessions.filter((s) => s.node === stopped);
  const alive = sessions.filter((s) => s.node === survivor && !s.page);

  // The surviving node's sessions keep clicking while the other node shuts down.
  let running = true;
  const failures = [];
  const clicking = (async () => {
    while (running) {
      for (const r of await helloEverywhere(alive)) if (r.status !== 200) failures.push(`${r.status} ${r.text}`);
    }
  })();
  await nodes[stopped].stop();
  delete nodes[stopped];
  running = false;
  await clicking;
  assert.deepEqual(failures, []);
  for (const r of await helloEverywhere(alive)) assert.equal(r.status, 200, r.text);

  const answers = await Promise.all(gone.map((s) => postHello(balancer.url, s)));
  answers.forEach((r, i) => {
    assert.equal(r.status, 500, `session ${gone[i].id}`);
    assert.equal(r.text, 'Invalid session or session Timeout.');
  });
  for (let i = 0; i < 5; i++) assert.equal((await newSession(balancer.url)).node, survivor);

  // The browser's session was on the surviving node: it goes on as before.
  const { page } = browserSession;
  await clickButton(page, 'Hello');
  await expectMessage(page, 'Hello #4');
  await page.close();
});

test('no request reaches a session of a node its request line does not name', async () => {
  const survivor = Object.keys(nodes)[0];
  const s = sessions.find((x) => x.node === survivor && !x.page);
  const other = survivor === 'n1' ? 'n2' : 'n1';
  const targets = [
    `/~${other}/HandleEvent`,      // another node's tag
    `/~${survivor.toUpperCase()}/HandleEvent`,  // malformed tags
    `/~${survivor}x/HandleEvent`,
    '/~/HandleEvent',
    '/HandleEvent',               // no tag
  ];
  for (const target of targets) {
    for (let i = 0; i < 4; i++) {  // untagged requests are balanced: try more than once
      const r = await postHello(balancer.url, s, target);
      assert.equal(r.status, 500, target);
      assert.equal(r.text, 'Invalid session or session Timeout.', target);
    }
  }
  // Its own URL still serves it, with nothing run by the refused requests.
  const r = await postHello(balancer.url, s);
  assert.equal(r.status, 200);
  assert.match(r.text, new RegExp(`Hello #${s.runs + 1}\\b`));
});
