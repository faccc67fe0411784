// The web page in headless Chromium, against the native program:
//   node page_test.mjs SITE_DIR NATIVE_PROGRAM OUTPUT_DIR
// Serves SITE_DIR with python3's http.server, then
// - on the simulated clock at 80 x 50: starts the show, checks the running
//   AudioContext and the song buffer's length, compares the song's samples
//   with the native --wav and the pictures at two show times with the native
//   --snapshot cell by cell, and saves screenshots;
// - on the real clock: reports frames per second at 80 x 50 and filling the
//   window (a measure, not a check), follows a resize, and ends the show with
//   Escape and its fade-out;
// - fails on any console error.
// The native show computes in round-toward-zero, which WebAssembly cannot:
// the pictures are allowed a few differing cells, counted and printed.
import {execFileSync, spawn} from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const [siteDir, nativeProgram, outputDir] = process.argv.slice(2);
if (!outputDir) {
    console.error('usage: node page_test.mjs SITE_DIR NATIVE_PROGRAM OUTPUT_DIR');
    process.exit(2);
}
fs.mkdirSync(outputDir, {recursive: true});

const SHOW_TIMES = [10000, 60000];  // ms; multiples of the 40 ms frame
const CELL_WIDTH = 8, CELL_HEIGHT = 16;
const failures = [];
function check(condition, message)
{
    console.log((condition ? 'ok   ' : 'FAIL ') + message);
    if (!condition)
        failures.push(message);
}

// The native program's answers: snapshots in the page's colours, the song.
const nativeDir = fs.mkdtempSync(path.join(os.tmpdir(), 'shadeshow-native-'));
const seconds = SHOW_TIMES.map(ms => String(ms / 1000));
execFileSync(nativeProgram, ['--snapshot', seconds.join(','), '--out', nativeDir, '--colors', 'truecolor'],
             {stdio: 'ignore'});
execFileSync(nativeProgram, ['--wav', path.join(nativeDir, 'song.wav')], {stdio: 'ignore'});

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

async function freePort()
{
    return new Promise(resolve => {
        const server = net.createServer();
        server.listen(0, '127.0.0.1', () => {
            const {port} = server.address();
            server.close(() => resolve(port));
        });
    });
}

const port = await freePort();
const server = spawn('python3', ['-m', 'http.server', String(port), '--bind', '127.0.0.1', '--directory', siteDir],
                     {stdio: 'ignore'});
const base = `http://127.0.0.1:${port}/`;
for (let tries = 0; tries < 50; ++tries) {
    try {
        await fetch(base);
        break;
    } catch {
        await new Promise(resolve => setTimeout(resolve, 100));
    }
}

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'shadeshow-chromium-'));
const browser = await puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    userDataDir: profile,
    args: ['--no-sandbox', '--headless=new', '--disable-gpu', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', '--no-first-run'],
});
const consoleErrors = [];

async function openPage(query, viewport)
{
    const page = await browser.newPage();
    await page.setViewport(viewport);
    page.on('console', message => {
        if (message.type() === 'error')
            consoleErrors.push(message.text());
    });
    page.on('pageerror', error => consoleErrors.push(error.message));
    await page.goto(base + query, {waitUntil: 'load'});
    await page.waitForFunction(() => !document.getElementById('start').disabled, {timeout: 120000});
    return page;
}

