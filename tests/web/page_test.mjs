// The web page in headless Chromium, against the native program:
//   node page_test.mjs SITE_DIR NATIVE_PROGRAM OUTPUT_DIR
// Serves SITE_DIR with the project's server (cross-origin isolated), then
// - on the simulated clock at 80 x 50, for the threaded and the
//   single-thread module, each painted by WebGL2 and by canvas 2D: compares
//   the canvas's pixels at two show times with the native --snapshot cell by
//   cell, the song's samples with the native --wav, and checks the running
//   AudioContext;
// - without the isolation headers: the single-thread module loads;
// - the title card offers the site's shows with the native --shows' lengths
//   and chapter counts, by mouse, keyboard and touch; a visit fetches only
//   the blob of the show it plays; ?show=orrery (with #t=) plays the second
//   show, its song and pictures the native program's for --show orrery;
// - another show: the authoring guide's example dropped on the card plays
//   (its song is the native program's for that file), a broken file leaves
//   the show there was with the loader's message, and ?content= names only
//   files of the site;
// - in a phone's viewport with touch: the title card fits, a tap starts the
//   show and its song, the picture fills the width and refills it in
//   landscape;
// - the player: `#t=` opens the show there, its first picture the native
//   program's at that time started there; Space holds picture and song,
//   the arrows, the timeline, m and q act; screenshots with the control bar;
// - on the real clock: prints frames per second and where a frame's time
//   goes for the windows the page is judged by (measures, not checks), the
//   grid the page chose, and checks the frame-rate title, a resize and
//   Escape with its fade-out;
// - prints the site's weight, and fails on any console error.
// The native show computes in round-toward-zero, which WebAssembly cannot:
// the pictures are allowed a few differing cells, counted and printed.
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {describeMeasure, launchBrowser, measureShow, openPage, serveSite, siteWeight} from './page_driver.mjs';

const [siteDir, nativeProgram, outputDir] = process.argv.slice(2);
if (!outputDir) {
    console.error('usage: node page_test.mjs SITE_DIR NATIVE_PROGRAM OUTPUT_DIR');
    process.exit(2);
}
fs.mkdirSync(outputDir, {recursive: true});

const SHOW_TIMES = [10000, 60000];  // ms; multiples of the 40 ms frame
const CELL_WIDTH = 8, CELL_HEIGHT = 16;
const DESIGNED = {width: 640, height: 800};  // 80 x 50 cells of 8 x 16 pixels
const failures = [];
function check(condition, message)
{
    console.log((condition ? 'ok   ' : 'FAIL ') + message);
    if (!condition)
        failures.push(message);
}
const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));

// The native program's answers: snapshots in the page's colours, the song.
const nativeDir = fs.mkdtempSync(path.join(os.tmpdir(), 'shadeshow-native-'));
const seconds = SHOW_TIMES.map(ms => String(ms / 1000));
execFileSync(nativeProgram, ['--snapshot', seconds.join(','), '--out', nativeDir, '--colors', 'truecolor'],
             {stdio: 'ignore'});
execFileSync(nativeProgram, ['--wav', path.join(nativeDir, 'song.wav')], {stdio: 'ignore'});
// Where the page's `#t=` lands: the show started there, its exposure warmed up there.
const SEEK_MS = 77000;
execFileSync(nativeProgram, ['--snapshot', String(SEEK_MS / 1000), '--from', String(SEEK_MS / 1000), '--replay', '0',
                             '--out', path.join(nativeDir, 'from'), '--colors', 'truecolor'], {stdio: 'ignore'});
// The second show: at the first show time from the start, and at SECOND_SEEK_MS started there.
const SECOND = 'orrery', SECOND_SEEK_MS = 60000;
execFileSync(nativeProgram, ['--show', SECOND, '--snapshot', String(SHOW_TIMES[0] / 1000), '--out',
                             path.join(nativeDir, SECOND), '--colors', 'truecolor'], {stdio: 'ignore'});
execFileSync(nativeProgram, ['--show', SECOND, '--snapshot', String(SECOND_SEEK_MS / 1000), '--from',
                             String(SECOND_SEEK_MS / 1000), '--replay', '0', '--out', path.join(nativeDir, SECOND, 'from'),
                             '--colors', 'truecolor'], {stdio: 'ignore'});
