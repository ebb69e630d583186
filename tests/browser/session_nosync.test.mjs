// The test application with synchronous operations off (/sync=0): events run on the request
// thread without a worker, so a handler cannot wait, and everything else works as before.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launchBrowser } from './harness.mjs';
import { openApp, clickButton, expectMessage, eventBodies } from './session_app.mjs';

let server;
let browser;

before(async () => {
  server = await startServer({ app: 'test', args: ['/sync=0'] });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

test('without synchronous operations handlers run at once and cannot wait', async () => {
  const { page, watch } = await openApp(browser, server);
  const bodies = eventBodies(page);
  await clickButton(page, 'Wait');
  await expectMessage(page, 'Synchronous operations are off.');
  await clickButton(page, 'Hello');
  await expectMessage(page, 'Hello #1');
  await clickButton(page, 'Terminate');
  await page.getByText('Web session terminated.').waitFor();
  assert.deepEqual(bodies.map((b) => b.get('_seq_')), ['0', '1', '2']);
  assert.deepEqual(watch.problems(), []);
  await page.close();
});
