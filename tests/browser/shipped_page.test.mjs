// The shipped server: "/" answers the bootstrap page, which shows the delivered application's main
// form: the bold label and the buttons "DENEME" and "DENEME2"; the seven panels (and the buttons in
// them) exist but stay hidden. The page loads without a console error or a failed request.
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

test('the first page shows the main form: label, two buttons, hidden panels', async () => {
  const page = await browser.newPage();
  const watch = watchPage(page);
  const dialogs = [];
  page.on('dialog', async (dialog) => {
    dialogs.push(dialog.message());
    await dialog.accept();
  });
  await page.goto(server.url);
  await page.waitForFunction(() => window.Ext && Ext.ComponentQuery && Ext.ComponentQuery.query('button').length > 0,
                             null, { timeout: 15000 });
  await page.waitForLoadState('networkidle');
  const seen = await page.evaluate(() => {
    const visible = (el) => !!el && el.offsetParent !== null && el.getBoundingClientRect().width > 0;
    const byText = (text) => [...document.querySelectorAll('*')].filter(
      (el) => el.childElementCount === 0 && el.textContent.trim() === text);
    const shown = (text) => byText(text).some(visible);
    const label = byText('In MainModule "EnableSynchronousOperations" property must be True').find(visible);
    const weight = label ? getComputedStyle(label).fontWeight : '';
    return {
      deneme: shown('DENEME'),
      deneme2: shown('DENEME2'),
      label: !!label,
      bold: weight === 'bold' || Number(weight) >= 700,
      hidden: ['ShowModal()', 'MessageDlg()', 'Prompt()', 'Nested Calls', 'Nested Forms', 'Nested Forms-2',
               'File Upload'].filter(shown),
    };
  });
  assert.deepEqual(dialogs, []);
  assert.deepEqual(seen, { deneme: true, deneme2: true, label: true, bold: true, hidden: [] });
  assert.deepEqual(watch.problems(), []);
  await page.close();
});