execFileSync(nativeProgram, ['--show', SECOND, '--wav', path.join(nativeDir, SECOND, 'song.wav')], {stdio: 'ignore'});
// "tour     3:02  7 chapters  (the default)": what the card must say of each show.
const nativeShows = execFileSync(nativeProgram, ['--shows'], {encoding: 'utf8'}).trim().split('\n').map(line => {
    const [, name, length, chapters] = /^(\S+)\s+(\d+:\d\d)\s+(\d+) chapters/.exec(line);
    return {name, length, chapters: Number(chapters)};
});

function wavSamples(file)
{
    const bytes = fs.readFileSync(file);
    const data = bytes.indexOf('data', 12);
    const size = bytes.readUInt32LE(data + 4);
    const copy = new Uint8Array(bytes.subarray(data + 8, data + 8 + size));
    return new Int16Array(copy.buffer);
}

// FNV-1a over each second of 16-bit values, as the page computes it below.
const BLOCK = 44100 * 2;
function blockHashes(samples)
{
    const hashes = [];
    for (let start = 0; start < samples.length; start += BLOCK) {
        let hash = 0x811c9dc5;
        const end = Math.min(samples.length, start + BLOCK);
        for (let i = start; i < end; ++i)
            hash = Math.imul(hash ^ (samples[i] & 0xffff), 0x01000193) >>> 0;
        hashes.push(hash);
    }
    return hashes;
}

const native = wavSamples(path.join(nativeDir, 'song.wav'));
const secondNative = wavSamples(path.join(nativeDir, SECOND, 'song.wav'));

async function compareSong(page, label, native)
{
    const nativeHashes = blockHashes(native);
    const pageSong = await page.evaluate(BLOCK => {
        const length = shadeshow.song.length * 2;
        const samples = new Int16Array(shadeshow.songSamples().slice());
        const hashes = [];
        for (let start = 0; start < length; start += BLOCK) {
            let hash = 0x811c9dc5;
            const end = Math.min(length, start + BLOCK);
            for (let i = start; i < end; ++i)
                hash = Math.imul(hash ^ (samples[i] & 0xffff), 0x01000193) >>> 0;
            hashes.push(hash);
        }
        return {length, hashes};
    }, BLOCK);
    check(pageSong.length === native.length,
          `${label}: song of ${pageSong.length / 2} stereo frames, as the native ${native.length / 2}`);
    let differingSamples = 0;
    for (let block = 0; block < nativeHashes.length; ++block) {
        if (pageSong.hashes[block] === nativeHashes[block])
            continue;
        const start = block * BLOCK, end = Math.min(native.length, start + BLOCK);
        const values = await page.evaluate((start, end) => Array.from(shadeshow.songSamples().slice(start, end)),
                                           start, end);
        for (let i = start; i < end; ++i)
            differingSamples += values[i - start] !== native[i] ? 1 : 0;
    }
    check(differingSamples === 0, `${label}: the song is the native song, sample for sample ` +
                                  `(${differingSamples} of ${native.length} differ)`);
}

// Cells of the page's canvas, as shown, whose 8 x 16 pixels differ from the PNG's.
async function differingCells(page, png)
{
    const url = 'data:image/png;base64,' + fs.readFileSync(png).toString('base64');
    return page.evaluate(async (url, cellWidth, cellHeight) => {
        const image = new Image();
        image.src = url;
        await image.decode();
        const shown = shadeshow.read();
        if (image.width !== shown.width || image.height !== shown.height)
            return {cells: 0, differing: -1, size: `${shown.width} x ${shown.height}`};
        const scratch = document.createElement('canvas');
        scratch.width = image.width;
        scratch.height = image.height;
        const context = scratch.getContext('2d');
        context.drawImage(image, 0, 0);
        const want = context.getImageData(0, 0, image.width, image.height).data;
        const got = shown.pixels;
        const columns = image.width / cellWidth, rows = image.height / cellHeight;
        let differing = 0;
        for (let row = 0; row < rows; ++row)
            for (let column = 0; column < columns; ++column) {
                let same = true;
                for (let y = 0; y < cellHeight && same; ++y) {
                    const at = ((row * cellHeight + y) * image.width + column * cellWidth) * 4;
                    for (let x = 0; x < cellWidth * 4 && same; ++x)
                        same = want[at + x] === got[at + x];
                }
                differing += same ? 0 : 1;
            }
        return {cells: columns * rows, differing};
    }, url, CELL_WIDTH, CELL_HEIGHT);
}

