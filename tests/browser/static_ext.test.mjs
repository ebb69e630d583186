// Ext JS served as static files: the library, a theme and its style sheets load cleanly, with
// the compression and content types the browser needs.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launchBrowser, openPage } from './harness.mjs';

let server;
let browser;

before(async () => {
  server = await startServer({ files: ['exttest.html'] });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

function responseFor(watch, suffix) {
  const found = [...watch.responses.values()].find((r) => new URL(r.url()).pathname.endsWith(suffix));
  assert.ok(found, `no response for ${suffix}`);
  return found;
}

test('an Ext JS window with a button renders from static files', async () => {
  const { page, watch } = await openPage(browser, `${server.url}files/exttest.html`,
                                         () => window.zelTestReady === true);
  await page.waitForLoadState('networkidle');

  assert.deepEqual(watch.problems(), []);
  assert.ok(await page.locator('#testWindow').isVisible(), 'window visible');
  assert.ok(await page.locator('#testButton').isVisible(), 'button visible');
  assert.ok(await page.getByText('Press me').isVisible(), 'button text visible');
  // The theme script ran: without it Ext does not know its theme and lays out wrongly.
  assert.equal(await page.evaluate(() => Ext.theme && Ext.theme.name), 'Neptune');

  const extAll = await responseFor(watch, '/ext-6.2.0.981/ext-all.js').allHeaders();
  assert.equal(extAll['content-encoding'], 'gzip');
  assert.equal(extAll['content-type'], 'text/javascript; charset=utf-8');

  const styleSheets = [...watch.responses.values()].filter((r) => r.url().endsWith('.css'));
  for (const sheet of styleSheets) {
    assert.equal((await sheet.allHeaders())['content-type'], 'text/css; charset=utf-8', sheet.url());
  }
  assert.ok(styleSheets.length >= 3, 'the shim and both theme parts were loaded');
  await page.close();
});
