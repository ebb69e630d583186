// The application session in a real browser, against the test application (tests/browser_app): the
// first page, numbered events and their answers, a lost answer re-sent and served from the answer
// cache, a handler that waits for a later event, termination, cookies and separate sessions.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launchBrowser } from './harness.mjs';
import { openApp, clickButton, expectMessage, eventBodies, sessionId, connectionLog } from './session_app.mjs';

let server;
let browser;

before(async () => {
  server = await startServer({ app: 'test' });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

test('the first page shows the main form without errors', async () => {
  const { page, watch } = await openApp(browser, server);
  await page.waitForLoadState('networkidle');
  assert.deepEqual(watch.problems(), []);
  assert.ok(await page.locator('.x-window-header').getByText('zelGUI Test Application').isVisible());
  assert.equal(await page.title(), 'zelGUI Test Application');
  await page.close();
});

test('clicks reach their handler in order, numbered one by one', async () => {
  const { page, watch } = await openApp(browser, server);
  const bodies = eventBodies(page);
  for (const n of [1, 2, 3]) {
    await clickButton(page, 'Hello');
    await expectMessage(page, `Hello #${n}`);
  }
  const sequences = bodies.map((b) => parseInt(b.get('_seq_'), 16));
  assert.deepEqual(sequences, [0, 1, 2]);
  for (const body of bodies) {
    assert.equal(body.get('Evt'), 'click');
    assert.equal(body.get('_S_ID'), await sessionId(page));
    assert.equal(body.get('_f_'), null, 'nothing was re-sent');
  }
  assert.deepEqual(watch.problems(), []);
  await page.close();
});

test('a lost answer is re-sent and answered from the cache without running the handler again', async () => {
  const { page } = await openApp(browser, server);
  const bodies = eventBodies(page);
  await clickButton(page, 'Hello');
  await expectMessage(page, 'Hello #1');

  // The server handles the next event, but its answer never reaches the page.
  let dropped = false;
  await page.route('**/HandleEvent', async (route) => {
    if (dropped) return route.continue();
    dropped = true;
    await route.fetch();
    await route.abort('connectionreset');
  });
  await clickButton(page, 'Hello');
  await expectMessage(page, 'Hello #2');
  await page.unroute('**/HandleEvent');

  const [first, lost, resent] = bodies;
  assert.equal(bodies.length, 3);
  assert.equal(lost.get('_seq_'), '1');
  assert.equal(resent.get('_seq_'), lost.get('_seq_'));
  assert.equal(resent.get('_f_'), '1');
  assert.equal(first.get('_f_'), null);
  assert.match(await connectionLog(server), /Sequence sent from cache: +SeqId: 1\b/);

  // The handler ran once for the lost event: the next run is the third.
  await clickButton(page, 'Hello');
  await expectMessage(page, 'Hello #3');
  assert.equal(bodies.at(-1).get('_seq_'), '2');
  await page.close();
});

test('a handler waiting for a later event leaves the page working and resumes on that event', async () => {
  const { page, watch } = await openApp(browser, server);
  await clickButton(page, 'Wait');
  await page.locator('.x-btn').filter({ hasText: 'Waiting...' }).waitFor();

  // While the first handler waits, other events are handled.
  await clickButton(page, 'Hello');
  await expectMessage(page, 'Hello #1');

  await clickButton(page, 'Release');
  await expectMessage(page, 'resumed');
  await page.locator('.x-btn').filter({ hasText: /^Wait$/ }).waitFor();

  // Release without a waiting handler is an ordinary event.
  await clickButton(page, 'Release');
  await expectMessage(page, 'Nothing is waiting.');
  assert.deepEqual(watch.problems(), []);
  await page.close();
});

test('reloading the page of a session whose handler waits unwinds that handler first', async () => {
  const { page } = await openApp(browser, server);
  const id = await sessionId(page);
  await clickButton(page, 'Wait');
  await page.locator('.x-btn').filter({ hasText: 'Waiting...' }).waitFor();
  // The same session's first page again: its forms are made anew while the old handler waited.
  await page.goto(server.url + '?_S_ID=' + id);
  await page.waitForFunction(
    () => !!window.Ext && Ext.ComponentQuery.query('window[title="zelGUI Test Application"]').length === 1);
  assert.equal(await sessionId(page), id);
  await clickButton(page, 'Hello');
  await expectMessage(page, 'Hello #1');
  await page.close();
});

test('a session terminated by the server shows the termination page', async () => {
  const { page } = await openApp(browser, server);
  await clickButton(page, 'Terminate');
  await page.getByText('Web session terminated.').waitFor();
  const restart = page.getByRole('link', { name: 'Restart application' });
  assert.equal(await restart.getAttribute('href'), server.url);
  assert.equal(await page.locator('.x-window').count(), 0, 'the application is gone');
  await page.close();
});

test('cookies travel as headers on the page and as script on events', async () => {
  const { page, watch } = await openApp(browser, server);
  const pageResponse = watch.responses.get(server.url);
  assert.match((await pageResponse.allHeaders())['set-cookie'] ?? '', /^zel_page=shown; path=\//);
  assert.doesNotMatch(await pageResponse.text(), /document\.cookie=/);

  const answer = page.waitForResponse((r) => r.url().endsWith('/HandleEvent'));
  await clickButton(page, 'Cookie');
  await expectMessage(page, 'Cookie was [], now [v1]');
  const eventResponse = await answer;
  assert.match(await eventResponse.text(), /document\.cookie=/);
  assert.equal((await eventResponse.allHeaders())['set-cookie'], undefined);
  assert.match(await page.evaluate(() => document.cookie), /(^|; )zel_test=v1(;|$)/);

  // The next event brings the cookie back to the server.
  await clickButton(page, 'Cookie');
  await expectMessage(page, 'Cookie was [v1], now [v2]');
  await page.close();
});

test('a second browser gets a session of its own', async () => {
  const { page: first } = await openApp(browser, server);
  await clickButton(first, 'Hello');
  await expectMessage(first, 'Hello #1');
  await clickButton(first, 'Cookie');
  await expectMessage(first, 'Cookie was [], now [v1]');

  const other = await launchBrowser();
  try {
    const { page: second } = await openApp(other, server);
    assert.notEqual(await sessionId(second), await sessionId(first));
    await clickButton(second, 'Hello');
    await expectMessage(second, 'Hello #1');
    await clickButton(second, 'Cookie');
    await expectMessage(second, 'Cookie was [], now [v1]');
    const names = (await other.context.cookies()).map((c) => c.name).sort();
    assert.deepEqual(names, ['zel_page', 'zel_test']);
  } finally {
    await other.close();
  }
  await clickButton(first, 'Hello');
  await expectMessage(first, 'Hello #2');
  await first.close();
});