const consoleErrors = [];
const site = await serveSite(siteDir);
const plainSite = await serveSite(siteDir, {plain: true});
const browser = await launchBrowser();

// The designed picture on the simulated clock, in one module and painter.
async function designedPictures(threads, paint)
{
    const label = `${threads > 1 ? 'threaded' : 'single-thread'} module, ${paint}`;
    const query = `index.html?size=80x50&clock=simulated&threads=${threads}&paint=${paint}&pauseAt=` +
                  SHOW_TIMES.join(',');
    const page = await openPage(browser, site.base + query, DESIGNED, consoleErrors);
    const loaded = await page.evaluate(() => ({module: shadeshow.module, paint: shadeshow.paint,
                                               threads: shadeshow.threads}));
    check(loaded.module === (threads > 1 ? 'shadeshow-threads.js' : 'shadeshow.js') && loaded.paint === paint &&
          loaded.threads === threads, `${label}: loaded ${loaded.module}, ${loaded.threads} threads, ${loaded.paint}`);
    if (paint === '2d')
        await compareSong(page, label, native);
    await page.click('#start');
    for (const [index, ms] of SHOW_TIMES.entries()) {
        await page.waitForFunction(ms => shadeshow.paused === ms, {timeout: 300000, polling: 50}, ms);
        if (index === 0) {
            const audio = await page.evaluate(() => ({state: shadeshow.audio.state, length: shadeshow.song.length}));
            check(audio.state === 'running' && audio.length === native.length / 2,
                  `${label}: AudioContext ${audio.state}, song buffer of ${audio.length} frames`);
        }
        const shot = path.join(outputDir, `page-${threads > 1 ? 'threads' : 'single'}-${paint}-${ms / 1000}s.png`);
        await page.screenshot({path: shot});
        const result = await differingCells(page, path.join(nativeDir, `snapshot-${ms / 1000}.png`));
        console.log(`${label} at ${ms / 1000} s: ${result.differing} of ${result.cells} cells differ from the ` +
                    `native snapshot ${result.size ? '(canvas ' + result.size + ')' : ''}`);
        check(result.differing >= 0 && result.differing <= result.cells / 10,
              `${label} at ${ms / 1000} s: most cells are the native snapshot's`);
        await page.evaluate(() => shadeshowResume());
    }
    await page.close();
}

// The .bin files a page fetches, as they are asked for.
function blobRequests(page)
{
    const asked = [];
    page.on('request', request => {
        const name = new URL(request.url()).pathname.split('/').pop();
        if (name.endsWith('.bin'))
            asked.push(name);
    });
    return asked;
}

async function openCounting(url, viewport)
{
    const page = await browser.newPage();
    const asked = blobRequests(page);
    await page.setViewport(viewport);
    page.on('console', message => {
        if (message.type() === 'error')
            consoleErrors.push(message.text());
    });
    page.on('pageerror', error => consoleErrors.push(error.message));
    await page.goto(url, {waitUntil: 'load'});
    await page.waitForFunction(() => !document.getElementById('start').disabled, {timeout: 180000});
    return {page, asked};
}

// What the card offers: each show's name, summary and whether it is chosen;
// the address; the prepared song's length.
function cardState(page)
{
    return page.evaluate(() => ({
        shows: Array.from(document.querySelectorAll('#shows label'), label => ({
            name: label.querySelector('.name').textContent, about: label.querySelector('.about').textContent,
            checked: label.querySelector('input').checked})),
        search: location.search, hash: location.hash, frames: shadeshow.song.length,
        listed: !document.getElementById('shows').hidden}));
}

