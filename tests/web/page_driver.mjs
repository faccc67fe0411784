// Serving the site and driving the page in headless Chromium: what the page
// test and the page's measuring script (bench/page_bench.mjs) share.
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import zlib from 'node:zlib';
import puppeteer from 'puppeteer-core';

const SERVER = path.join(path.dirname(fileURLToPath(import.meta.url)), '../../web/serve.py');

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

// The project's server on a free port: cross-origin isolated unless plain.
export async function serveSite(siteDir, {plain = false} = {})
{
    const port = await freePort();
    const server = spawn('python3', [SERVER, ...(plain ? ['--plain'] : []), siteDir, String(port)],
                         {stdio: ['ignore', 'ignore', 'inherit']});
    const base = `http://127.0.0.1:${port}/`;
    for (let tries = 0; tries < 100; ++tries) {
        try {
            await fetch(base);
            return {base, stop: () => server.kill()};
        } catch {
            await new Promise(resolve => setTimeout(resolve, 100));
        }
    }
    server.kill();
    throw new Error('the site server did not start');
}

// Chromium as a user's: its GPU is SwiftShader's WebGL2 on the CPU.
export async function launchBrowser()
{
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'shadeshow-chromium-'));
    const browser = await puppeteer.launch({
        executablePath: '/usr/bin/chromium',
        headless: true,
        userDataDir: profile,
        args: ['--no-sandbox', '--headless=new', '--enable-unsafe-swiftshader', '--use-angle=swiftshader',
               '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
               '--autoplay-policy=user-gesture-required'],
    });
    const close = browser.close.bind(browser);
    browser.close = async () => {
        await close();
        fs.rmSync(profile, {recursive: true, force: true});
    };
    return browser;
}

// Opens url and waits until the show is ready to start; errors collects the
// page's console errors.
export async function openPage(browser, url, viewport, errors = [])
{
    const page = await browser.newPage();
    await page.setViewport(viewport);
    page.on('console', message => {
        if (message.type() === 'error')
            errors.push(message.text());
    });
    page.on('pageerror', error => errors.push(error.message));
    await page.goto(url, {waitUntil: 'load'});
    await page.waitForFunction(() => !document.getElementById('start').disabled, {timeout: 180000});
    return page;
}

const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));

function sample(page)
{
    return page.evaluate(() => ({frames: shadeshow.frames, work: shadeshow.workMs, paint: shadeshow.paintMs,
                                 phases: shadeshow.phaseMs.slice(), at: performance.now()}));
}

// Frames per second and where a frame's time goes, on the real clock: the
// show started, warmed up for warmupMs, then measured over spanMs.
export async function measureShow(page, {warmupMs = 3000, spanMs = 6000} = {})
{
    await page.click('#start');
    await sleep(warmupMs);
    const before = await sample(page);
    await sleep(spanMs);
    const after = await sample(page);
    const frames = after.frames - before.frames;
    const perFrame = value => frames > 0 ? value / frames : NaN;
    const about = await page.evaluate(() => ({columns: shadeshow.columns, rows: shadeshow.rows, paint: shadeshow.paint,
                                               module: shadeshow.module, threads: shadeshow.threads,
                                               interval: shadeshow.interval}));
    return {
        ...about,
        fps: frames * 1000 / (after.at - before.at),
        workMs: perFrame(after.work - before.work),
        renderMs: perFrame(after.phases[0] - before.phases[0]),
        postMs: perFrame(after.phases[1] + after.phases[2] - before.phases[1] - before.phases[2]),
        cellsMs: perFrame(after.phases[3] - before.phases[3]),
        paintMs: perFrame(after.paint - before.paint),
    };
}

export function describeMeasure(label, m)
{
    const ms = value => value.toFixed(1).padStart(5);
    return `${label.padEnd(34)} ${String(m.columns).padStart(3)} x ${String(m.rows).padEnd(3)} ` +
           `${m.fps.toFixed(1).padStart(5)} fps  work ${ms(m.workMs)} ms = render ${ms(m.renderMs)} + post ` +
           `${ms(m.postMs)} + cells ${ms(m.cellsMs)} + paint ${ms(m.paintMs)}  (${m.module}, ${m.threads} ` +
           `thread${m.threads > 1 ? 's' : ''}, ${m.paint}, display frame ${m.interval.toFixed(1)} ms)`;
}

// Bytes of every file served, and gzipped.
export function siteWeight(siteDir)
{
    let bytes = 0, gzipped = 0;
    for (const name of fs.readdirSync(siteDir)) {
        const data = fs.readFileSync(path.join(siteDir, name));
        bytes += data.length;
        gzipped += zlib.gzipSync(data, {level: 9}).length;
    }
    return {bytes, gzipped};
}
