// The core built for the web tells the same stories as the native core: every
// lesson of the table, under every order it names, is told by the WebAssembly
// module under node and by the native tool write_record_json, and the two
// results must be equal byte for byte (the record's JSON, or the fault's line).
//
// The lessons of the table of setting faults (--faults) are told too: their
// words after LINE:COLUMN are the program's own (tests/e2e reads the same table).
// Then the exports' edges: numbers that do not fit are refused, and every export
// that tells a lesson leaves no earlier lesson's pictures behind.
//
//   node core_module_test.js --module qvaro_core.js --writer write_record_json
//        --examples DIR --lessons DIR --faults FILE [--require]
//
// Exit status 77 (skipped) when no module was built (--module ""), unless
// --require says that its absence is a failure.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');

const args = {};
for (let i = 2; i < process.argv.length; ++i) {
    const name = process.argv[i];
    if (name === '--require') args.require = true;
    else args[name.replace(/^--/, '')] = process.argv[++i];
}

const Orders = ['none', 'fifo', 'causal', 'sequencer', 'agreed'];
const OnlySequencer = ': losses and recovery are shown with the sequencer only';

// Why an example that loses copies is refused under an order without a sequencer,
// placed where the lesson says it: its loss line, or else its first lost copy (x).
function refusal(text, order) {
    const lines = text.split('\n');
    const loss = lines.findIndex((l) => /^loss /.test(l));
    if (loss >= 0) return `${loss + 1}:6: expected a loss of 0 with order ${order}${OnlySequencer}`;
    const lost = lines.findIndex((l) => !l.startsWith('#') && /@\S*x/.test(l));
    if (lost >= 0) {
        return `${lost + 1}:${lines[lost].indexOf('@') + 1}: expected no lost copy (x) ` +
            `with order ${order}${OnlySequencer}`;
    }
    return undefined;
}

// Each case: a lesson, the order it is told under, and what must come of it:
// a record under that order (`check` looks further into it) or this fault.
function table() {
    const cases = [];
    const examples = fs.readdirSync(args.examples).filter((f) => f.endsWith('.txt')).sort();
    if (examples.length === 0) throw new Error('no lessons in ' + args.examples);
    for (const name of examples) {
        for (const order of Orders) {
            const lesson = path.join(args.examples, name);
            const fault = order === 'sequencer' ? undefined
                : refusal(fs.readFileSync(lesson, 'utf8'), order);
            cases.push(fault === undefined ? { lesson, order } : { lesson, order, fault });
        }
    }
    const own = (name) => path.join(args.lessons, name);
    for (const order of Orders) {
        cases.push({ lesson: own('nine-users.txt'), order,
            check: (r) => r.users === 9 && r.seed === '11' && r.messages.length === 6 &&
                r.messages.some((m) => m.sender === 9) });
        cases.push({ lesson: own('replies.txt'), order,
            check: (r) => r.seed === '4' && r.messages[2].replyTo === 2 && r.messages[3].replyTo === 3 });
    }
    cases.push({ lesson: own('losses-recover.txt'), order: 'sequencer',
        check: (r) => r.users === 4 && r.recover === true && r.loss === 0.3 &&
            r.kinds.includes('copy lost') && r.kinds.includes('resend requested') });
    cases.push({ lesson: own('losses-recover.txt'), order: 'fifo',
        fault: `4:6: expected a loss of 0 with order fifo${OnlySequencer}` });
    cases.push({ lesson: own('faulty-pause.txt'), order: 'sequencer',
        fault: '4:1: expected a pause in seconds (like 0, 2 or 2.5)' });
    // The table both the program's test and this one read: KIND | OPTIONS | ORDER |
    // LESSON | CONSOLE PLACE | PAGE PLACE | WORDS; "-" for what the page cannot make.
    const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'qvaro-settings-'));
    const lines = fs.readFileSync(args.faults, 'utf8').split('\n');
    let made = 0;
    for (const line of lines) {
        if (line === '' || line.startsWith('#')) continue;
        const f = line.split(' | ');
        if (f.length !== 7) throw new Error('not a case of the table: ' + line);
        if (f[2] === '-') continue;
        const lesson = path.join(scratch, `fault-${++made}.txt`);
        fs.writeFileSync(lesson, f[3].replace(/\\n/g, '\n'));
        cases.push({ lesson, order: f[2] === 'own' ? '' : f[2], fault: `${f[5]}: ${f[6]}` });
    }
    if (made < 5) throw new Error('too few cases in ' + args.faults);
    // The order's name as the page may give it: any letter case, or none known.
    cases.push({ lesson: path.join(args.examples, 'question-answer.txt'), order: 'AGREED',
        check: (r) => r.order === 'agreed' });
    cases.push({ lesson: path.join(args.examples, 'question-answer.txt'), order: 'lamport',
        fault: 'expected an order: none, fifo, causal, sequencer or agreed' });
    return cases;
}