// Waits until the show named is chosen in the address and prepared.
async function waitPrepared(page, name)
{
    await page.waitForFunction(name => location.search.includes('show=' + name) &&
                                       !document.getElementById('start').disabled, {timeout: 120000}, name);
}

// The card at 1920 x 1080: both shows as the native --shows lists them, the
// first chosen and only its blob fetched; the keyboard and the mouse choose.
async function showCard()
{
    const {page, asked} = await openCounting(site.base + 'index.html?size=80x50#t=60', {width: 1920, height: 1080});
    const opened = await cardState(page);
    await page.screenshot({path: path.join(outputDir, 'page-card-1920x1080.png')});
    const want = nativeShows.map((show, index) => ({name: show.name,
                                                    about: `${show.length} · ${show.chapters} chapters`,
                                                    checked: index === 0}));
    check(opened.listed && JSON.stringify(opened.shows) === JSON.stringify(want),
          `the card offers the native --shows' shows, the first chosen: ${JSON.stringify(opened.shows)}`);
    check(asked.join() === 'content.bin' && opened.frames === native.length / 2,
          `the card fetches only the first show's blob (${asked.join()}), prepared with its song`);
    await page.focus('#shows input:checked');
    await page.keyboard.press('ArrowRight');
    await waitPrepared(page, SECOND);
    const keyed = await cardState(page);
    check(keyed.shows[1].checked && keyed.hash === '#t=60' && keyed.frames === secondNative.length / 2 &&
          asked.join() === 'content.bin,second.bin',
          `the arrow key chooses ${SECOND}: ${keyed.search}${keyed.hash}, its song of ${keyed.frames} frames, ` +
          `fetched ${asked.join()}`);
    await page.screenshot({path: path.join(outputDir, 'page-card-chosen-1920x1080.png')});
    await page.click('#shows label:first-of-type');
    await waitPrepared(page, nativeShows[0].name);
    const clicked = await cardState(page);
    check(clicked.shows[0].checked && clicked.frames === native.length / 2,
          `a click chooses ${nativeShows[0].name} again (${clicked.search})`);
    await page.close();
}

// A link to the second show: only its blob fetched, its song and its
// pictures the native program's, from the start and from #t=.
async function secondShow()
{
    const base = `index.html?show=${SECOND}&size=80x50&clock=simulated&threads=1&paint=2d`;
    const {page, asked} = await openCounting(site.base + base + `&pauseAt=${SHOW_TIMES[0]}`, DESIGNED);
    check(asked.join() === 'second.bin', `?show=${SECOND} fetches only its blob (${asked.join()})`);
    await compareSong(page, `?show=${SECOND}`, secondNative);
    await page.click('#start');
    await page.waitForFunction(ms => shadeshow.paused === ms, {timeout: 300000, polling: 50}, SHOW_TIMES[0]);
    await page.screenshot({path: path.join(outputDir, `page-${SECOND}-${SHOW_TIMES[0] / 1000}s.png`)});
    const result = await differingCells(page, path.join(nativeDir, SECOND, `snapshot-${SHOW_TIMES[0] / 1000}.png`));
    console.log(`?show=${SECOND} at ${SHOW_TIMES[0] / 1000} s: ${result.differing} of ${result.cells} cells differ ` +
                'from the native snapshot');
    check(result.differing >= 0 && result.differing <= result.cells / 10,
          `?show=${SECOND} at ${SHOW_TIMES[0] / 1000} s: most cells are the native --show ${SECOND} snapshot's`);
    await page.close();

    const linked = await openPage(browser, site.base + base + `&pauseAt=${SECOND_SEEK_MS}#t=${SECOND_SEEK_MS / 1000}`,
                                  DESIGNED, consoleErrors);
    await linked.click('#start');
    await linked.waitForFunction(ms => shadeshow.paused === ms, {timeout: 60000, polling: 50}, SECOND_SEEK_MS);
    const from = await differingCells(linked, path.join(nativeDir, SECOND, 'from', `snapshot-${SECOND_SEEK_MS / 1000}.png`));
    console.log(`?show=${SECOND}#t=${SECOND_SEEK_MS / 1000}: ${from.differing} of ${from.cells} cells differ from the ` +
                'native snapshot started there');
    check(from.differing >= 0 && from.differing <= from.cells / 10,
          `?show=${SECOND}#t=${SECOND_SEEK_MS / 1000} opens that show there: most cells are the native snapshot's`);
    await linked.close();
}

