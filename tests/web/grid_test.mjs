// The page's choice of grid, against a model of a machine whose frame work
// grows with the number of cells:  node --test tests/web/grid_test.mjs
import assert from 'node:assert/strict';
import test from 'node:test';

import {GridChooser, gridFor} from '../../web/grid.js';

const INTERVAL = 1000 / 60;
const WINDOW = [1920, 1080];

// Deterministic noise of +-15 % and a rare slow frame, as a browser has.
function noisy(seed)
{
    let state = seed;
    return () => {
        state = (Math.imul(state, 1103515245) + 12345) >>> 0;
        const unit = state / 2 ** 32;
        return unit > 0.98 ? 3 : 0.85 + 0.3 * unit;
    };
}

// Runs the chooser for seconds of display frames; costPerCell(ms) may change
// with time. Returns every change of level, with its time, and the last level.
function run(seconds, costPerCell, seed = 1)
{
    const chooser = new GridChooser(INTERVAL, 0, scale => gridFor(...WINDOW, scale).reduce((a, b) => a * b));
    const noise = noisy(seed);
    const changes = [];
    for (let now = 0; now < seconds * 1000; now += INTERVAL) {
        const [columns, rows] = gridFor(...WINDOW, chooser.scale);
        const work = columns * rows * costPerCell(now) * noise();
        if (chooser.observe(work, now))
            changes.push({at: now, level: chooser.level});
    }
    return {changes, level: chooser.level, chooser};
}

function workAt(level, costPerCell)
{
    const [columns, rows] = gridFor(...WINDOW, 1.1 ** level);
    return columns * rows * costPerCell;
}

test('cells grow at once to a size whose work fits the frame, and stay', () => {
    for (const full of [20, 40, 70, 150]) {  // ms of work at 8 x 16 cells
        const perCell = full / (240 * 67);
        const {changes, level} = run(180, () => perCell);
        assert.ok(changes.length > 0 && changes[0].at < 1000, `${full} ms: the cells grew at once`);
        // A rare run of slow frames may grow the cells for a while; the grid comes back and stays.
        const later = changes.filter(change => change.at > 3000);
        assert.ok(later.length <= 2, `${full} ms: ${later.length} changes after 3 s`);
        assert.ok(workAt(level, perCell) <= 0.88 * INTERVAL, `${full} ms: the chosen size fits`);
        assert.ok(level < 2 || workAt(level - 2, perCell) > 0.65 * INTERVAL,
                  `${full} ms: level ${level} is not needlessly coarse`);
    }
});

test('a machine fast enough keeps the 8 x 16 cells', () => {
    const {changes, level} = run(60, () => 5 / (240 * 67));
    assert.deepEqual(changes, []);
    assert.equal(level, 0);
});

test('a cost on the edge between two sizes does not make the grid swing', () => {
    // Search the per-cell costs whose level sits on the line between growing and shrinking.
    for (let full = 10; full < 80; full += 1.5) {
        const perCell = full / (240 * 67);
        for (const seed of [1, 7, 42]) {
            const {changes} = run(180, () => perCell, seed);
            const late = changes.filter(change => change.at > 10000);
            assert.ok(late.length <= 6, `${full} ms, seed ${seed}: ${late.length} changes after the first 10 s`);
        }
    }
});

test('the cells shrink again when the work gets lighter, and grow when it gets heavier', () => {
    const heavy = 60 / (240 * 67), light = 12 / (240 * 67);
    const {changes, level} = run(60, now => (now < 20000 || now >= 40000 ? heavy : light));
    const inLight = changes.filter(change => change.at >= 20000 && change.at < 40000);
    assert.ok(inLight.length > 0 && inLight.at(-1).level < changes.filter(c => c.at < 20000).at(-1).level,
              'shrank in the light stretch');
    assert.ok(workAt(inLight.at(-1).level, light) <= 0.88 * INTERVAL);
    assert.ok(workAt(level, heavy) <= 0.88 * INTERVAL, 'grew again in the heavy stretch');
});

test('a size that ran late rests before it is tried again, longer when it was late again soon', () => {
    const chooser = new GridChooser(INTERVAL, -10000);
    const roomy = 0.1 * INTERVAL, late = 0.9 * INTERVAL;
    chooser.decide(late, 0);
    for (let i = 0; i < 40; ++i)
        chooser.decide(roomy, 1000);
    assert.equal(chooser.level, 1, 'back down to the size above the late one');
    chooser.decide(roomy, 9000);
    assert.equal(chooser.level, 0, 'tried again after its rest');
    chooser.decide(late, 9500);
    for (let i = 0; i < 40; ++i)
        chooser.decide(roomy, 20000);
    assert.equal(chooser.level, 1, 'late again soon: a longer rest');
    chooser.decide(roomy, 26000);
    assert.equal(chooser.level, 0);
});

test('a slow start (code not yet optimised) leaves no rest: the grid comes back at once', () => {
    const fast = 6 / (240 * 67);
    const {changes, level} = run(10, now => (now < 2000 ? 4 * fast : fast));
    assert.ok(changes.length >= 2, 'grew, then shrank');
    assert.equal(level, 0);
    assert.ok(changes.at(-1).at < 3000, `back to 8 x 16 cells by ${changes.at(-1).at} ms`);
});

test('grids keep the cell shape and the limits', () => {
    assert.deepEqual(gridFor(1920, 1080, 1), [240, 67]);
    assert.deepEqual(gridFor(1920, 1080, 1.5), [160, 45]);
    assert.deepEqual(gridFor(390, 844, 1), [48, 52]);
    assert.deepEqual(gridFor(100, 50, 1), [20, 10]);
    assert.deepEqual(gridFor(10000, 5000, 1), [400, 150]);
});
