// The core built for the web tells the same stories as the native core: every
// lesson of the table, under every order it names, is told by the WebAssembly
// module under node and by the native tool write_record_json, and the two
// results must be equal byte for byte (the record's JSON, or the fault's line).
//
//   node core_module_test.js --module qvaro_core.js --writer write_record_json
//        --examples DIR --lessons DIR [--require]
//
// Exit status 77 (skipped) when no module was built (--module ""), unless
// --require says that its absence is a failure.
'use strict';
const fs = require('fs');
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

// Each case: a lesson, the order it is told under, and what must come of it:
// a record under that order (`check` looks further into it) or this fault.
function table() {
    const cases = [];
    const examples = fs.readdirSync(args.examples).filter((f) => f.endsWith('.txt')).sort();
    if (examples.length === 0) throw new Error('no lessons in ' + args.examples);
    for (const name of examples) {
        for (const order of Orders) {
            const lesson = path.join(args.examples, name);
            // The lost copy is the only example that holds an x.
            if (name === 'lost-copy.txt' && order !== 'sequencer') {
                cases.push({ lesson, order,
                    fault: `13:13: expected no lost copy (x) with order ${order}${OnlySequencer}` });
            } else {
                cases.push({ lesson, order });
            }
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
    return failures === 0 ? 0 : 1;
}

main().then((status) => process.exit(status), (error) => {
    console.error(error);
    process.exit(1);
});