// The authoring guide's example compiled by the native build's compiler.
function exampleShow()
{
    const docs = fs.readFileSync(path.join(path.dirname(fileURLToPath(import.meta.url)), '../../docs/authoring.md'),
                                 'utf8');
    const block = info => new RegExp('```' + info + '\\n([\\s\\S]*?)```').exec(docs)[1];
    const scene = path.join(nativeDir, 'example.scene'), score = path.join(nativeDir, 'example.score');
    const blob = path.join(nativeDir, 'example.bin'), wav = path.join(nativeDir, 'example.wav');
    fs.writeFileSync(scene, block('scene'));
    fs.writeFileSync(score, block('score'));
    execFileSync(path.join(path.dirname(nativeProgram), 'tools', 'compile_show'), [scene, score, blob], {stdio: 'ignore'});
    execFileSync(nativeProgram, ['--content', blob, '--wav', wav], {stdio: 'ignore'});
    return {bytes: fs.readFileSync(blob), frames: wavSamples(wav).length / 2};
}

async function drop(page, bytes, name)
{
    await page.evaluate((bytes, name) => {
        const data = new DataTransfer();
        data.items.add(new File([new Uint8Array(bytes)], name));
        document.getElementById('card').dispatchEvent(new DragEvent('drop', {dataTransfer: data, bubbles: true,
                                                                              cancelable: true}));
    }, Array.from(bytes), name);
    await page.waitForFunction(() => document.getElementById('status').textContent !== '', {timeout: 60000});
    return page.evaluate(() => ({status: document.getElementById('status').textContent, frames: shadeshow.song.length,
                                 ready: !document.getElementById('start').disabled}));
}

// Shows other than the site's own: dropped, or named in the address.
async function otherShows()
{
    const example = exampleShow();
    const page = await openPage(browser, site.base + 'index.html?size=80x50', DESIGNED, consoleErrors);
    const broken = await drop(page, fs.readFileSync(path.join(siteDir, 'content.bin')).subarray(0, 1000), 'cut.bin');
    check(broken.status.startsWith('cut.bin is not a show this page can play: ') && broken.ready &&
          broken.frames === native.length / 2, `a broken file dropped leaves the show there was: "${broken.status}"`);
    const dropped = await drop(page, example.bytes, 'example.bin');
    check(dropped.status === 'Playing example.bin.' && dropped.ready && dropped.frames === example.frames,
          `the guide's example dropped on the card is prepared (${dropped.frames} frames of song, the native ` +
          `program's ${example.frames})`);
    await page.click('#start');
    await page.waitForFunction(() => shadeshow.frames > 20, {timeout: 30000});
    await page.screenshot({path: path.join(outputDir, 'page-dropped-example.png')});
    await page.close();

    const loadErrors = [];
    for (const [query, want] of [['content=missing.bin', '/missing.bin: 404'],
                                 ['content=https://example.com/show.bin', 'content must name a file of this site'],
                                 ['show=nowhere', `no show 'nowhere'; pick one of ${nativeShows.map(show => show.name).join(', ')}`]]) {
        const named = await browser.newPage();
        named.on('pageerror', error => loadErrors.push(error.message));
        await named.goto(site.base + 'index.html?' + query, {waitUntil: 'load'});
        await named.waitForFunction(() => document.getElementById('status').textContent !== '', {timeout: 60000});
        const status = await named.evaluate(() => document.getElementById('status').textContent);
        check(status.includes(want), `?${query}: "${status}"`);
        await named.close();
    }
    check(loadErrors.length === 0, 'a content that cannot be had raises no script error');
}