function tellInModule(M, lesson, order) {
    const bytes = fs.readFileSync(lesson);
    const at = M._malloc(Math.max(bytes.length, 1));
    M.HEAPU8.set(bytes, at);
    const told = M.ccall('qvaro_tell_lesson', 'number', ['number', 'number', 'string'],
                         [at, bytes.length, order]);
    M._free(at);
    const start = M._qvaro_result();
    const text = Buffer.from(M.HEAPU8.slice(start, start + M._qvaro_result_size()));
    return { told: told === 1, text };
}

// Calls an export on the lesson's text and the arguments after it, as the page does.
function callOnText(M, name, lesson, ...rest) {
    const bytes = Buffer.from(lesson);
    const at = M._malloc(Math.max(bytes.length, 1));
    M.HEAPU8.set(bytes, at);
    const types = rest.map((arg) => (typeof arg === 'number' ? 'number' : 'string'));
    const told = M.ccall(name, 'number', ['number', 'number', ...types], [at, bytes.length, ...rest]);
    M._free(at);
    const sized = (where, size) => Buffer.from(M.HEAPU8.slice(where, where + size)).toString();
    return {
        told,
        result: sized(M._qvaro_result(), M._qvaro_result_size()),
        pictures: M._qvaro_diagram_size() + M._qvaro_legend_size() + M._qvaro_handles_size(),
    };
}

// The exports at their edges: what each must refuse, and what each must clear.
function exportEdges(M) {
    const problems = [];
    const lesson = '0 text a\n1 u1 text b @1,2\n';
    // Numbers as JavaScript has them: one that an int would wrap into 1 is no message 1.
    const refused = [
        ['qvaro_edit_copy', 4294967297, 1, 2], ['qvaro_edit_copy', 1, 4294967297, 2],
        ['qvaro_edit_copy', 1, 1, 4294967298], ['qvaro_edit_copy', 1.5, 1, 2],
        ['qvaro_edit_copy', NaN, 1, 2], ['qvaro_edit_copy', -1, 1, 2], ['qvaro_edit_copy', 1, 1, -3],
        ['qvaro_edit_copy', 2 ** 64, 1, 2], ['qvaro_edit_copy', 3, 1, 2], ['qvaro_edit_copy', 1, 1, 5],
        ['qvaro_edit_uplink', 4294967298, 1], ['qvaro_edit_uplink', 2, 4294967297],
        ['qvaro_edit_uplink', 2, -2], ['qvaro_edit_uplink', 2, Infinity],
    ];
    for (const [name, ...numbers] of refused) {
        const got = callOnText(M, name, lesson, ...numbers);
        if (got.told !== 0 || got.result === '' || got.result.includes('text a'))
            problems.push(`${name}(${numbers.join(', ')}): told ${got.told}, ${JSON.stringify(got.result)}`);
    }
    const setups = [[2, false], [-1, false], [0.5, false], [4294967297, false], [1, true], [0, true]];
    for (const [present, done] of setups) {
        const got = callOnText(M, 'qvaro_edit_setup', lesson, 'seed', '4', present);
        if ((got.told === 1) !== done) problems.push(`qvaro_edit_setup(present ${present}): told ${got.told}`);
    }
    // The edges that are within reach still act.
    const made = [['qvaro_edit_copy', 2, 9, 4, '0 text a\n1 u1 text b @1,2,,,,,,,4\n'],
                  ['qvaro_edit_uplink', 2, 0, '0 text a\n1 u1+0 text b @1,2\n']];
    for (const [name, ...rest] of made) {
        const wanted = rest.pop();
        const got = callOnText(M, name, lesson, ...rest);
        if (got.told !== 1 || got.result !== wanted)
            problems.push(`${name}(${rest.join(', ')}): ${JSON.stringify(got.result)}`);
    }
    // Every export that tells a lesson leaves no picture of the page's story behind.
    const exportsAfterPage = [['qvaro_story_svg', ''], ['qvaro_story_replay_page', ''],
                              ['qvaro_tell_lesson', ''], ['qvaro_compare_lesson'],
                              ['qvaro_edit_copy', 1, 1, 2], ['qvaro_story_svg', 'lamport']];
    for (const [name, ...rest] of exportsAfterPage) {
        const page = callOnText(M, 'qvaro_tell_lesson_page', lesson, '');
        if (page.told !== 1 || page.pictures === 0) problems.push('qvaro_tell_lesson_page drew nothing');
        const got = callOnText(M, name, lesson, ...rest);
        if (got.pictures !== 0) problems.push(`${name} kept the earlier lesson's pictures`);
    }
    // The rules the page's acts ask for rather than restate.
    if (typeof M._qvaro_most_extra_seconds !== 'function' || typeof M._qvaro_refused_under !== 'function') {
        problems.push('the rules the page asks for are not exported');
        return problems;
    }
    if (M._qvaro_most_extra_seconds() !== 4) problems.push('the most seconds of a drag');
    const refusal = (what, order) => {
        const told = M.ccall('qvaro_refused_under', 'number', ['string', 'string'], [what, order]);
        return { told, words: Buffer.from(M.HEAPU8.slice(M._qvaro_result(), M._qvaro_result() + M._qvaro_result_size())).toString() };
    };
    const x = refusal('x', 'fifo');
    if (x.told !== 1 || x.words !== `expected no lost copy (x) with order fifo${OnlySequencer}`)
        problems.push('the lost copy under fifo: ' + JSON.stringify(x));
    for (const [what, order] of [['x', 'sequencer'], ['recover', 'SEQUENCER'], ['users', 'fifo'], ['x', 'lamport']]) {
        const allowed = refusal(what, order);
        if (allowed.told !== 0 || allowed.words !== '') problems.push(`${what} under ${order}: ${JSON.stringify(allowed)}`);
    }
    return problems;
}

