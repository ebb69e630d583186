// The delivered application in Chromium against the shipped server: every flow of its main form,
// click by click with the mouse, and what the page shows after each step. The server starts with
// /demo=all, which shows the seven panels stored hidden (the server takes no click of a hidden
// button). No console error, no failed request, no alert in any flow.
//
// A flow is a list of [action, shows] steps (the same language as the in-process flows of
// tests/app/DemoFlowsTest.cpp):
//   action: "click <button of the main form>", "press <caption of a button of the top window>",
//           "answer <button id>[ <typed text>]", "close" (the top window's close tool),
//           "type <text>" (into ZelForm1's edit), "drag <form>" (its window 700 pixels to the right)
//   shows:  "<form>> <box text>" (the box; the browser checks its text), "[<form>]" (that modal
//           window on top, no box), "done" (no box, no modal window)
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import path from 'node:path';
import { startServer, launchBrowser, openPage } from './harness.mjs';

let server;
let browser;

before(async () => {
  server = await startServer({ args: ['/demo=all'] });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

const showOfZelForm1 = [['answer yes', 'ZelForm1> Yes'], ['answer ok', '[ZelForm1]']];

const showModalPass = (close, result, edit) => [[close, `MainForm> ${result}`], ['answer ok', `MainForm> Done, ${edit}`]];

const flows = {
  'MessageDlg() Yes': [['click ZelButton2', 'MainForm> Test'], ['answer yes', 'MainForm> Yes'], ['answer ok', 'done']],
  'MessageDlg() No': [['click ZelButton2', 'MainForm> Test'], ['answer no', 'MainForm> No'], ['answer ok', 'done']],
  'MessageDlg() Cancel': [['click ZelButton2', 'MainForm> Test'], ['answer cancel', 'MainForm> Cancel'],
                          ['answer ok', 'done']],
  'Prompt() Yes': [['click ZelButton3', 'MainForm> Please type something?'],
                   ['answer yes first line\nsecond line', 'MainForm> Result: first line<br>second line'],
                   ['answer ok', 'done']],
  'Prompt() No': [['click ZelButton3', 'MainForm> Please type something?'], ['answer no typed', 'done']],
  'Prompt() Cancel': [['click ZelButton3', 'MainForm> Please type something?'], ['answer cancel', 'done']],
  'Nested Calls': [['click ZelButton4', 'ZelForm1> Test'], ...showOfZelForm1,
                   ['type typed', '[ZelForm1]'],
                   ['press OK', 'MainForm> Please type something?'],
                   ['answer yes prompt text', 'MainForm> Continue?'],
                   ['answer yes', 'MainForm> Result: prompt text typed'],
                   ['answer ok', 'done']],
  'Nested Forms stopped at the second form': [['click ZelButton5', 'ZelForm1> Test'], ...showOfZelForm1,
                                              ['press OK', '[ZelForm2]'], ['press Cancel', 'done']],
  'Nested Forms to "All shown!"': [['click ZelButton5', 'ZelForm1> Test'], ...showOfZelForm1,
                                   ['press OK', '[ZelForm2]'], ['press OK', '[ZelForm3]'],
                                   ['press OK', '[ZelForm4]'], ['press OK', 'MainForm> All shown!'],
                                   ['answer ok', 'done']],
  'Nested Forms-2 closed at ZelForm6': [['click ZelButton6', '[ZelForm5]'], ['press Next Form', '[ZelForm6]'],
                                        ['press Close', '[ZelForm5]'], ['press Close', 'MainForm> Completed'],
                                        ['answer ok', 'done']],
  'Nested Forms-2 four deep': [['click ZelButton6', '[ZelForm5]'], ['press Next Form', '[ZelForm6]'],
                               ['press Next Form', '[ZelForm7]'], ['press Next Form', '[ZelForm8]'],
                               ['press Close', '[ZelForm7]'], ['press Close', '[ZelForm6]'],
                               ['press Close', '[ZelForm5]'], ['press Close', 'MainForm> Completed'],
                               ['answer ok', 'done']],
  'ShowModal() four passes': [['click ZelButton1', 'ZelForm1> Test'], ...showOfZelForm1,
                              ['type first', '[ZelForm1]'],
                              ...showModalPass('press OK', 'OK', 'first'),
                              ['answer ok', 'ZelForm1> Test'], ['answer cancel', 'ZelForm1> Cancel'],
                              ['answer ok', '[ZelForm1]'],
                              ...showModalPass('press Cancel', 'Cancel', 'first'),
                              ['answer ok', 'ZelForm1> Test'], ['answer no', 'ZelForm1> No'], ['answer ok', '[ZelForm1]'],
                              ...showModalPass('close', 'None', 'first'),
                              ['answer ok', 'ZelForm1> Test'], ...showOfZelForm1,
                              ['type fourth', '[ZelForm1]'],
                              ...showModalPass('press OK', 'OK', 'fourth'), ['answer ok', 'done']],
  'DENEME': [['click ZelButton8', 'ZelForm1> Test'], ...showOfZelForm1, ['press OK', 'done']],
};

// "DENEME2" on a fresh session shows ZelForm1 (its OnShow asks first, then listele); ZelForm1 stays
// shown, so the next "DENEME2" asks once. ZelForm1 covers "DENEME2": the user drags it aside first.
const deneme2Fresh = [['click ZelButton9', 'ZelForm1> Test'], ['answer no', 'ZelForm1> No'],
                      ['answer ok', 'ZelForm1> Test'], ['answer cancel', 'ZelForm1> Cancel'], ['answer ok', 'done']];
const deneme2Again = [['drag ZelForm1', 'done'], ['click ZelButton9', 'ZelForm1> Test'], ['answer yes', 'ZelForm1> Yes'],
                      ['answer ok', 'done']];

// --- The page's side of the steps

// Helpers the test puts into the page once it has loaded: the shown window on top (the message box
// aside), what the page shows in the flows' terms (a box by its text only: "> <text>"), and
// whether no event request is on its way.
function installPageHelpers() {
  window.zelTestTop = () => {
    const shown = Ext.ComponentQuery.query('window').filter((w) => w !== Ext.Msg && w.isVisible());
    shown.sort((a, b) => a.el.getZIndex() - b.el.getZIndex());
    return shown.length ? shown[shown.length - 1] : null;
  };
  window.zelTestShows = () => {
    if (Ext.Msg.isVisible()) return `> ${Ext.Msg.msg.el.dom.innerHTML}`;
    const top = window.zelTestTop();
    return top && top.modal ? `[${top.title}]` : 'done';
  };
  window.zelTestIdle = () => !zelQueue.current && zelQueue.pending.length === 0;
}

// The flows' "shows" as the browser can check it: a box by its text only.
const expected = (shows) => (shows.startsWith('[') || shows === 'done' ? shows : shows.slice(shows.indexOf('>')));

async function clickId(page, id) {
  await page.locator(`#${id}`).click();
}

async function act(page, action) {
  const [verb, ...words] = action.split(' ');
  const rest = words.join(' ');
  if (verb === 'click') {
    await clickId(page, await page.evaluate((name) => window.MainForm[name].id, rest));
  } else if (verb === 'press') {
    await clickId(page, await page.evaluate((caption) => zelTestTop().down(`button[text=${caption}]`).id, rest));
  } else if (verb === 'answer') {
    const [button, ...typed] = rest.split(' ');
    if (typed.length) {
      // A multi-line prompt types into the box's text area, a single-line one into its field.
      const field = await page.evaluate(() =>
        (Ext.Msg.textArea.isVisible() ? Ext.Msg.textArea : Ext.Msg.textField).inputEl.dom.id);
      await page.locator(`#${field}`).fill(typed.join(' '));
    }
    await clickId(page, await page.evaluate((b) => Ext.Msg.down(`#${b}`).id, button));
  } else if (verb === 'close') {
    await clickId(page, await page.evaluate(() => zelTestTop().down('tool[type=close]').id));
  } else if (verb === 'type') {
    // Typed over the whole text; the window's first focus may still move the caret, so until the
    // field holds just this text.
    const field = page.locator(`#${await page.evaluate(() => window.ZelForm1.ZelEdit1.inputEl.dom.id)}`);
    for (let attempt = 0; attempt < 5 && (await field.inputValue()) !== rest; ++attempt) {
      await field.fill(rest);
      await page.waitForTimeout(100);
    }
    assert.equal(await field.inputValue(), rest);
  } else if (verb === 'drag') {
    const header = await page.evaluate((title) => {
      const r = Ext.ComponentQuery.query(`window[title=${title}]`)[0].header.el.dom.getBoundingClientRect();
      return { x: r.left + 40, y: r.top + r.height / 2 };
    }, rest);
    await page.mouse.move(header.x, header.y);
    await page.mouse.down();
    await page.mouse.move(header.x + 700, header.y, { steps: 10 });
    await page.mouse.up();
  } else {
    throw new Error(`unknown action ${action}`);
  }
}

async function runFlow(page, name, steps) {
  for (const [index, [action, shows]] of steps.entries()) {
    await act(page, action);
    const want = expected(shows);
    try {
      await page.waitForFunction((w) => zelTestIdle() && zelTestShows() === w, want, { timeout: 10000 });
    } catch {
      const seen = await page.evaluate(() => zelTestShows());
      assert.fail(`${name}, step ${index + 1} (${action}): the page shows "${seen}", expected "${want}"`);
    }
  }
}

async function openMainPage() {
  const opened = await openPage(browser, server.url,
    () => !!window.MainForm && !!window.MainForm.ZelButton9 && window.MainForm.ZelButton9.isVisible());
  await opened.page.evaluate(installPageHelpers);
  const alerts = [];
  opened.page.on('dialog', async (dialog) => {
    alerts.push(dialog.message());
    await dialog.accept();
  });
  return { ...opened, alerts };
}

function assertClean({ watch, alerts }) {
  assert.deepEqual(alerts, []);
  assert.deepEqual(watch.consoleErrors, []);
  assert.deepEqual(watch.pageErrors, []);
  assert.deepEqual(watch.failedRequests, []);
}

test('every flow of the main form\'s buttons, one after another in one session', async () => {
  const opened = await openMainPage();
  const hidden = await opened.page.evaluate(() =>
    [1, 2, 3, 4, 5, 6, 7].map((i) => `ZelButton${i}`).filter((name) => !window.MainForm[name].isVisible(true)));
  assert.deepEqual(hidden, [], 'the panels /demo=all shows');
  for (const [name, steps] of Object.entries(flows)) {
    await runFlow(opened.page, name, steps);
    assertClean(opened);
  }
  await opened.page.close();
});

test('"DENEME2" on a fresh session, then again once ZelForm1 is shown', async () => {
  const opened = await openMainPage();
  await runFlow(opened.page, 'DENEME2 on a fresh session', deneme2Fresh);
  assert.ok(await opened.page.evaluate(() => Ext.ComponentQuery.query('window[title=ZelForm1]').some((w) => w.isVisible())));
  await runFlow(opened.page, 'DENEME2 again', deneme2Again);
  assertClean(opened);
  await opened.page.close();
});

test('"File Upload": a real file arrives whole and the message names it; Cancel ends without one', async () => {
  const opened = await openMainPage();
  const { page } = opened;
  const bytes = Buffer.from('first line\r\nsecond line\u0000\u00ff', 'latin1');
  await runFlow(page, 'File Upload', [['click ZelButton7', '[Upload]']]);
  const input = await page.evaluate(() => Ext.ComponentQuery.query('filefield')[0].fileInputEl.dom.id);
  await page.locator(`#${input}`).setInputFiles({ name: 'report 1.txt', mimeType: 'text/plain', buffer: bytes });
  await clickId(page, await page.evaluate(() => zelTestTop().down('button[text=Upload]').id));
  await page.waitForFunction(() => zelTestIdle() && Ext.Msg.isVisible(), null, { timeout: 10000 });
  const shown = await page.evaluate(() => Ext.Msg.msg.el.dom.innerHTML);
  const head = 'File upload completed.<br><br>Filename: report 1.txt<br><br>Temporary file is located under:';
  assert.ok(shown.startsWith(head), shown);
  const written = shown.slice(head.length);
  // Relative to the server root: no answer names a folder of the server.
  assert.ok(!path.isAbsolute(written) && !written.includes(server.dir), written);
  assert.deepEqual(await fs.readFile(path.join(server.dir, written)), bytes);
  await runFlow(page, 'File Upload', [['answer ok', 'done']]);
  await runFlow(page, 'File Upload cancelled', [['click ZelButton7', '[Upload]'], ['press Cancel', 'done']]);
  assertClean(opened);
  await opened.page.close();
});
