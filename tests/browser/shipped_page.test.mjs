// The shipped server before any application form exists: "/" answers the bootstrap page, which
// loads cleanly and reports the missing main form as its alert.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launchBrowser, watchPage } from './harness.mjs';

let server;
let browser;

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

test('the first page loads and shows the missing main form as its alert', async () => {
  const page = await browser.newPage();
  const watch = watchPage(page);
  const alerted = new Promise((resolve) => {
    page.on('dialog', async (dialog) => {
      resolve(dialog.message());
      await dialog.accept();
    });
  });
  await page.goto(server.url);
  assert.equal(await alerted, 'Application MainForm not found.');
  await page.waitForLoadState('networkidle');
  assert.deepEqual(watch.problems(), []);
  assert.equal(await page.evaluate(() => typeof Ext.application), 'function');
  await page.close();
});
