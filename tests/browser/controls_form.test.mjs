// The test application's form built from the component model's controls ("/?form=controls"):
// nested containers with docked and anchored children laid out by the server, properties changed
// by handlers after render, a client event with parameters, and a container the server resizes.
// The browser's boxes must equal the bounds the server computed (published as zelServerBounds).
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

// Every control's box in the page relative to the form, and the server's bounds.
async function boxes(page) {
  return page.evaluate(() => {
    const form = window.CtlForm['@'];
    const ox = form.getX();
    const oy = form.getY();
    const seen = {};
    for (const name of Object.keys(zelServerBounds)) {
      const c = window.CtlForm[name];
      seen[name] = { x: c.getX() - ox, y: c.getY() - oy, w: c.getWidth(), h: c.getHeight() };
    }
    return { seen, server: zelServerBounds };
  });
}

test('controls lay out as the server aligned them and follow its changes', async () => {
  const { page, watch } = await openPage(browser, `${server.url}?form=controls`,
    () => !!window.CtlForm && !!window.CtlForm.Probe && window.CtlForm.Probe.rendered && !!window.zelServerBounds);

  const first = await boxes(page);
  assert.deepEqual(first.seen, first.server);
  assert.deepEqual(first.server.Inner, { x: 10, y: 50, w: 400, h: 240 }, 'docked between head and foot');
  assert.deepEqual(first.server.Corner, { x: 300, y: 240, w: 100, h: 40 });

  // A handler disables another control and changes its colour.
  await page.locator('.x-btn').filter({ hasText: 'Press' }).click();
  await page.waitForFunction(() => window.CtlForm.Target.isDisabled());
  const colour = await page.evaluate(() => getComputedStyle(window.CtlForm.Target.el.dom).backgroundColor);
  assert.equal(colour, 'rgb(0, 255, 0)');

  // A client event with parameters reaches its handler as typed values (right button at 12, 7).
  await page.evaluate(() => window.CtlForm.Probe.fireEvent('mousedown', window.CtlForm.Probe, 12, 7, 2));
  await page.waitForFunction(() => window.CtlForm.Probe.el.dom.title === '1:12:7');

  // The server resizes the outer container: its children are realigned in the page.
  await page.locator('.x-btn').filter({ hasText: 'Grow' }).click();
  await page.waitForFunction(() => zelServerBounds.Outer.w === 480);
  const grown = await boxes(page);
  assert.deepEqual(grown.server.Inner, { x: 10, y: 50, w: 480, h: 300 });
  assert.deepEqual(grown.server.Corner, { x: 380, y: 300, w: 100, h: 40 }, 'anchored right and bottom');
  assert.deepEqual(grown.seen, grown.server);

  assert.deepEqual(watch.problems(), []);
  await page.close();
});
