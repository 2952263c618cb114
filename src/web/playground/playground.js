// The playground: the lesson in the text box is told by the core built for the
// web (the same code as `qvaro --scenario FILE`) after each edit, and the story is
// shown with the replay page's own replay: its picture, cards, sentence and controls.
// Words from the person reach the page only through textContent and the text box's
// value: they are in the record's data, which the replay writes as text. The
// pictures are the core's markup of lanes, arrows and numbers, without a word.
(function () {
  'use strict';

  const replayer = window.qvaroReplayer;
  const byId = (id) => document.getElementById(id);
  const text = byId('pg-text');
  const orderChoice = byId('pg-order');
  const faultLine = byId('pg-fault');
  const status = byId('pg-status');
  if (!replayer || !text || typeof createQvaroCore !== 'function') return;

  // ---- Keys: the replay's, but in the lesson's text ----

  // A clicker's keys step the replay wherever the focus is (after any button, the
  // fold, a menu or a click on the picture), except in the lesson's text and the
  // number of users, whose keys are their own, and on an arrival, which takes the
  // arrows itself (see acts.js). A menu chosen from hands the keys back at once.
  const OwnKeys = 'textarea, input[type="number"], input[type="text"]';
  byId('pg-lesson').addEventListener('keydown', (event) => {
    if (event.target instanceof Element && event.target.matches(OwnKeys)) event.stopPropagation();
  });
  const handBackKeys = (event) => {
    if (document.activeElement === event.target) event.target.blur();
  };

  // The replay's part of the page as written, without pictures: each story is
  // shown on it (see show), the lesson's part stays as it is.
  const app = byId('qv-app');
  const heading = app.querySelector('h1');
  if (heading && heading.firstChild) heading.firstChild.textContent = 'Q-VARO playground';
  // The help names what the playground adds to the replay: every act on the story
  // and the lesson's controls, after the replay's keys.
  const helpAdded = byId('pg-help');
  const helpBox = app.querySelector('#qv-help .help-box');
  if (helpAdded && helpBox) {
    const title = byId('qv-help-title');
    if (title) title.textContent = 'Keys and acts';
    const close = byId('qv-help-close');
    helpBox.insertBefore(helpAdded.content.cloneNode(true), close);
    helpAdded.remove();
  }
  const pristine = app.cloneNode(true);

  // ---- The address holds the lesson ----

  // "#step=24&order=causal&lesson=seed+7%0A0+text+Hello": the step, the order
  // chosen (none for the lesson's own) and the text, URL-encoded as a form encodes
  // it (a space is "+", a line end "%0A"), so that a link or a reload opens the
  // same story at the same step. Each edit replaces the address, never adds one to
  // the history.
  const LongLink = 2000;  // characters: longer links are cut by some mail and chat programs
  // A text longer than this stays out of the address: a browser takes a good part
  // of a second to replace an address of a megabyte, and the replay writes it as
  // its step changes.
  const MostInAddress = 32768;  // characters of text
  const linkNote = byId('pg-link');
  function addressOf(step) {
    const parts = new URLSearchParams();
    parts.set('step', String(step));
    if (orderChoice.value) parts.set('order', orderChoice.value);
    if (text.value.length <= MostInAddress) parts.set('lesson', text.value);
    return '#' + parts.toString();
  }
  function readAddress(hash) {
    const parts = new URLSearchParams(String(hash || '').replace(/^#/, ''));
    const step = parts.get('step');
    return {
      lesson: parts.get('lesson'),
      order: parts.get('order') || '',
      // A step before the first opens at the first.
      step: step === null ? null : /^\d{1,9}$/.test(step) ? Number(step) : /^-\d+$/.test(step) ? 0 : null,
    };
  }
  let addressWritten = location.hash;
  function noteLength(address) {
    const outside = text.value.length > MostInAddress;
    const long = address.length > LongLink;
    linkNote.hidden = !long && !outside;
    linkNote.textContent = outside ? 'The text is longer than ' + MostInAddress +
      ' characters: the address leaves it out, so a link or a reload will not hold it.'
      : long ? 'The link to this lesson is ' + address.length +
      ' characters long: past ' + LongLink + ', some mail and chat programs cut links.' : '';
  }
  function writeAddress() {
    const step = window.qvaroReplay ? window.qvaroReplay.step() : 0;
    const address = addressOf(step);
    noteLength(address);
    if (location.hash === address) return;
    try {
      history.replaceState(null, '', address);
      addressWritten = location.hash;
      // The replay shown takes an address it did not write for one typed by hand, and
      // stops following its steps: it learns of this one as of any other (and lets it be).
      window.dispatchEvent(new HashChangeEvent('hashchange'));
    } catch (error) {
      // A browser that keeps the address of a file from changing: the page works without it.
    }
  }
  // The address follows the edits once typing pauses: replacing it takes the
  // browser some milliseconds, too many to spend on every keystroke.
  const AddressPause = 250;  // ms
  let addressTimer = 0;
  function addressLater() {
    if (addressTimer) clearTimeout(addressTimer);
    addressTimer = setTimeout(() => {
      addressTimer = 0;
      writeAddress();
    }, AddressPause);
  }
  // The replay writes the address as its step changes; the playground writes it on each edit.
  const LessonAddress = {
    of: (step) => {
      const address = addressOf(step);
      noteLength(address);
      return address;
    },
    home: '#',  // never the address: an empty one is written out too
    mine: () => false,
  };

  // ---- The core ----

  const encoder = new TextEncoder();
  const decoder = new TextDecoder();
  let core = null;

  // The core's bytes from `where`: a view of its heap, to be read before the next
  // call (which may grow the heap and move it).
  const heapBytes = (where, size) => core.HEAPU8.subarray(where, where + size);

  // Calls the core's `name` on the lesson's bytes (a lesson may hold any bytes, so
  // they go over as they are) and the arguments given after it (an order's name, a
  // message's line): whether it told, and its result.
  function callCore(name, lesson, ...args) {
    const bytes = encoder.encode(lesson);
    const at = core._malloc(Math.max(1, bytes.length));
    let told;
    try {
      core.HEAPU8.set(bytes, at);
      const types = args.map((arg) => (typeof arg === 'number' ? 'number' : 'string'));
      told = core.ccall(name, 'number', ['number', 'number', ...types], [at, bytes.length, ...args]);
    } finally {
      core._free(at);
    }
    return { told: told === 1, result: heapBytes(core._qvaro_result(), core._qvaro_result_size()) };
  }

  // The lesson told under the order named ('' for the lesson's own): the record's
  // data and the pictures, or the fault's line.
  function tell(lesson, order) {
    const called = callCore('qvaro_tell_lesson_page', lesson, order);
    const result = decoder.decode(called.result);
    if (!called.told) return { fault: result };
    return {
      json: result,
      data: JSON.parse(result),
      diagram: decoder.decode(heapBytes(core._qvaro_diagram(), core._qvaro_diagram_size())),
      legend: decoder.decode(heapBytes(core._qvaro_legend(), core._qvaro_legend_size())),
      handles: decoder.decode(heapBytes(core._qvaro_handles(), core._qvaro_handles_size())),
    };
  }

  // The lesson told under every order: a row for each, or the fault that kept it untold.
  function compare(lesson) {
    return JSON.parse(decoder.decode(callCore('qvaro_compare_lesson', lesson).result));
  }

  // ---- The story shown ----

  // The core's markup, parsed in a template (whose content is inert: nothing in it
  // runs or loads) and moved into the page.
  function nodesOf(markup) {
    const parsed = document.createElement('template');
    parsed.innerHTML = markup;
    return Array.from(parsed.content.childNodes, (node) => document.adoptNode(node));
  }

  // ---- The table of orders ----

  function element(tag, className, content) {
    const made = document.createElement(tag);
    if (className) made.className = className;
    if (content !== undefined) made.textContent = content;
    return made;
  }
  // A delay in seconds; a dash over no display (the row's delays are null).
  function delayText(nanos) {
    return nanos === null || nanos === undefined ? '\u2014' : (Number(nanos) / 1e9).toFixed(2) + ' s';
  }
  // The columns' cells; their heads, and the key to them, are the core's (as the
  // console prints them under `--compare`), in the table's data.
  const Columns = [
    null,
    (r) => (r.agreement ? 'held' : 'broken'),
    (r) => (r.progress ? 'complete' : 'stopped'),
    (r) => (r.senderOrder ? 'held' : 'broken'),
    (r) => (r.causalOrder ? 'held' : 'broken'),
    (r) => String(r.copies),
    (r) => String(r.control),
    (r) => delayText(r.meanNanos),
    (r) => delayText(r.worstNanos),
  ];
  // Every order's verdicts for the text as it stands; a click on an order shows it.
  function tableOf(table, shown) {
    const rows = Array.isArray(table && table.rows) ? table.rows : [];
    const section = element('section', 'orders-table');
    section.id = 'pg-orders';
    section.setAttribute('aria-labelledby', 'pg-orders-title');
    const title = element('h2', '', 'Every order, for the lesson as it stands');
    title.id = 'pg-orders-title';
    section.append(title);
    if (table === undefined) {
      section.append(element('p', 'note', 'Telling the lesson under every order\u2026'));
      return section;
    }
    if (!table) {
      section.append(element('p', 'note', 'The table of orders is made for lessons of up to ' + MostCompared +
        ' messages.'));
      return section;
    }
    const sequencer = rows.find((r) => r.order === 'sequencer');
    const lossesOnly = sequencer && sequencer.fault === undefined &&
      rows.some((r) => r.order !== 'sequencer' && r.fault !== undefined);
    if (lossesOnly) {
      section.append(element('p', 'note', 'The lesson loses copies (x, loss or recover): losses are shown with the sequencer only.'));
    }
    const grid = element('table');
    const head = element('tr');
    const heads = Array.isArray(table.heads) ? table.heads : [];
    for (let k = 0; k < Columns.length; k++) {
      const cell = element('th', '', String(heads[k] === undefined ? '' : heads[k]));
      cell.scope = 'col';
      head.append(cell);
    }
    grid.append(element('thead'));
    grid.tHead.append(head);
    const body = element('tbody');
    for (const row of rows) {
      if (lossesOnly && row.fault !== undefined) continue;
      const line = element('tr');
      line.dataset.order = String(row.order);
      const name = element('th');
      name.scope = 'row';
      const choose = element('button', 'order-choice', String(row.order));
      choose.type = 'button';
      choose.title = 'Show the lesson under order ' + row.order;
      choose.addEventListener('click', () => {
        acts.changed('the choice of order', 'Order ' + row.order + ' now');
        orderChoice.value = String(row.order);
        cancelPending();
        tellNow();
      });
      name.append(choose);
      line.append(name);
      if (row.order === shown) {
        line.className = 'shown';
        choose.setAttribute('aria-current', 'true');
      }
      if (row.fault !== undefined) {
        const cell = element('td', 'fault', String(row.fault));
        cell.colSpan = Columns.length - 1;
        line.append(cell);
      } else {
        for (const value of Columns.slice(1)) line.append(element('td', '', value(row)));
      }
      body.append(line);
    }
    grid.append(body);
    const scroller = element('div', 'orders-grid');
    scroller.append(grid);
    section.append(scroller, keyOf(table), element('p', 'summary-of-orders', String(table.summary || '')));
    // Where a crash stopped progress, who stopped and why, order by order.
    const stopped = rows.filter((r) => r.fault === undefined && typeof r.stoppedBy === 'string' &&
      r.stoppedBy !== '');
    if (stopped.length) {
      const list = element('ul', 'stopped-by');
      list.setAttribute('aria-label', 'Who stopped, and why');
      for (const row of stopped) {
        const item = element('li');
        item.append(element('strong', '', String(row.order) + ': '), String(row.stoppedBy));
        list.append(item);
      }
      section.append(element('p', 'note', 'Who stopped, and why:'), list);
    }
    return section;
  }

  // What the columns say: "Agree: every user displayed one common order", one a row.
  function keyOf(table) {
    const key = element('dl', 'orders-key');
    key.setAttribute('aria-label', 'What the columns say');
    for (const entry of Array.isArray(table.key) ? table.key : []) {
      const row = element('div');
      row.append(element('dt', '', String(entry.heads)), element('dd', '', String(entry.meaning)));
      key.append(row);
    }
    return key;
  }

  // The table of orders and the text it was made for: {lesson, made}, where made is
  // the core's table, or null when the text was too long for one.
  let table = null;
  let tableTimer = 0;
  let tableCost = 0;  // ms the last table took the core
  // Five stories take the core longer than the one shown: they are told once the
  // story is on the screen, so that an edit is drawn within a frame, and the table
  // follows; a table that takes the core more than a few milliseconds waits for a
  // pause in typing, so that it never holds up the next keystroke.
  const QuickTable = 8;  // ms
  function tableLater(lesson, wanted, order) {
    if (tableTimer) clearTimeout(tableTimer);
    tableTimer = 0;
    if (table && table.lesson === lesson) return;
    tableTimer = setTimeout(() => {
      tableTimer = 0;
      let made = null;
      const started = performance.now();
      if (wanted) {
        try {
          made = compare(lesson);
        } catch (error) {
          restartCore();
        }
      }
      tableCost = performance.now() - started;
      table = { lesson, made };
      const shown = byId('pg-orders');
      if (shown) shown.replaceWith(tableOf(made, order));
    }, tableCost < QuickTable ? 0 : Pause);
  }

  // The elements of the replay are kept from one story to the next, so that the
  // browser lays out again only what a story draws: its pictures, cards, rows and
  // lane names are made anew, and the few elements a replay marks (the play and
  // whole buttons) or writes only under some orders come back as written.
  const Renewed = ['#qv-play', '#qv-whole', '#qv-order-name', '#qv-help-order'];
  function clearStory() {
    for (const old of app.querySelectorAll('.drawing, #qvaro-diagram, #qv-marks, #qv-labels, ul.legend, #pg-orders')) {
      old.remove();
    }
    for (const selector of Renewed) {
      const now = app.querySelector(selector);
      const written = pristine.querySelector(selector);
      if (now && written) now.replaceWith(written.cloneNode(true));
    }
    for (const id of ['qv-panel', 'qv-messages', 'qv-lane-names']) byId(id).replaceChildren();
    const box = byId('qv-diagram');
    box.style.width = '';
    box.style.height = '';
    document.body.classList.remove('whole');
  }

  let current = null;
  let shownStory = null;  // the story on the screen: its data, pictures and handles
  let firstStep = null;  // where the first story starts, when the address says
  function show(story) {
    // The new story starts where the last one stood (its run time, playing or not),
    // or at its end when the last one stood at its end; the first story, at its end.
    let start = { step: firstStep === null ? Number.MAX_SAFE_INTEGER : firstStep };
    firstStep = null;
    if (current) {
      const shown = window.qvaroReplay;
      const atEnd = !shown || shown.step() >= shown.stepCount;
      const standing = current.standing();
      delete standing.scale;
      start = atEnd ? Object.assign(standing, { time: undefined, step: Number.MAX_SAFE_INTEGER }) : standing;
      current.stop();
    }
    // The focus stays where it was, on a control of the replay as on the lesson.
    const active = document.activeElement;
    const focused = active && app.contains(active) ? active.id : '';
    clearStory();
    const cursor = app.querySelector('#qv-cursor');
    for (const node of nodesOf(story.diagram)) cursor.before(node);
    app.querySelector('.diagram-row').after(...nodesOf(story.legend));
    // The table of orders comes a moment later (see tableLater); until then the last
    // one stays, marked as busy when it was made for another text.
    const order = String(story.data.order);
    const kept = tableOf(table ? table.made : undefined, order);
    if (!table || table.lesson !== story.lesson) kept.setAttribute('aria-busy', 'true');
    app.querySelector('.stage').after(kept);
    current = replayer.replay(story.data, Object.assign(start, { address: LessonAddress }));
    shownStory = story;
    orderShown = orderChoice.value;
    if (focused && byId(focused)) byId(focused).focus();
  }

  // ---- Faults ----

  let fault = '';
  function showFault(line) {
    fault = line;
    faultLine.hidden = !line;
    faultLine.textContent = line ? line + ' (the story shown is the last one told)' : '';
    text.setAttribute('aria-invalid', line ? 'true' : 'false');
  }
  // The fault's LINE:COLUMN (a column counts bytes) as a place in the text box.
  function placeOf(line) {
    const found = /^(\d+):(\d+):/.exec(line);
    if (!found) return null;
    const lines = text.value.split('\n');
    const row = Math.min(lines.length, Math.max(1, Number(found[1]))) - 1;
    let offset = 0;
    for (let k = 0; k < row; ++k) offset += lines[k].length + 1;
    const bytes = encoder.encode(lines[row]).subarray(0, Math.max(0, Number(found[2]) - 1));
    return offset + decoder.decode(bytes).length;
  }
  faultLine.addEventListener('click', () => {
    const at = placeOf(fault);
    if (at === null) return;
    text.focus();
    text.setSelectionRange(at, at);
  });

  // ---- Telling after each edit ----

  // A story the core tells within a frame is told again in the next frame after an
  // edit (keystrokes within one frame are told once), so that a keystroke is answered
  // within two frames; a longer story waits until typing pauses, so that typing never
  // waits for the core, and the page says it is waiting.
  const Frame = 16;   // ms of the core's telling
  const Pause = 300;  // ms without an edit
  let lastCost = 0;
  // ms the core took for the last stories: the least of them says whether a story
  // is long, so that one slow telling (the machine busy a moment) makes no keystroke wait.
  const toldIns = [];
  let pending = 0;
  let tells = 0;
  let lastTold = null;
  let lastGood = null;  // the text and order of the story shown
  let firstDrawn = null;  // ms from the page's start to its first story drawn

  // A lesson of more messages than a class needs takes the core seconds or more: it
  // is told on each edit up to MostTold messages, beyond that when asked, and the
  // table of orders (five stories) is made up to MostCompared messages.
  const MostTold = 1000;
  const MostCompared = 1000;
  const tellAnyway = byId('pg-tell');
  // The lines that hold a message: those that start with a pause or "re N".
  function messageLines(value) {
    const found = value.match(/^[ \t]*(re[ \t]+\d+[ \t]+)?[0-9.]/gim);
    return found ? found.length : 0;
  }

  function tellNow(asked) {
    pending = 0;
    const lines = messageLines(text.value);
    tellAnyway.hidden = true;
    if (lines > MostTold && asked !== true) {
      tellAnyway.textContent = 'Tell these ' + lines + ' messages';
      tellAnyway.hidden = false;
      status.textContent = 'The text holds ' + lines + ' messages: more than ' + MostTold +
        ' are told when asked, as they take the core a while; the story shown is the last one told.';
      addressLater();
      return;
    }
    present(tellSafely(text.value, orderChoice.value));
  }
  // The story of a lesson, or its fault; a core that stops (out of memory, say) is
  // started anew for the next edit, and the fault says so.
  function tellSafely(lesson, order) {
    if (!core) return { fault: 'The core is starting: try again in a moment.' };
    const started = performance.now();
    try {
      const story = tell(lesson, order);
      story.lesson = lesson;
      story.toldIn = performance.now() - started;
      return story;
    } catch (error) {
      restartCore();
      return { fault: 'The core could not tell this text: ' + String(error && error.message || error),
        toldIn: performance.now() - started };
    }
  }
  // Shows a story told (or its fault) and says what it took: the core's time for it
  // (toldIn, which may have been spent earlier: a drag tells the stories of the
  // delays it passes as it goes) and the drawing's.
  function present(story) {
    const started = performance.now();
    const cost = Number(story.toldIn) || 0;
    lastCost = cost;  // and the drawing, below
    toldIns.push(cost);
    if (toldIns.length > 3) toldIns.shift();
    tells++;
    waiting(false);
    if (story.fault !== undefined) {
      showFault(story.fault);
      status.textContent = '';
      addressLater();
      acts.notShown();
      return;
    }
    showFault('');
    show(story);
    acts.shown(story);
    addressLater();
    tableLater(story.lesson, messageLines(story.lesson) <= MostCompared, String(story.data.order));
    lastGood = { lesson: story.lesson, order: orderChoice.value, json: story.json };
    if (firstDrawn === null) firstDrawn = performance.now();
    const drawn = performance.now() - started;
    lastCost = cost + drawn;
    const data = story.data;
    const messages = Array.isArray(data.messages) ? data.messages.length : 0;
    lastTold = { order: String(data.order), seed: String(data.seed), users: Number(data.users), messages };
    status.textContent = messages + (messages === 1 ? ' message, ' : ' messages, ') + data.users +
      (data.users === 1 ? ' user' : ' users') + ', seed ' + data.seed + ', order ' + data.order +
      '; told in ' + cost.toFixed(1) + ' ms, drawn in ' + drawn.toFixed(1) + ' ms';
  }
  // pending is a frame asked for (a positive number) or a timer (negated), or 0.
  function cancelPending() {
    if (pending > 0) cancelAnimationFrame(pending);
    else if (pending < 0) clearTimeout(-pending);
    pending = 0;
  }
  function schedule() {
    if (!core) return;
    if (toldIns.length === 0 || Math.min(...toldIns) < Frame) {
      if (pending <= 0) {
        cancelPending();
        pending = requestAnimationFrame(() => tellNow());
      }
      return;
    }
    cancelPending();
    waiting(true);
    pending = -setTimeout(tellNow, Pause);
  }
  // While a long story waits for a pause in typing, the status line says so.
  const stage = app.querySelector('.stage');
  function waiting(on) {
    if (stage) stage.toggleAttribute('aria-busy', on);
    if (on) status.textContent = 'Waiting for a pause in typing: this story takes the core ' +
      Math.min(...toldIns).toFixed(0) + ' ms to tell\u2026';
  }
  text.addEventListener('input', () => {
    acts.typed();
    schedule();
  });
  tellAnyway.addEventListener('click', () => {
    cancelPending();
    if (core) tellNow(true);
  });
  function restartCore() {
    core = null;
    createQvaroCore().then((module) => { core = module; }, () => {});
  }
  // The order chosen is remembered for undo as the text is: the select shows the
  // new one already, so the one before is the last story's.
  let orderShown = orderChoice.value;
  orderChoice.addEventListener('change', (event) => {
    handBackKeys(event);
    const chosen = orderChoice.value;
    orderChoice.value = orderShown;
    acts.changed('the choice of order', 'Order ' + (chosen || 'of the lesson') + ' now');
    orderChoice.value = chosen;
    cancelPending();
    if (core) tellNow();
  });

  // ---- The seed ----

  // The text always holds a seed line, so that the text alone is the story: a new
  // seed replaces the number on it, or adds the line before the first that is
  // neither blank nor a comment.
  const SeedLine = /^([ \t]*seed[ \t]+)[^ \t\r\n]*([ \t]*\r?)$/im;
  function withSeed(value, seed) {
    if (SeedLine.test(value)) return value.replace(SeedLine, (whole, name, after) => name + seed + after);
    return withSetupLine(value, 'seed ' + seed);
  }
  function withSetupLine(value, line) {
    const lines = value.split('\n');
    let at = 0;
    while (at < lines.length && /^\s*(#.*)?$/.test(lines[at])) at++;
    if (at === lines.length) at = 0;
    lines.splice(at, 0, line);
    return lines.join('\n');
  }
  function drawSeed() {
    const draw = new Uint32Array(1);
    crypto.getRandomValues(draw);
    return 1 + (draw[0] % 99999);
  }
  function newSeed() {
    const seed = drawSeed();
    acts.changed('the new seed', 'Seed ' + seed + ': every delay the lesson does not fix is drawn anew');
    text.value = withSeed(text.value, seed);
    acts.settled();
    cancelPending();
    if (core) tellNow();
  }
  byId('pg-seed').addEventListener('click', newSeed);

  // ---- The examples shipped with the program ----

  // Each in place of the text, told under its own order, with seed 7 where it
  // names none (as the README's commands run them).
  const examples = (() => {
    try {
      const read = JSON.parse(byId('pg-examples').textContent);
      return Array.isArray(read) ? read.filter((e) => e && typeof e.text === 'string') : [];
    } catch (error) {
      return [];
    }
  })();
  const exampleChoice = byId('pg-example');
  examples.forEach((example, k) => {
    const option = element('option', '', String(example.name));
    option.value = String(k);
    exampleChoice.append(option);
  });
  exampleChoice.addEventListener('change', (event) => {
    handBackKeys(event);
    const example = examples[Number(exampleChoice.value)];
    exampleChoice.value = '';
    if (!example) return;
    acts.changed('the example', '');
    text.value = SeedLine.test(example.text) ? example.text : withSeed(example.text, 7);
    orderChoice.value = '';
    acts.settled();
    cancelPending();
    if (core) tellNow();
  });

  // ---- Files: a lesson opened or saved, the story's pictures saved ----

  const fileNote = byId('pg-file');
  function sayFile(line) {
    fileNote.hidden = !line;
    fileNote.textContent = line;
  }
  // The name files are saved under: the file opened last, or "lesson".
  let lessonName = 'lesson';
  function download(name, type, content) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([content], { type }));
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 0);
  }

  // A file opened takes the text's place, with a seed line drawn when it has none.
  // The program reads larger lessons, but a text box of megabytes makes each
  // keystroke slow; bytes that are not UTF-8 are refused as the program refuses them.
  const MostOpened = 4 << 20;  // bytes
  const openFile = byId('pg-open-file');
  byId('pg-open').addEventListener('click', () => openFile.click());
  openFile.addEventListener('change', () => {
    const file = openFile.files && openFile.files[0];
    openFile.value = '';
    if (!file) return;
    if (file.size > MostOpened) {
      sayFile(file.name + ' is ' + file.size + ' bytes long: the page opens lessons of up to 4 MiB.');
      return;
    }
    file.arrayBuffer().then((bytes) => {
      let read;
      try {
        read = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true }).decode(bytes);
      } catch (error) {
        sayFile(file.name + ' is not UTF-8 text: the page opens lesson files, which are.');
        return;
      }
      sayFile('');
      // A text box holds line ends as "\n", whatever the file had.
      read = read.replace(/\r\n?/g, '\n');
      lessonName = file.name.replace(/\.[^.]*$/, '') || 'lesson';
      acts.changed('opening ' + file.name, '');
      text.value = SeedLine.test(read) ? read : withSeed(read, drawSeed());
      orderChoice.value = '';
      acts.settled();
      cancelPending();
      if (core) tellNow();
    }, () => sayFile(file.name + ' could not be read.'));
  });

  // The text as a lesson file: with the order chosen here written on its order
  // line, so that `qvaro --scenario FILE` tells the story shown.
  const OrderLine = /^([ \t]*order[ \t]+)[^ \t\r\n]*([ \t]*\r?)$/im;
  // A text without a seed line is told with seed 0, which the file then names:
  // the program would draw a seed of its own for it.
  function lessonFile() {
    const order = orderChoice.value;
    const seeded = SeedLine.test(text.value) ? text.value : withSeed(text.value, 0);
    if (!order) return seeded;
    if (OrderLine.test(seeded)) return seeded.replace(OrderLine, (whole, name, after) => name + order + after);
    return withSetupLine(seeded, 'order ' + order);
  }
  byId('pg-save').addEventListener('click', () => download(lessonName + '.txt', 'text/plain', lessonFile()));

  // The story shown (the last told, even when the text now holds a fault) as the
  // program writes it with --diagram and --html.
  function saveStory(call, extension, type) {
    if (!core || !lastGood) return;
    const made = callCore(call, lastGood.lesson, lastGood.order);
    // A copy of the bytes: the heap they stand in may move before the file is saved.
    if (made.told) download(lessonName + '-' + lastTold.order + extension, type, made.result.slice());
  }
  byId('pg-save-svg').addEventListener('click', () => saveStory('qvaro_story_svg', '.svg', 'image/svg+xml'));
  byId('pg-save-page').addEventListener('click', () => saveStory('qvaro_story_replay_page', '.html', 'text/html'));

  // ---- Folding the lesson away ----

  // On a narrow screen the story may take the whole width; the fold button stays.
  const fold = byId('pg-fold');
  fold.addEventListener('click', () => {
    const folded = document.body.classList.toggle('lesson-folded');
    fold.setAttribute('aria-expanded', folded ? 'false' : 'true');
    fold.lastChild.textContent = folded ? 'Show the lesson' : 'Fold the lesson';
    // The replay fits its picture to the width it now has.
    window.dispatchEvent(new Event('resize'));
  });

  // ---- Acts on the picture, the setup's controls and the history ----

  const dragCosts = [];  // ms to tell and draw each whole second a drag passed
  const acts = makeActs({
    text, orderChoice, byId, nodesOf,
    tell: tellSafely,
    // An act's edit: refused while the core starts, or after it stopped.
    callCore: (name, lesson, ...args) => {
      if (!core) return { told: false, result: encoder.encode('the core is starting: try again in a moment') };
      try {
        return callCore(name, lesson, ...args);
      } catch (error) {
        restartCore();
        return { told: false, result: encoder.encode('the core stopped: try again in a moment') };
      }
    },
    // The rules an act needs, asked of the core rather than restated here.
    mostExtraSeconds: () => (core ? core._qvaro_most_extra_seconds() : 0),
    // Why `what` (x, a lost copy; recover) cannot be shown under the order, or ''.
    refusedUnder: (what, order) => {
      if (!core) return '';
      const refused = core.ccall('qvaro_refused_under', 'number', ['string', 'string'], [what, order]);
      return refused === 1 ? decoder.decode(heapBytes(core._qvaro_result(), core._qvaro_result_size())) : '';
    },
    app,
    shownStory: () => shownStory,
    present,
    tellAgain: () => {
      cancelPending();
      if (core) tellNow();
    },
    noteDrag: (ms) => {
      if (dragCosts.length >= 10000) dragCosts.shift();
      dragCosts.push(ms);
    },
  });

  // For the page's own tests: what the playground has done, read-only.
  window.qvaroPlayground = Object.freeze({
    ready: () => core !== null,
    tells: () => tells,
    fault: () => fault,
    lastTold: () => lastTold,
    record: () => (lastGood ? lastGood.json : null),
    lastCost: () => lastCost,
    firstDrawn: () => firstDrawn,
    pending: () => pending !== 0 || tableTimer !== 0 || addressTimer !== 0,
    narration: () => acts.narration(),
    handles: () => (shownStory ? shownStory.handles : null),
    history: () => acts.history(),
    dragCosts: () => dragCosts.slice(),
  });

  // A lesson in the address is the one to open; an address that holds none is said
  // so, and the page's own lesson is told instead.
  function openAddress() {
    if (!location.hash || location.hash === '#') return;
    const read = readAddress(location.hash);
    if (read.lesson === null) {
      showAddressFault('The address holds no lesson (it has no "lesson=" part).');
      return;
    }
    text.value = read.lesson;
    orderChoice.value = read.order;
    if (orderChoice.value !== read.order) {
      orderChoice.value = '';
      showAddressFault('The address names no order the page knows: the lesson\'s own is shown.');
    }
    firstStep = read.step;
  }
  const addressFault = byId('pg-address');
  function showAddressFault(line) {
    addressFault.hidden = !line;
    addressFault.textContent = line;
  }
  // An address typed or followed by hand opens its lesson as a reload would.
  window.addEventListener('hashchange', () => {
    if (location.hash === addressWritten) return;
    addressWritten = location.hash;
    showAddressFault('');
    acts.changed('following the address', '');
    openAddress();
    acts.settled();
    if (current && firstStep !== null) {
      // The story shown now starts anew at the step the address names.
      current.stop();
      current = null;
    }
    cancelPending();
    if (core) tellNow();
  });
  openAddress();
  acts.settled();

  createQvaroCore().then((module) => {
    core = module;
    tellNow();
  }, (error) => {
    status.textContent = 'The core did not start: ' + String(error && error.message || error);
  });
}());
