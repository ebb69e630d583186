// The file upload dialog in the browser ("/?form=upload" of the test application, tests/browser_app/
// TestUploadForm.h): a real file chosen in the dialog's file field reaches the waiting handler,
// whose message names it and shows its text; a file over the component's limit is refused with the
// error box and the dialog stays; Cancel then ends the dialog without a file.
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

async function waitShown(page, title) {
  await page.waitForFunction((t) => {
    const w = Ext.ComponentQuery.query(`window[title=${t}]`)[0];
    return !!w && w.isVisible();
  }, title);
}

async function click(page, query) {
  const id = await page.evaluate((q) => Ext.ComponentQuery.query(q)[0].id, query);
  await page.locator(`#${id}`).click();
}

async function boxShows(page, text) {
  await page.waitForFunction((t) => Ext.Msg.isVisible() && Ext.Msg.msg.el.dom.innerHTML.includes(t), text);
}

async function answerBox(page) {
  const id = await page.evaluate(() => Ext.Msg.down('#ok').id);
  await page.locator(`#${id}`).click();
  await page.waitForFunction(() => !Ext.Msg.isVisible());
}

async function chooseFile(page, name, text) {
  const input = await page.evaluate(() => Ext.ComponentQuery.query('filefield')[0].fileInputEl.dom.id);
  await page.locator(`#${input}`).setInputFiles({ name, mimeType: 'text/plain', buffer: Buffer.from(text) });
}

test('a chosen file reaches the handler, an oversized one is refused, Cancel ends without a file', async () => {
  const { page, watch } = await openPage(browser, `${server.url}?form=upload`,
    () => !!window.UploadMain && !!window.UploadMain.Send && window.UploadMain.Send.isVisible());

  await click(page, 'window[title=UploadMain] button[text=Send]');
  await waitShown(page, 'Upload');
  assert.equal(await page.evaluate(() => Ext.ComponentQuery.query('filefield')[0].fileInputEl.dom.accept), '.txt;.csv');
  await chooseFile(page, 'hello # 1.txt', 'hello upload');
  await click(page, 'window[title=Upload] button[text=Upload]');
  await boxShows(page, 'Uploaded hello # 1.txt, 12 bytes: hello upload');
  await page.waitForFunction(() => Ext.ComponentQuery.query('window[title=Upload]').every((w) => !w.isVisible()));
  await answerBox(page);

  await click(page, 'window[title=UploadMain] button[text=Send]');
  await waitShown(page, 'Upload');
  await chooseFile(page, 'big.txt', 'x'.repeat(1001));
  await click(page, 'window[title=Upload] button[text=Upload]');
  await boxShows(page, 'File is bigger than maximum allowed size');
  assert.ok(await page.evaluate(() => Ext.Msg.el.dom.innerText.includes('Upload Error')));
  await answerBox(page);
  await click(page, 'window[title=Upload] button[text=Cancel]');
  await boxShows(page, 'No file');
  await answerBox(page);

  assert.deepEqual(watch.consoleErrors, []);
  assert.deepEqual(watch.pageErrors, []);
  assert.deepEqual(watch.failedRequests, []);
});