// A phone held upright, then turned: the card, a tap, the picture filling the screen.
async function phone()
{
    const upright = {width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true};
    const page = await openPage(browser, site.base + 'index.html', upright, consoleErrors);
    await page.screenshot({path: path.join(outputDir, 'page-phone-card.png')});
    const card = await page.evaluate(() => {
        const card = document.getElementById('card');
        const title = card.querySelector('h1').getBoundingClientRect();
        const start = document.getElementById('start').getBoundingClientRect();
        return {fits: card.scrollHeight <= innerHeight && title.left >= 0 && title.right <= innerWidth &&
                      start.bottom <= innerHeight};
    });
    check(card.fits, 'phone: the title card fits the screen');
    await page.tap(`#shows label:last-of-type`);
    await waitPrepared(page, SECOND);
    await page.screenshot({path: path.join(outputDir, 'page-phone-card-chosen.png')});
    check((await cardState(page)).shows.at(-1).checked, `phone: a tap chooses ${SECOND}`);
    await page.tap('#start');
    await page.waitForFunction(() => shadeshow.frames > 10 && shadeshow.columns > 0, {timeout: 30000});
    await sleep(1500);
    const portrait = await page.evaluate(() => {
        const screen = document.getElementById('screen').getBoundingClientRect();
        return {audio: shadeshow.audio.state, width: screen.width, height: screen.height, columns: shadeshow.columns,
                rows: shadeshow.rows, scrolls: document.scrollingElement.scrollWidth > innerWidth ||
                                                document.scrollingElement.scrollHeight > innerHeight};
    });
    await page.screenshot({path: path.join(outputDir, 'page-phone-portrait.png')});
    check(portrait.audio === 'running', `phone: the song plays after the tap (${portrait.audio})`);
    check(portrait.width === 390 && !portrait.scrolls && portrait.columns * 8 / (portrait.rows * 16) < 1,
          `phone: the picture fills the width without scrolling (${portrait.columns} x ${portrait.rows} cells)`);
    await page.setViewport({...upright, width: 844, height: 390});
    await page.waitForFunction(() => shadeshow.columns * 8 > shadeshow.rows * 16, {timeout: 10000}).catch(() => {});
    await sleep(500);
    const landscape = await page.evaluate(() => ({columns: shadeshow.columns, rows: shadeshow.rows,
                                                  width: document.getElementById('screen').getBoundingClientRect().width}));
    await page.screenshot({path: path.join(outputDir, 'page-phone-landscape.png')});
    check(landscape.width === 844 && landscape.columns * 8 > landscape.rows * 16,
          `phone: turned to landscape, the picture refills the screen (${landscape.columns} x ${landscape.rows} cells)`);
    await page.close();
}

// The real clock: the page's figures, and a resize and Escape on the way.
async function liveShow(window, query, {resize = false} = {})
{
    const [width, height] = window.split('x').map(Number);
    const page = await openPage(browser, site.base + 'index.html?' + query, {width, height}, consoleErrors);
    const measured = await measureShow(page);
    console.log(describeMeasure(`${window}${query ? '?' + query : ''}`, measured));
    // The title gives the rate over the last 64 frames, once there are that many.
    await page.waitForFunction(() => document.title.startsWith('Framerate:'), {timeout: 30000}).catch(() => {});
    const title = await page.evaluate(() => document.title);
    check(title.startsWith('Framerate:'), `${window} ${query}: the frame-rate title is the page title`);
    if (resize) {
        await page.screenshot({path: path.join(outputDir, `page-live-${window}.png`)});
        const before = await page.evaluate(() => [shadeshow.columns, shadeshow.rows]);
        await page.setViewport({width: Math.round(width / 2), height: Math.round(height / 2)});
        await page.waitForFunction(columns => shadeshow.columns < columns, {timeout: 10000}, before[0]).catch(() => {});
        const after = await page.evaluate(() => [shadeshow.columns, shadeshow.rows]);
        check(after[0] < before[0] && after[1] < before[1],
              `after a resize the grid follows the window (${before.join(' x ')} to ${after.join(' x ')})`);
    }
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => shadeshow.phase === shadeshow.constants.phases.fade, {timeout: 10000});
    await page.waitForFunction(() => shadeshow.phase === shadeshow.constants.phases.over, {timeout: 20000});
    const card = await page.evaluate(() => !document.getElementById('card').hidden);
    check(card, `${window} ${query}: Escape ends the show with the fade-out and the card returns`);
    await page.close();
}

