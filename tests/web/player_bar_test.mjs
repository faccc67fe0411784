// The page player's pure parts: the address's start time, the key lookup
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

test('a key is looked up among the module table\'s own names only', () => {
    // The table as shadeshow_constants gives it, parsed from JSON; the page
    // test checks the real module's entries.
    const keys = JSON.parse('{"ArrowLeft": 1, " ": 0, "k": 0, "?": 9, "0": 10}');
    const cases = [
        ['ArrowLeft', 1], [' ', 0], ['k', 0], ['?', 9], ['0', 10], ['x', undefined], ['Enter', undefined],
        ['constructor', undefined], ['toString', undefined], ['__proto__', undefined], ['hasOwnProperty', undefined],
    ];
    for (const [key, code] of cases)
        assert.equal(playerKeyCode(key, keys), code, key);
});

test('the clock shows minutes and whole seconds', () => {
    for (const [ms, text] of [[0, '0:00'], [999, '0:00'], [77000, '1:17'], [188999, '3:08'], [600000, '10:00']])
        assert.equal(minutesAndSeconds(ms), text);
});
