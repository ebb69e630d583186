// A button's load mask in the browser ("/?form=window" of the test application): while the
// button's slow handler runs on the server, its target (the form's window) is covered by a mask
// with the button's message; the mask goes when the answer has arrived.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launchBrowser, openPage } from './harness.mjs';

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

// The visible load masks of the page: their owner's title and their message.
function visibleMasks(page) {
  return page.evaluate(() => Ext.ComponentQuery.query('loadmask')
    .filter((m) => m.isVisible())
    .map((m) => ({ owner: m.target && m.target.title, msg: m.msg })));
}

test('a load mask covers the window while the slow handler runs and goes with its answer', async () => {
  const { page, watch } = await openPage(browser, `${server.url}?form=window`,
    () => !!window.WinForm && !!window.WinForm.Slow && Ext.ComponentQuery.query('window[title=Probe]').length === 1 &&
          Ext.ComponentQuery.query('window[title=Probe]')[0].isVisible());
  assert.deepEqual(await visibleMasks(page), []);

  const button = await page.evaluate(() => window.WinForm.Slow.id);
  await page.click(`#${button}`);
  await page.waitForFunction(() => Ext.ComponentQuery.query('loadmask').some((m) => m.isVisible()));
  assert.deepEqual(await visibleMasks(page), [{ owner: 'Probe', msg: 'Working...' }]);
  // The mask lies over the window's body: a click there reaches the mask, not the button.
  const covering = await page.evaluate((id) => {
    const r = Ext.getCmp(id).el.dom.getBoundingClientRect();
    const top = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    return !!top && !!top.closest('.x-mask');
  }, button);
  assert.equal(covering, true);
  assert.equal(await page.evaluate(() => window.zelSlowDone), undefined, 'the handler is still running');

  await page.waitForFunction(() => window.zelSlowDone === true);
  await page.waitForFunction(() => !Ext.ComponentQuery.query('loadmask').some((m) => m.isVisible()));

  assert.deepEqual(watch.consoleErrors, []);
  assert.deepEqual(watch.pageErrors, []);
  assert.deepEqual(watch.failedRequests, []);
});
