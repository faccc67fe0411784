// The page player's pure parts: the address's start time, the keys' codes
// and the clock text:  node --test tests/web/player_bar_test.mjs
import assert from 'node:assert/strict';
import test from 'node:test';

import {minutesAndSeconds, playerKeyCode, timeFromAddress} from '../../web/player_bar.js';

const CHAPTERS = [{name: 'Start hall', ms: 0}, {name: 'Tunnel', ms: 76800}, {name: 'Temple', ms: 138240}];

test('#t= takes seconds, a chapter by name, or the first letters of only one', () => {
    const cases = [
        ['#t=77', 77000], ['#t=0', 0], ['#t=12.5', 12500], ['#t=tunnel', 76800], ['#t=Start%20hall', 0],
        ['#t=tun', 76800], ['#t=t', null], ['#t=te', 138240], ['#t=nowhere', null], ['', null], ['#time=77', null], ['#t=-5', null],
    ];
    for (const [hash, ms] of cases)
        assert.equal(timeFromAddress(hash, CHAPTERS), ms, hash);
});

test('keys map to the module player keys as the terminal has them', () => {
    const cases = [
        [' ', 0], ['k', 0], ['ArrowLeft', 1], ['ArrowRight', 2], ['ArrowDown', 3], ['ArrowUp', 4], ['Home', 5],
        ['PageUp', 6], ['[', 6], ['PageDown', 7], [']', 7], ['m', 8], ['?', 9], ['0', 10], ['7', 17], ['9', 19],
        ['x', undefined], ['Enter', undefined], ['Escape', undefined],
    ];
    for (const [key, code] of cases)
        assert.equal(playerKeyCode(key), code, key);
});

test('the clock shows minutes and whole seconds', () => {
    for (const [ms, text] of [[0, '0:00'], [999, '0:00'], [77000, '1:17'], [188999, '3:08'], [600000, '10:00']])
        assert.equal(minutesAndSeconds(ms), text);
});