// The player: the address's start time on the simulated clock against the
// native program, then the keys, the timeline and the bar on the real clock.
async function player()
{
    const query = `index.html?size=80x50&clock=simulated&threads=1&paint=2d&pauseAt=${SEEK_MS}#t=${SEEK_MS / 1000}`;
    const opened = await openPage(browser, site.base + query, DESIGNED, consoleErrors);
    await opened.click('#start');
    await opened.waitForFunction(ms => shadeshow.paused === ms, {timeout: 60000, polling: 50}, SEEK_MS);
    const result = await differingCells(opened, path.join(nativeDir, 'from', `snapshot-${SEEK_MS / 1000}.png`));
    console.log(`#t=${SEEK_MS / 1000}: ${result.differing} of ${result.cells} cells differ from the native ` +
                'snapshot started there');
    check(result.differing >= 0 && result.differing <= result.cells / 10,
          `#t=${SEEK_MS / 1000} opens the show there: most cells are the native snapshot's started there`);
    await opened.close();

    const page = await openPage(browser, site.base + 'index.html#t=tunnel', {width: 1920, height: 1080}, consoleErrors);
    await page.click('#start');
    await page.waitForFunction(() => shadeshow.frames > 10, {timeout: 30000});
    const state = () => page.evaluate(() => ({time: shadeshow.showTime, paused: shadeshow.bar.show._shadeshow_paused(),
                                               muted: shadeshow.bar.show._shadeshow_muted(),
                                               audio: shadeshow.audio.state,
                                               ending: shadeshow.phase >= shadeshow.constants.phases.fade,
                                               bar: document.getElementById('time').textContent}));
    const keys = await page.evaluate(() => shadeshow.constants.keys);
    const keyCases = [
        [' ', 0], ['k', 0], ['ArrowLeft', 1], ['ArrowRight', 2], ['ArrowDown', 3], ['ArrowUp', 4], ['Home', 5],
        ['PageUp', 6], ['[', 6], ['PageDown', 7], [']', 7], ['m', 8], ['?', 9], ['0', 10], ['7', 17], ['9', 19],
        ['x', undefined], ['Enter', undefined], ['Escape', undefined], ['q', undefined],
    ];
    const wrongKeys = keyCases.filter(([key, code]) => keys[key] !== code).map(([key]) => JSON.stringify(key));
    check(wrongKeys.length === 0 && Object.keys(keys).length === 23,
          `the module's key table has the terminal's player keys (${Object.keys(keys).length} keys` +
          `${wrongKeys.length ? ', wrong: ' + wrongKeys.join(' ') : ''})`);
    const opening = await state();
    check(opening.time >= 76800 && opening.time < 90000, `#t=tunnel opens at the chapter (${opening.time} ms)`);
    await page.mouse.move(900, 500);
    await page.mouse.move(960, 540);
    await page.screenshot({path: path.join(outputDir, 'page-player-1920x1080.png')});
    await page.keyboard.press('Space');
    await page.waitForFunction(() => shadeshow.bar.show._shadeshow_paused() === 1, {timeout: 5000}).catch(() => {});
    await page.screenshot({path: path.join(outputDir, 'page-player-paused-1920x1080.png')});
    await sleep(2000);  // the on-screen line the key showed is gone
    const paused = await state();
    // FNV-1a over the canvas's pixels as shown.
    const canvasHash = () => page.evaluate(() => {
        const {pixels} = shadeshow.read();
        let hash = 0x811c9dc5;
        for (let i = 0; i < pixels.length; ++i)
            hash = Math.imul(hash ^ pixels[i], 0x01000193) >>> 0;
        return hash;
    });
    const shot = await canvasHash();
    await sleep(1000);
    const later = await state();
    const shotLater = await canvasHash();
    check(paused.paused === 1 && paused.audio === 'suspended' && later.time === paused.time,
          `Space pauses: show time held at ${paused.time} ms for 1 s, song ${paused.audio}`);
    check(shot === shotLater, 'the paused picture is the same 1 s later');
    await page.keyboard.press('Space');
    await page.keyboard.press('ArrowRight');
    await page.waitForFunction(t => shadeshow.showTime >= t + 4500, {timeout: 5000}, later.time).catch(() => {});
    const forward = await state();
    check(forward.paused === 0 && forward.audio === 'running' && forward.time >= later.time + 4500,
          `Space goes on and Right moves 5 s on (${later.time} to ${forward.time} ms)`);
    await page.evaluate(() => {
        const timeline = document.getElementById('timeline');
        timeline.value = '20000';
        timeline.dispatchEvent(new Event('input'));
        timeline.dispatchEvent(new Event('change'));
    });
    await page.waitForFunction(() => shadeshow.showTime < 30000, {timeout: 5000}).catch(() => {});
    const dragged = await state();
    check(dragged.time >= 20000 && dragged.time < 30000 && dragged.bar.startsWith('0:2'),
          `the timeline seeks (${dragged.time} ms, the bar says ${dragged.bar})`);
    await page.keyboard.press('m');
    await page.waitForFunction(() => shadeshow.bar.show._shadeshow_muted() === 1, {timeout: 5000}).catch(() => {});
    check((await state()).muted === 1, 'm mutes');
    await page.keyboard.press('q');
    await page.waitForFunction(() => shadeshow.phase >= shadeshow.constants.phases.fade, {timeout: 10000}).catch(() => {});
    check((await state()).ending, 'q ends the show as Escape does');
    await page.close();

    const phone = await openPage(browser, site.base + 'index.html',
                                 {width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true},
                                 consoleErrors);
    await phone.tap('#start');
    await phone.waitForFunction(() => shadeshow.frames > 10, {timeout: 30000});
    await phone.touchscreen.tap(195, 300);
    await sleep(300);
    const bar = await phone.evaluate(() => {
        const controls = document.getElementById('controls');
        const box = controls.getBoundingClientRect();
        return {shown: !controls.classList.contains('idle'), fits: box.left >= 0 && box.right <= innerWidth &&
                box.bottom <= innerHeight};
    });
    await phone.screenshot({path: path.join(outputDir, 'page-player-phone.png')});
    check(bar.shown && bar.fits, 'phone: a tap shows the control bar, which fits the screen');
    await phone.tap('#play');
    await phone.waitForFunction(() => shadeshow.bar.show._shadeshow_paused() === 1, {timeout: 5000}).catch(() => {});
    check(await phone.evaluate(() => shadeshow.bar.show._shadeshow_paused() === 1), 'phone: the bar pauses by touch');
    await phone.close();
}