// Cells of the page's canvas whose 8 x 16 pixels differ from the PNG's.
async function differingCells(page, png)
{
    const url = 'data:image/png;base64,' + fs.readFileSync(png).toString('base64');
    return page.evaluate(async (url, cellWidth, cellHeight) => {
        const image = new Image();
        image.src = url;
        await image.decode();
        const screen = document.getElementById('screen');
        if (image.width !== screen.width || image.height !== screen.height)
            return {cells: 0, differing: -1};
        const scratch = document.createElement('canvas');
        scratch.width = image.width;
        scratch.height = image.height;
        const context = scratch.getContext('2d');
        context.drawImage(image, 0, 0);
        const want = context.getImageData(0, 0, image.width, image.height).data;
        const got = screen.getContext('2d').getImageData(0, 0, image.width, image.height).data;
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

try {
    // The designed picture on the simulated clock.
    const query = 'index.html?size=80x50&clock=simulated&pauseAt=' + SHOW_TIMES.join(',');
    const page = await openPage(query, {width: 1000, height: 820});
    await page.screenshot({path: path.join(outputDir, 'page-title-card.png')});

    const native = wavSamples(path.join(nativeDir, 'song.wav'));
    const nativeHashes = blockHashes(native);
    const pageSong = await page.evaluate(BLOCK => {
        const length = shadeshow.song.length * 2;
        const samples = new Int16Array(show.HEAP16.buffer, show._shadeshow_song(), length);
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
    check(pageSong.length === native.length, `song of ${pageSong.length / 2} stereo frames, as the native ${native.length / 2}`);
    let differingSamples = 0;
    for (let block = 0; block < nativeHashes.length; ++block) {
        if (pageSong.hashes[block] === nativeHashes[block])
            continue;
        const start = block * BLOCK, end = Math.min(native.length, start + BLOCK);
        const values = await page.evaluate((start, end) =>
            Array.from(new Int16Array(show.HEAP16.buffer, show._shadeshow_song(), shadeshow.song.length * 2)
                .subarray(start, end)), start, end);
        for (let i = start; i < end; ++i)
            differingSamples += values[i - start] !== native[i] ? 1 : 0;
    }
    console.log(`song samples differing from the native build's: ${differingSamples} of ${native.length}`);
    check(differingSamples <= native.length / 1000, 'the song is the native song (at most 0.1 % of samples apart)');

    await page.click('#start');
    for (const [index, ms] of SHOW_TIMES.entries()) {
        await page.waitForFunction(ms => shadeshow.paused === ms, {timeout: 300000, polling: 50}, ms);
        if (index === 0) {
            const audio = await page.evaluate(() => ({state: shadeshow.audio.state, length: shadeshow.song.length}));
            check(audio.state === 'running', `AudioContext ${audio.state}`);
            check(audio.length === native.length / 2, `song buffer of ${audio.length} frames`);
        }
        const shot = path.join(outputDir, `page-${ms / 1000}s.png`);
        await page.screenshot({path: shot});
        const result = await differingCells(page, path.join(nativeDir, `snapshot-${ms / 1000}.png`));
        console.log(`at ${ms / 1000} s: ${result.differing} of ${result.cells} cells differ from the native snapshot (${shot})`);
        check(result.differing >= 0 && result.differing <= result.cells / 10,
              `at ${ms / 1000} s most cells are the native snapshot's`);
        await page.evaluate(() => shadeshowResume());
    }
    await page.close();

    // The real clock: frames per second, designed size and window-filling.
    for (const query of ['index.html?size=80x50', 'index.html']) {
        const live = await openPage(query, {width: 1280, height: 800});
        await live.click('#start');
        await new Promise(resolve => setTimeout(resolve, 1000));
        const before = await live.evaluate(() => ({frames: shadeshow.frames, work: shadeshow.workMs, at: performance.now()}));
        await new Promise(resolve => setTimeout(resolve, 4000));
        const after = await live.evaluate(() => ({frames: shadeshow.frames, work: shadeshow.workMs, at: performance.now(),
                                                  title: document.title, width: document.getElementById('screen').width}));
        const rate = (after.frames - before.frames) * 1000 / (after.at - before.at);
        const work = (after.work - before.work) / (after.frames - before.frames);
        console.log(`${query}: ${rate.toFixed(1)} frames per second, ${work.toFixed(2)} ms of work a frame, ` +
                    `canvas ${after.width} px wide, title "${after.title}"`);
        check(after.title.startsWith('Framerate:'), 'the frame-rate title is the page title');
        if (!query.includes('80x50')) {
            check(after.width === 1280, 'the picture fills the window (160 columns of 8 pixels)');
            await live.setViewport({width: 800, height: 480});
            await new Promise(resolve => setTimeout(resolve, 500));
            const resized = await live.evaluate(() => document.getElementById('screen').width);
            check(resized === 800, `after a resize the picture follows the window (${resized} px)`);
            await live.screenshot({path: path.join(outputDir, 'page-live-fit.png')});
        }
        await live.keyboard.press('Escape');
        await live.waitForFunction(() => shadeshow.phase === 2, {timeout: 5000});
        await live.waitForFunction(() => shadeshow.phase === 3, {timeout: 10000});
        const card = await live.evaluate(() => !document.getElementById('card').hidden);
        check(card, 'Escape ends the show with the fade-out and the card returns');
        await live.close();
    }
    check(consoleErrors.length === 0, 'no console errors' + (consoleErrors.length ? ': ' + consoleErrors.join(' | ') : ''));
} catch (error) {
    failures.push(String(error));
    console.log('FAIL ' + error);
} finally {
    await browser.close();
    server.kill();
    fs.rmSync(profile, {recursive: true, force: true});
    fs.rmSync(nativeDir, {recursive: true, force: true});
}
if (failures.length > 0) {
    console.log(`${failures.length} page check(s) failed`);
    process.exit(1);
}
console.log('All page checks passed.');
