// How many cells the page asks for. Filling the window with 8 x 16 pixel
// cells costs more than a slow machine can render in a display frame, so by
// default the page grows the cells (fewer columns and rows, the same
// proportions) until a frame's work fits the display's frame interval, and
// shrinks them again when there is room.
//
// It settles rather than oscillates: it grows at once, as far as the
// measured cost says, but shrinks one step at a time, only when the step's
// predicted cost leaves a wide margin, and never back to a size that ran late
// in the last while (a while that doubles each time that size runs late again).

import {CELL_WIDTH, CELL_HEIGHT} from './paint.js';

export const MIN_COLUMNS = 20, MAX_COLUMNS = 400, MIN_ROWS = 10, MAX_ROWS = 150;
const STEP = 1.1;           // cell size from one level to the next
const LEVELS = 30;          // up to 1.1^29, about 16 times the 8 x 16 cell
const WINDOW = 20;          // frames a decision looks at
const LATE = 0.88;          // of the interval: more work than this is running late
const ROOM = 0.72;          // of the interval: a smaller cell's predicted work must stay under this
const AIM = 0.7;            // of the interval: where a grow aims
const REST_MS = 8000;       // a size that ran late is not tried again before this, at first
// The first seconds run code the browser has not yet optimised, and the
// pictures' memory is still being found: lateness then says little about later.
const WARM_UP_MS = 4000;

// The grid of cells of the given scale (1: 8 x 16 pixels) in a window of
// width x height CSS pixels.
export function gridFor(width, height, scale)
{
    const clamp = (value, low, high) => Math.min(high, Math.max(low, value));
    return [clamp(Math.floor(width / (CELL_WIDTH * scale)), MIN_COLUMNS, MAX_COLUMNS),
            clamp(Math.floor(height / (CELL_HEIGHT * scale)), MIN_ROWS, MAX_ROWS)];
}

export class GridChooser {
    // interval: the display's frame interval in milliseconds, as far as
    // known; start: when the show started; cellsAt(scale): how many cells
    // the window holds at that scale, by which a frame's work is predicted.
    constructor(interval, start = 0, cellsAt = scale => 1 / (scale * scale))
    {
        this.interval = interval;
        this.start = start;
        this.cellsAt = cellsAt;
        this.level = 0;
        this.work = [];
        this.lateUntil = new Array(LEVELS).fill(-Infinity);
        this.rest = new Array(LEVELS).fill(REST_MS);
    }

    // Work at another level, from the work at this one.
    predict(work, level)
    {
        return work * this.cellsAt(STEP ** level) / this.cellsAt(STEP ** this.level);
    }

    get scale()
    {
        return STEP ** this.level;
    }

    // A frame's work in milliseconds, done at time now (milliseconds); true
    // when the level changed and the page should ask for the new grid.
    observe(workMs, now)
    {
        this.work.push(workMs);
        if (this.work.length < WINDOW)
            return false;
        const sorted = this.work.sort((a, b) => a - b);
        // The upper middle: a frame's typical cost with the odd slow one, not the mean a pause drags up.
        const typical = sorted[Math.floor(sorted.length * 0.6)];
        this.work = [];
        return this.decide(typical, now);
    }

    decide(typical, now)
    {
        const interval = this.interval;
        if (typical > LATE * interval && this.level < LEVELS - 1) {
            if (now - this.start >= WARM_UP_MS)
                this.markLate(this.level, now);
            let level = this.level + 1;
            while (level < LEVELS - 1 && this.predict(typical, level) > AIM * interval)
                level += 1;
            this.level = level;
            return true;
        }
        // Down as many steps as leave room, but not onto a size that is resting.
        let level = this.level;
        while (level > 0 && this.predict(typical, level - 1) < ROOM * interval && now >= this.lateUntil[level - 1])
            level -= 1;
        const changed = level !== this.level;
        this.level = level;
        return changed;
    }

    markLate(level, now)
    {
        if (now < this.lateUntil[level] + this.rest[level])
            this.rest[level] *= 2;
        this.lateUntil[level] = now + this.rest[level];
    }
}
