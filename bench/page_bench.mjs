// The web page's frame rate and where a frame's time goes, in headless
// Chromium on the real clock, for any window sizes and page options:
//   node bench/page_bench.mjs SITE_DIR [WIDTHxHEIGHT[?QUERY]]...
// e.g. 1920x1080 1920x1080?size=240x67&cells=half 1920x1080?threads=1&paint=2d.
// Without sizes it measures the windows the page is judged by. Needs the
// page tests' packages (npm ci in tests/web).
import {describeMeasure, launchBrowser, measureShow, openPage, serveSite, siteWeight} from '../tests/web/page_driver.mjs';

const [siteDir, ...asked] = process.argv.slice(2);
if (!siteDir) {
    console.error('usage: node bench/page_bench.mjs SITE_DIR [WIDTHxHEIGHT[?QUERY]]...');
    process.exit(2);
}
const windows = asked.length > 0 ? asked : ['390x844', '1280x800', '1920x1080', '2560x1440', '1920x1080?size=240x67',
                                             '1920x1080?size=240x67&cells=half'];
const weight = siteWeight(siteDir);
console.log(`site: ${(weight.bytes / 1000).toFixed(1)} KB, ${(weight.gzipped / 1000).toFixed(1)} KB gzipped`);
const site = await serveSite(siteDir);
const browser = await launchBrowser();
try {
    for (const window of windows) {
        const [, width, height, query] = /^(\d+)x(\d+)(?:\?(.*))?$/.exec(window) || [];
        if (!width) {
            console.error(`not a window size: '${window}' (WIDTHxHEIGHT or WIDTHxHEIGHT?QUERY)`);
            process.exitCode = 2;
            continue;
        }
        const page = await openPage(browser, `${site.base}index.html?${query || ''}`,
                                    {width: Number(width), height: Number(height)});
        console.log(describeMeasure(window, await measureShow(page)));
        await page.close();
    }
} finally {
    await browser.close();
    site.stop();
}