try {
    const weight = siteWeight(siteDir);
    console.log(`site weight: ${(weight.bytes / 1000).toFixed(1)} KB, ${(weight.gzipped / 1000).toFixed(1)} KB ` +
                'gzipped (both modules)');
    for (const threads of [2, 1])
        for (const paint of ['webgl2', '2d'])
            await designedPictures(threads, paint);

    const plain = await openPage(browser, plainSite.base + 'index.html', {width: 800, height: 600}, consoleErrors);
    const fallback = await plain.evaluate(() => ({isolated: crossOriginIsolated, module: shadeshow.module}));
    check(!fallback.isolated && fallback.module === 'shadeshow.js',
          `without the isolation headers the single-thread module loads (${fallback.module})`);
    await plain.close();

    await showCard();
    await secondShow();
    await otherShows();
    await phone();
    await player();

    await liveShow('1920x1080', '', {resize: true});
    for (const window of ['2560x1440'])
        await liveShow(window, '');
    for (const query of ['size=240x67', 'size=240x67&cells=half', 'threads=1', 'paint=webgl2'])
        await liveShow('1920x1080', query);
    check(consoleErrors.length === 0, 'no console errors' + (consoleErrors.length ? ': ' + consoleErrors.join(' | ') : ''));
} catch (error) {
    failures.push(String(error));
    console.log('FAIL ' + error);
} finally {
    await browser.close();
    site.stop();
    plainSite.stop();
    fs.rmSync(nativeDir, {recursive: true, force: true});
}
if (failures.length > 0) {
    console.log(`${failures.length} page check(s) failed`);
    process.exit(1);
}
console.log('All page checks passed.');