function tellNatively(lesson, order) {
    const run = spawnSync(args.writer, [lesson, order], { maxBuffer: 1 << 30 });
    if (run.error) throw run.error;
    if (run.status !== 0 && run.status !== 1)
        throw new Error(`${args.writer} ${lesson} ${order}: status ${run.status}: ${run.stderr}`);
    return { told: run.status === 0, text: run.stdout };
}

// Where two results part, with a little of each around it.
function firstDifference(a, b) {
    let i = 0;
    while (i < a.length && i < b.length && a[i] === b[i]) ++i;
    const around = (buf) => JSON.stringify(buf.subarray(Math.max(0, i - 40), i + 40).toString());
    return `byte ${i} (module ${a.length} bytes, native ${b.length}):\n` +
           `  module: ${around(a)}\n  native: ${around(b)}`;
}

async function main() {
    if (!args.module) {
        if (args.require) {
            console.error('no web module was built: Emscripten is required here');
            return 1;
        }
        console.log('skipped: no web module (Emscripten missing: Debian package emscripten)');
        return 77;
    }
    const createModule = require(path.resolve(args.module));
    const M = await createModule();
    let failures = 0;
    let compared = 0;
    const cases = table();
    for (const c of cases) {
        const name = `${path.basename(c.lesson)} under ${c.order}`;
        const web = tellInModule(M, c.lesson, c.order);
        const native = tellNatively(c.lesson, c.order);
        const problems = [];
        if (web.told !== native.told)
            problems.push(`told by the module: ${web.told}, natively: ${native.told}`);
        if (!web.text.equals(native.text)) problems.push(firstDifference(web.text, native.text));
        compared += web.text.length;
        if (c.fault !== undefined) {
            if (web.told || web.text.toString() !== c.fault)
                problems.push(`expected the fault ${JSON.stringify(c.fault)}, got ` +
                              JSON.stringify(web.text.toString().slice(0, 200)));
        } else if (!web.told) {
            problems.push(`not told: ${web.text.toString().slice(0, 200)}`);
        } else {
            const record = JSON.parse(web.text.toString());
            if (record.order !== c.order.toLowerCase() || record.events.length === 0)
                problems.push(`a record of order ${record.order} with ${record.events.length} events`);
            else if (c.check && !c.check(record)) problems.push('the record is not what the lesson says');
        }
        if (problems.length > 0) {
            ++failures;
            console.log(`FAIL ${name}\n  ${problems.join('\n  ')}`);
        }
    }
    console.log(`${cases.length} cases, ${compared} bytes compared, ${failures} failed`);
    const edges = exportEdges(M);
    for (const problem of edges) console.log(`FAIL ${problem}`);
    console.log(`exports' edges: ${edges.length} failed`);
    return failures === 0 && edges.length === 0 ? 0 : 1;
}

main().then((status) => process.exit(status), (error) => {
    console.error(error);
    process.exit(1);
});
