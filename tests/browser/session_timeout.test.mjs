// Session time-out in a real browser, against the test application started with a one-second
// session time-out: the idle session is purged, and the page's next event finds no session.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launchBrowser } from './harness.mjs';
import { openApp, clickButton, expectMessage, sessionId } from './session_app.mjs';

const PURGE_WAIT_MS = 20000;  // time-out (1 s) + purge interval (5 s), with room for a slow machine

let server;
let browser;

before(async () => {
  server = await startServer({ app: 'test', args: ['/sessiontimeout=1000'] });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

// Resolves once the server log holds the line; rejects after timeoutMs.
async function waitForLogLine(line, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if ((await server.log()).includes(line)) return;
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
  throw new Error(`the server did not log "${line}" within ${timeoutMs} ms\n${await server.diagnostics()}`);
}

test('an event of a timed-out session is refused as an invalid session', async () => {
  const { page } = await openApp(browser, server);
  const id = await sessionId(page);
  await waitForLogLine(`Session timed out: ${id}`, PURGE_WAIT_MS);
  await waitForLogLine(`Main module freed: ${id}`, PURGE_WAIT_MS);

  const answer = page.waitForResponse((r) => r.url().endsWith('/HandleEvent'));
  await clickButton(page, 'Hello');
  const response = await answer;
  assert.equal(response.status(), 500);
  assert.equal(await response.text(), 'Invalid session or session Timeout.');
  // The page shows the server's invalid-session message.
  await expectMessage(page, 'Invalid session or session Timeout.');

  // Loading the application again starts a new session. On a busy machine the new one-second
  // session may time out between its page and the click; then the page is loaded again.
  for (let attempt = 1; ; ++attempt) {
    await page.reload();
    await page.waitForFunction(() => typeof _S_ID === 'string' && !!window.Ext &&
      Ext.ComponentQuery.query('window[title="zelGUI Test Application"]').length === 1);
    assert.notEqual(await sessionId(page), id);
    await clickButton(page, 'Hello');
    const box = page.locator('.x-message-box');
    await box.getByText(/^(Hello #1|Invalid session or session Timeout\.)$/).waitFor();
    if (await box.getByText('Hello #1', { exact: true }).count() === 1 || attempt === 3) break;
  }
  await expectMessage(page, 'Hello #1');
  await page.close();
});

// Opens the application and starts a waiting handler. On a busy machine the one-second session may
// time out between its page and the click; then a new page is tried.
async function openWaitingSession() {
  for (let attempt = 1; ; ++attempt) {
    const { page } = await openApp(browser, server);
    const id = await sessionId(page);
    await clickButton(page, 'Wait');
    try {
      await page.locator('.x-btn').filter({ hasText: 'Waiting...' }).waitFor({ timeout: 10000 });
      return { page, id };
    } catch (error) {
      await page.close();
      if (attempt === 3) throw error;
    }
  }
}

test('a timed-out session whose handler waits for the browser is purged', async () => {
  const { page, id } = await openWaitingSession();
  // The purge ends the wait on the worker before the session's objects go.
  await waitForLogLine(`Session timed out: ${id}`, PURGE_WAIT_MS);
  await waitForLogLine(`Main module freed: ${id}`, PURGE_WAIT_MS);
  await page.close();
});
