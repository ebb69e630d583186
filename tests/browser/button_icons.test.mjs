// Button icons from image lists in the browser ("/?form=icons" of the test application): each
// icon's request answers 200 with an image, Chromium decodes it to the icon's pixels (red with a
// green top-left pixel, so a PNG made from the bottom-up bitmap must be the right way up), and the
// icon is drawn in its button where its IconAlign puts it, with our icon class applied.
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

// Each button's icon as the page shows it: URL, class, boxes relative to the button, the image's
// decoded size and two pixels.
function icons(page) {
  return page.evaluate(async () => {
    const result = {};
    for (const name of ['IcoLeft', 'PngTop', 'NoText']) {
      const button = window.IconForm[name];
      const iconEl = button.btnIconEl.dom;
      const box = iconEl.getBoundingClientRect();
      const own = button.el.dom.getBoundingClientRect();
      const text = button.btnInnerEl.dom.getBoundingClientRect();
      const image = new Image();
      image.src = button.icon;
      await image.decode();
      const canvas = document.createElement('canvas');
      canvas.width = image.naturalWidth;
      canvas.height = image.naturalHeight;
      const context = canvas.getContext('2d');
      context.drawImage(image, 0, 0);
      const pixel = (x, y) => [...context.getImageData(x, y, 1, 1).data].join(',');
      const style = getComputedStyle(iconEl);
      result[name] = {
        url: button.icon,
        cls: [...iconEl.classList].filter((c) => c.startsWith('x-zel-btn-icon-')),
        drawn: style.backgroundImage.includes(button.icon) && style.backgroundSize === 'contain' &&
               style.backgroundRepeat === 'no-repeat',
        natural: [image.naturalWidth, image.naturalHeight],
        topLeft: pixel(0, 0),
        middle: pixel(8, 8),
        // The image as drawn: scaled to fit the icon element ("contain"), centred in it.
        icon: (() => {
          const scale = Math.min(box.width / image.naturalWidth, box.height / image.naturalHeight);
          const w = image.naturalWidth * scale;
          const h = image.naturalHeight * scale;
          return { x: box.left - own.left + (box.width - w) / 2, y: box.top - own.top + (box.height - h) / 2, w, h };
        })(),
        button: { w: own.width, h: own.height },
        text: { x: text.left - own.left, y: text.top - own.top, w: text.width, h: text.height },
      };
    }
    return result;
  });
}

test('image-list icons load, decode to their pixels and sit where IconAlign puts them', async () => {
  const { page, watch } = await openPage(browser, `${server.url}?form=icons`,
    () => !!window.IconForm && !!window.IconForm.NoText && window.IconForm.NoText.rendered &&
          Ext.ComponentQuery.query('window[title=Icons]')[0].isVisible());
  await page.waitForLoadState('networkidle');
  const seen = await icons(page);

  // Each URL answered 200 with an image of its kind.
  const kinds = { IcoLeft: /\.ico$/, PngTop: /\.png$/, NoText: /\.png$/ };
  for (const [name, icon] of Object.entries(seen)) {
    assert.match(icon.url, kinds[name], name);
    const response = await page.request.get(new URL(icon.url, server.url).href);
    assert.equal(response.status(), 200, name);
    assert.match(response.headers()['content-type'], /^image\//, name);
    const body = await response.body();
    if (name !== 'IcoLeft') assert.equal(body.subarray(0, 8).toString('latin1'), '\x89PNG\r\n\x1a\n', name);
  }

  for (const [name, icon] of Object.entries(seen)) {
    assert.deepEqual({ name, natural: icon.natural, topLeft: icon.topLeft, middle: icon.middle, drawn: icon.drawn },
                     { name, natural: [16, 16], topLeft: '0,255,0,255', middle: '255,0,0,255', drawn: true });
    assert.deepEqual({ name, w: icon.icon.w, h: icon.icon.h }, { name, w: 16, h: 16 }, 'drawn at 16 x 16');
  }
  assert.deepEqual(seen.IcoLeft.cls, ['x-zel-btn-icon-left']);
  assert.deepEqual(seen.PngTop.cls, ['x-zel-btn-icon-top']);
  assert.deepEqual(seen.NoText.cls, ['x-zel-btn-icon-notext']);

  const centre = (box) => ({ x: box.x + box.w / 2, y: box.y + box.h / 2 });
  const near = (a, b) => Math.abs(a - b) <= 1;
  // Left: before the caption, both on the button's middle line.
  const left = seen.IcoLeft;
  assert.ok(left.icon.x + left.icon.w <= left.text.x + 1, `icon left of the caption: ${JSON.stringify(left)}`);
  assert.ok(near(centre(left.icon).y, left.button.h / 2), `icon on the middle line: ${JSON.stringify(left)}`);
  // Top: above the caption, both centred across the button.
  const top = seen.PngTop;
  assert.ok(top.icon.y + top.icon.h <= top.text.y + 1, `icon above the caption: ${JSON.stringify(top)}`);
  assert.ok(near(centre(top.icon).x, top.button.w / 2), `icon centred: ${JSON.stringify(top)}`);
  // No caption: the icon in the button's middle.
  const alone = seen.NoText;
  assert.ok(near(centre(alone.icon).x, alone.button.w / 2) && near(centre(alone.icon).y, alone.button.h / 2),
            `icon in the middle: ${JSON.stringify(alone)}`);

  assert.deepEqual(watch.problems(), []);
  await page.close();
});
