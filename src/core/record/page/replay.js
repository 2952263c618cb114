// The replay: the run record (JSON data in the page) stepped event by event.
// Words from the person only ever reach the page through textContent.
(function () {
  'use strict';

  // The address of a step: "#step=24" on the page of one run, "#order=agreed&step=24"
  // on the page of several orders. A part that is missing or cannot be read is null.
  function readAddress(hash) {
    const parts = new URLSearchParams(String(hash || '').replace(/^#/, ''));
    const step = parts.get('step');
    const order = parts.get('order');
    return { order: order || null, step: step !== null && /^\d{1,9}$/.test(step) ? Number(step) : null };
  }
  // The page of one run: its address is the step alone.
  const StepAddress = {
    of: (step) => '#step=' + step,
    home: '#step=0',
    mine: () => true,
  };

  // One run replayed in the page as it stands. `start`, where given, is where the
  // replay of another order stood: its run time, how many of the events at that time
  // it had shown, whether it played, its replay speed and whether it showed the whole
  // run; it starts there instead of at the address's step. A start with a step and
  // no time starts at that step. `start.address` writes and reads the address (the
  // step alone by default). Returns how to read where it stands and how to stop it.
  function replay(data, start) {
    start = start || {};
    const address = start.address || StepAddress;
    // Everything this replay listens to outside its own elements ends with it.
    const life = new AbortController();
    const own = { signal: life.signal };
    let alive = true;
    const messages = Array.isArray(data.messages) ? data.messages : [];
    const kinds = Array.isArray(data.kinds) ? data.kinds : [];
    // The order of delivery: the sequencer's numbers, or one of the orders without
    // it, where an event's seq is its message's line.
    const order = typeof data.order === 'string' && data.order ? data.order : 'sequencer';
    const bySequencer = order === 'sequencer';

    // Texts the core gives as a pattern and the values that fill its "{}" in turn.
    function filled(pattern, values) {
      const parts = String(pattern || '').split('{}');
      let text = parts[0];
      for (let k = 1; k < parts.length; k++) text += (values[k - 1] === undefined ? '' : String(values[k - 1])) + parts[k];
      return text;
    }
    const boardLines = Array.isArray(data.boardLines) ? data.boardLines : [];
    // An event comes as [task, kind, user, seq, attempt, t, board line, line], with its
    // type and word added only where they are not those of its message: the one on
    // its line of the scenario, or without a line, message seq. Its board line is
    // [pattern's place in data.boardLines, values..], or a string.
    const lineOf = (text) => (typeof text === 'string' ? text
      : Array.isArray(text) ? filled(boardLines[text[0]], text.slice(1)) : '');
    function eventOf(a) {
      if (!Array.isArray(a)) a = [];
      const seq = Number(a[3]) || 0;
      const line = Number(a[7]) || 0;
      return {
        task: Number(a[0]) || 0,
        kind: kinds[a[1]],
        user: Number(a[2]) || 0,
        seq,
        t: Number(a[5]) || 0,
        board: a[6],
        line: line || seq,
      };
    }
    const events = Array.isArray(data.events) ? data.events.map(eventOf) : [];
    const layout = data.layout || {};
    const eventX = Array.isArray(layout.eventX) ? layout.eventX : [];
    const laneY = Array.isArray(layout.laneY) ? layout.laneY : [];
    const userCount = Math.max(0, Math.min(1000, Number(data.users) || 0));
    const N = events.length;
    const MainTask = 0;
    const SequencerTask = 1;
    const taskCount = 2 + userCount;

    const byId = (id) => document.getElementById(id);
    const userOfTask = (task) => (task >= 2 ? task - 1 : 0);
    const taskName = (task) => (task === MainTask ? 'Main' : task === SequencerTask ? 'Sequencer' : 'User ' + userOfTask(task));
    // Run time as the board writes it, with the decimals the core gives.
    const decimals = Math.max(1, Math.min(9, Math.round(Number(data.decimals)) || 1));
    const seconds = (ns) => {
      const t = Math.max(0, Math.round(Number(ns) || 0));
      const fraction = String(t % 1e9).padStart(9, '0').slice(0, decimals);
      return Math.floor(t / 1e9) + '.' + fraction + ' s';
    };
    // A pause as written: its shortest exact form ("0.5 s", "0.001 s", "2 s").
    const exactSeconds = (ns) => {
      const t = Math.max(0, Math.round(Number(ns) || 0));
      const fraction = String(t % 1e9).padStart(9, '0').replace(/0+$/, '');
      return Math.floor(t / 1e9) + (fraction ? '.' + fraction : '') + ' s';
    };

    // The run's clock never goes back, even where board order and instants disagree:
    // reached[k] is the time at which step k (k events done) has been reached.
    const reached = new Float64Array(N + 1);
    for (let i = 0; i < N; i++) {
      const t = Number(events[i].t) || 0;
      reached[i + 1] = Math.max(reached[i], t);
    }
    const duration = reached[N];
    // The clock's range: on the page of several orders, the longest of them, so that
    // every order has the same time axis and a switch keeps the run time.
    const span = Math.max(duration, Number(start.span) || 0);

    // Who sent the message on a line (0 Main, u User u), and whether it answers one.
    const senderOf = (line) => Math.max(0, Number((messages[line - 1] || {}).sender) || 0);
    const repliesTo = (line) => Number((messages[line - 1] || {}).replyTo) > 0;
    const senderTask = (line) => (senderOf(line) === 0 ? MainTask : senderOf(line) + 1);

    // Processes that crash: what their events are called in the data. None of them
    // sends a message, although some name one by its line.
    const Crashed = 'crashed';
    const Restarted = 'restarted';
    const LostAtDown = 'lost at a down process';
    const NotSentDown = 'not sent, sender down';
    const NeverSent = new Set([LostAtDown, NotSentDown]);
    // Whether anything crashes in this run: the cards get their notes only then.
    const hasFaults = events.some((e) => e.kind === Crashed || e.kind === Restarted || NeverSent.has(e.kind));

    // The first sending of each message: its row in the table shows from then on.
    // Under the sequencer that is the hand-over; otherwise the sender's first event
    // about it (a copy sent, or its own display where no other user is).
    const handOverAt = new Int32Array(messages.length + 1).fill(N);
    for (let i = N - 1; i >= 0; i--) {
      const e = events[i];
      if (e.line < 1 || e.line > messages.length || e.kind === 'not sent' || NeverSent.has(e.kind)) continue;
      if (bySequencer ? e.kind === 'hand-over' : e.task === senderTask(e.line)) handOverAt[e.line] = i;
    }
    // When users send, the sequencer numbers messages as they reach it, not by their
    // line: the table then shows each message's number from the step that gave it.
    const showsNumbers = bySequencer && messages.some((m, k) => senderOf(k + 1) !== 0 || repliesTo(k + 1));
    const numberedAt = new Int32Array(messages.length + 1).fill(N);
    const numberOf = new Float64Array(messages.length + 1);
    if (showsNumbers) {
      for (let i = 0; i < N; i++) {
        const e = events[i];
        if (e.kind !== 'sequenced' || e.line < 1 || e.line > messages.length || numberedAt[e.line] !== N) continue;
        numberedAt[e.line] = i;
        numberOf[e.line] = e.seq;
      }
    }

    // ---- The state at a step, kept by applying and reverting one event at a time ----

    const state = {
      step: 0,
      time: 0,
      latestOfTask: new Int32Array(taskCount).fill(-1),
    };
    const undo = new Int32Array(N);

    // ---- The cards: each process's state as the core gives it ----
    // data.states holds, for each event, the values it changed on its process's
    // card; a step sets them and keeps the old ones to put back.
    const changes = Array.isArray(data.states) ? data.states : [];
    const freshCard = () => ({
      sent: 0, lastNumber: 0, displayed: [], buffer: [], lastKnown: 0, lostCopies: 0, downSince: -1, lostAtDown: 0,
      caughtUp: 0, waiting: null, note: '',
    });
    const cardOf = Array.from({ length: taskCount }, freshCard);
    const CardFields = {
      s: 'sent', n: 'lastNumber', k: 'lastKnown', l: 'lostCopies', x: 'downSince', a: 'lostAtDown', c: 'caughtUp', w: 'waiting',
      t: 'note',
    };
    const cardUndo = new Array(N);
    function setCard(i) {
      const change = changes[i];
      const c = Array.isArray(change) ? cardOf[change[0]] : null;
      if (!c) return;
      const back = [];
      for (let k = 1; k + 1 < change.length; k += 2) {
        const field = change[k];
        const value = change[k + 1];
        if (field === 'd') {
          c.displayed.push(value);
          back.push(['d']);
        } else if (field === 'r') {
          const at = c.buffer.findIndex((h) => h.seq === value);
          if (at >= 0) back.push(['r', at, c.buffer.splice(at, 1)[0]]);
        } else if (field === 'h' && Array.isArray(value)) {
          const place = Math.max(0, Math.min(c.buffer.length, Number(value[4]) || 0));
          c.buffer.splice(place, 0, { seq: value[0], line: value[1], priority: String(value[2] || ''), final: value[3] === 1 });
          back.push(['h', place]);
        } else if (Object.prototype.hasOwnProperty.call(CardFields, field)) {
          back.push([field, c[CardFields[field]]]);
          c[CardFields[field]] = value;
        }
      }
      cardUndo[i] = back;
    }
    function unsetCard(i) {
      const back = cardUndo[i];
      if (!back) return;
      const c = cardOf[changes[i][0]];
      for (let k = back.length - 1; k >= 0; k--) {
        const [field, a, b] = back[k];
        if (field === 'd') c.displayed.pop();
        else if (field === 'r') c.buffer.splice(a, 0, b);
        else if (field === 'h') c.buffer.splice(a, 1);
        else c[CardFields[field]] = a;
      }
      cardUndo[i] = undefined;
    }

    // Whether event i is the first sending of its message.
    const firstSending = (e, i) => e.line >= 1 && e.line <= messages.length && handOverAt[e.line] === i;

    function applyEvent(i) {
      const e = events[i];
      undo[i] = -1;
      if (e.task >= 0 && e.task < taskCount) {
        undo[i] = state.latestOfTask[e.task];
        state.latestOfTask[e.task] = i;
        if (firstSending(e, i)) showRow(e.line, true);
      }
      setCard(i);
      if (showsNumbers && e.kind === 'sequenced' && numberedAt[e.line] === i) showNumber(e.line, true);
    }

    function revertEvent(i) {
      const e = events[i];
      unsetCard(i);
      if (showsNumbers && e.kind === 'sequenced' && numberedAt[e.line] === i) showNumber(e.line, false);
      if (e.task >= 0 && e.task < taskCount) {
        state.latestOfTask[e.task] = undo[i];
        if (firstSending(e, i)) showRow(e.line, false);
      }
    }

    function moveTo(step) {
      step = Math.max(0, Math.min(N, step));
      while (state.step < step) applyEvent(state.step++);
      while (state.step > step) revertEvent(--state.step);
    }

    // ---- What the latest step did, in one plain sentence: the core's ----

    // data.sayings holds each pattern once; data.says, for each event, its pattern's
    // place and the values that fill its "{}" in turn.
    const sayings = Array.isArray(data.sayings) ? data.sayings : [];
    const says = Array.isArray(data.says) ? data.says : [];
    function said(i) {
      const say = Array.isArray(says[i]) ? says[i] : [];
      return filled(sayings[say[0]], say.slice(1));
    }
    function sentence() {
      if (state.step === 0) {
        return N === 0 ? 'The run recorded no events.' : 'Nothing has happened yet: press Play or the Right key.';
      }
      return said(state.step - 1);
    }

    // ---- The page ----

    const view = {
      panel: byId('qv-panel'),
      sentence: byId('narration'),
      step: byId('qv-step'),
      clock: byId('qv-clock'),
      slider: byId('qv-slider'),
      speed: byId('qv-speed'),
      play: byId('qv-play'),
      whole: byId('qv-whole'),
      diagramView: byId('qv-diagram-view'),
      diagram: byId('qv-diagram'),
      svg: byId('qvaro-diagram'),
      laneNames: byId('qv-lane-names'),
      marks: byId('qv-marks'),
      labels: byId('qv-labels'),
      cursor: byId('qv-cursor'),
      mark: byId('qv-mark'),
      messages: byId('qv-messages'),
      messagesView: byId('qv-messages-view'),
      help: byId('qv-help'),
    };

    const seqHead = byId('qv-seq-head');
    if (seqHead) seqHead.hidden = !showsNumbers;

    const layerSvg = (layer) => (layer ? layer.querySelector('svg') : null);

    // The lanes and the layers over them at their own size in one drawing, which is
    // shown scaled: fitting it to its box anew never lays the pictures out again.
    const drawing = document.createElement('div');
    drawing.className = 'drawing';
    if (view.svg) {
      view.svg.before(drawing);
      drawing.append(...[view.svg, view.marks, view.labels].filter(Boolean));
    }

    function element(tag, className, text) {
      const node = document.createElement(tag);
      if (className) node.className = className;
      if (text !== undefined) node.textContent = text;
      return node;
    }

    // How each order holds messages back, for the help.
    const HowHeld = {
      none: 'With no order, each user displays a message as soon as it arrives, so users can disagree.',
      fifo: 'Each user keeps every sender\u2019s own order: a message that arrives before an earlier one of its sender waits in the buffer.',
      causal: 'A message waits in the buffer until the user has displayed everything its sender had displayed or sent before it: a reply never shows before its question.',
      agreed: 'Each user proposes a priority; the sender announces the largest as final. A user displays the message it holds with the smallest priority once that priority is final.',
    };

    function fillSummary() {
      if (order) byId('qv-order-name').textContent = ' \u00B7 order ' + order;
      if (!bySequencer) {
        byId('qv-help-order').textContent = 'The diagram shows what has happened up to the red cursor; a copy still on its way is drawn as far as it has come. ' +
          (HowHeld[order] || '') + ' Messages are numbered by their line in the scenario.';
      }
      const parts = [];
      parts.push(messages.length + (messages.length === 1 ? ' message' : ' messages'));
      parts.push(userCount + (userCount === 1 ? ' user' : ' users'));
      if (data.seed !== null && data.seed !== undefined) parts.push('seed ' + data.seed);
      if (data.speed !== null && data.speed !== undefined) parts.push('the run went at ' + data.speed + '\u00D7 speed');
      if (data.recover) parts.push('resends on');
      if (data.loss !== null && data.loss !== undefined) parts.push('loss ' + data.loss);
      if (hasFaults) {
        const count = (kind, one, many) => {
          const n = events.filter((e) => e.kind === kind).length;
          return n + ' ' + (n === 1 ? one : many);
        };
        parts.push(count(Crashed, 'crash', 'crashes') + ', ' + count(Restarted, 'restart', 'restarts'));
      }
      parts.push(N + ' events over ' + seconds(duration) + ' of run time');
      byId('qv-summary').textContent = parts.join(' \u00B7 ');
    }

    // The table's first rows, more than its view holds, come at the start; the rest
    // follow once the page is shown, a batch per task, so that the first layout has
    // few rows to do and a key pressed meanwhile waits for one batch at most.
    // A message's row shows its type, word and pause once it has been handed over.
    const FirstRows = 60;
    const RowBatch = 250;
    const messageRows = [];
    function addMessageRows(count) {
      const body = document.createDocumentFragment();
      const end = Math.min(messages.length, messageRows.length + count);
      for (let index = messageRows.length; index < end; index++) {
        const m = messages[index] || {};
        const row = document.createElement('tr');
        if (handOverAt[index + 1] >= state.step) row.className = 'future';
        row.appendChild(element('td', '', String(index + 1)));
        if (showsNumbers) {
          const line = index + 1;
          const number = numberedAt[line] < N ? String(numberOf[line]) : '\u2013';
          row.appendChild(element('td', numberedAt[line] < state.step ? 'seq' : 'seq pending', number));
        }
        row.appendChild(element('td', 'later', m.type));
        row.appendChild(element('td', 'word later', m.word));
        // A reply's pause runs from a display, one after a crash line from the crash: the core says which.
        const from = typeof m.pauseFrom === 'string' && m.pauseFrom ? ' ' + m.pauseFrom : '';
        row.appendChild(element('td', 'later', index === 0 && !from ? '\u2013' : exactSeconds(Number(m.pause) || 0) + from));
        messageRows.push(row);
        body.appendChild(row);
      }
      view.messages.appendChild(body);
    }
    function addLaterRows() {
      if (!alive) return;
      if (messageRows.length >= messages.length) return;
      addMessageRows(RowBatch);
      if (!currentRow) markMessage();  // the current message may have been waiting for its row
      setTimeout(addLaterRows, 0);
    }
    function showRow(seq, shown) {
      const row = messageRows[seq - 1];
      if (row) row.classList.toggle('future', !shown);
    }
    function showNumber(line, shown) {
      const row = messageRows[line - 1];
      if (row) row.cells[1].classList.toggle('pending', !shown);
    }

    // How many of the messages are Main's own.
    const mainMessages = messages.filter((m, k) => senderOf(k + 1) === 0).length;

    // One card per task: the parts that change are kept to be refilled.
    const cards = [];
    function buildPanel() {
      view.panel.classList.toggle('many', userCount >= 5);
      // Times with several decimals take a smaller type, so that a card's name and
      // time still share a line.
      view.panel.classList.toggle('fine-times', decimals > 1);
      // Under agreement a held copy shows its priority too: the buffer takes a line of its own.
      view.panel.classList.toggle('priorities', order === 'agreed');
      for (let task = 0; task < taskCount; task++) {
        const card = element('article', 'card');
        card.dataset.task = String(task);
        if (task >= 2) card.dataset.user = String(userOfTask(task));
        card.setAttribute('aria-label', taskName(task));
        const head = element('header');
        head.appendChild(element('h3', '', taskName(task)));
        const parts = { card, when: element('span', 'when') };
        head.appendChild(parts.when);
        card.appendChild(head);
        const list = element('dl');
        const row = (label, className) => {
          const pair = element('div', 'row');
          pair.appendChild(element('dt', '', label));
          const value = element('dd', className);
          pair.appendChild(value);
          list.appendChild(pair);
          return value;
        };
        if (task === MainTask) {
          parts.handed = row(bySequencer ? 'Handed over' : 'Sent', 'handed');
        } else if (task === SequencerTask) {
          parts.lastNumber = row(bySequencer ? 'Last number' : 'In use', 'last-number');
        } else {
          parts.displayed = row('Displayed', 'displayed');
          parts.buffer = row('Buffer', 'buffer');
        }
        // A process that can crash: how much reached it while it was down, and a
        // note of its state (down since when, or caught up after a restart).
        if (hasFaults && task !== MainTask) {
          parts.lostDown = row('Lost while down', 'lost-down');
          parts.lostDown.parentNode.hidden = true;
          parts.note = element('p', 'process-note');
          parts.note.hidden = true;
        }
        card.appendChild(list);
        if (parts.note) card.appendChild(parts.note);
        cards.push(parts);
        view.panel.appendChild(card);
      }
    }

    // A long list of displayed numbers as its two ends and its length: "1, 2 … 16, 17 (17)".
    const MaxListed = 30;
    const DisplayedListed = 6;
    function numberList(numbers) {
      if (numbers.length === 0) return 'none yet';
      if (numbers.length <= DisplayedListed) return numbers.join(', ');
      return numbers.slice(0, 2).join(', ') + ' \u2026 ' + numbers.slice(-2).join(', ') + ' (' + numbers.length + ')';
    }

    // A buffer of more than a few copies shows their numbers alone (the words are in
    // their tooltips and the table), so that a card stays a few lines high.
    const WordsInBuffer = 3;
    // The card's buffer and the note under it are the core's.
    function fillBuffer(target, card) {
      const nodes = [];
      target.classList.toggle('numbers-only', card.buffer.length > WordsInBuffer);
      if (card.buffer.length === 0) {
        nodes.push(element('span', 'empty', 'empty'));
      } else {
        const list = element('ul');
        const held = card.buffer.slice().sort((a, b) => a.seq - b.seq);
        const seqs = held.map((h) => h.seq);
        for (const h of held.slice(0, MaxListed)) {
          const item = element('li');
          item.dataset.seq = String(h.seq);
          item.appendChild(element('span', 'seq', String(h.seq)));
          item.appendChild(document.createTextNode(' '));
          item.appendChild(element('span', 'word', (messages[(h.line || h.seq) - 1] || {}).word || ''));
          if (h.priority) {
            item.appendChild(document.createTextNode(' '));
            item.appendChild(element('span', 'priority', h.priority + (h.final ? ' final' : '')));
          }
          // A long word is shortened on the card: the tooltip has the whole entry.
          item.title = item.textContent;
          list.appendChild(item);
        }
        if (seqs.length > MaxListed) list.appendChild(element('li', 'more', '+ ' + (seqs.length - MaxListed) + ' more'));
        nodes.push(list);
        if (card.note) nodes.push(element('span', 'waiting', String(card.note)));
      }
      // What it waits for once nothing more can come, in the core's words where a crash is the cause.
      const waiting = Array.isArray(card.waiting) ? card.waiting : null;
      if (waiting && waiting[0]) {
        const why = typeof waiting[3] === 'string' ? waiting[3] : '';
        nodes.push(element('span', 'waiting', why ? 'stuck: waiting for ' + why : 'stuck: copy ' + waiting[0] + ' can no longer come'));
      }
      target.replaceChildren(...nodes);
    }

    function renderPanel() {
      const latestTask = state.step > 0 ? events[state.step - 1].task : -1;
      for (let task = 0; task < taskCount; task++) {
        const parts = cards[task];
        parts.card.classList.toggle('latest', task === latestTask);
        const latest = state.latestOfTask[task];
        parts.when.textContent = latest >= 0 ? 'at ' + seconds(events[latest].t) : '';
        parts.when.title = latest >= 0 ? lineOf(events[latest].board) : '';
        if (task === MainTask) {
          // Main's own messages: when users send, not every message is Main's.
          const sent = cardOf[MainTask].sent;
          parts.handed.textContent = sent ? sent + ' of ' + mainMessages : 'none yet';
        } else if (task === SequencerTask) {
          parts.lastNumber.textContent = !bySequencer ? 'no (order ' + order + ')' : cardOf[SequencerTask].lastNumber ? String(cardOf[SequencerTask].lastNumber) : 'none yet';
        } else {
          parts.displayed.textContent = numberList(cardOf[task].displayed);
          fillBuffer(parts.buffer, cardOf[task]);
        }
        if (parts.note) fillProcessNote(parts, task);
      }
    }

    function fillProcessNote(parts, task) {
      const card = cardOf[task];
      const down = card.downSince >= 0;
      parts.card.classList.toggle('down', down);
      const lost = card.lostAtDown;
      parts.lostDown.parentNode.hidden = lost === 0;
      parts.lostDown.textContent = String(lost);
      const text = down ? 'down since ' + seconds(card.downSince) : card.caughtUp ? 'caught up to ' + card.caughtUp : '';
      parts.note.textContent = text;
      parts.note.hidden = text === '';
      parts.note.classList.toggle('caught-up', !down && text !== '');
    }

    // Sizes read once and on resize, and scroll positions kept from their events,
    // so that a step only writes to the page and never waits for a layout.
    const metrics = {
      diagramWidth: 0, diagramHeight: 0, diagramLeft: 0, diagramTop: 0, tableHeight: 0, tableTop: 0, rowTop: 0, rowHeight: 0,
    };
    function measure() {
      metrics.diagramWidth = view.diagramView.clientWidth;
      metrics.diagramHeight = view.diagramView.clientHeight;
      metrics.diagramLeft = view.diagramView.scrollLeft;
      metrics.diagramTop = view.diagramView.scrollTop;
      metrics.tableHeight = view.messagesView.clientHeight;
      metrics.tableTop = view.messagesView.scrollTop;
      metrics.rowTop = messageRows.length > 0 ? messageRows[0].offsetTop : 0;
      metrics.rowHeight = messageRows.length > 0 ? messageRows[0].offsetHeight : 0;
    }
    view.diagramView.addEventListener('scroll', () => {
      metrics.diagramLeft = view.diagramView.scrollLeft;
      metrics.diagramTop = view.diagramView.scrollTop;
    }, { passive: true, signal: life.signal });
    view.messagesView.addEventListener('scroll', () => { metrics.tableTop = view.messagesView.scrollTop; },
      { passive: true, signal: life.signal });

    let currentRow = null;
    function markMessage() {
      // The table is in the scenario's order: the row of the latest event's line.
      const seq = state.step > 0 ? Number(events[state.step - 1].line) : 0;
      const row = seq >= 1 && seq <= messageRows.length ? messageRows[seq - 1] : null;
      if (row === currentRow) return;
      if (currentRow) currentRow.classList.remove('current');
      currentRow = row;
      if (!row) return;
      row.classList.add('current');
      const top = metrics.rowTop + (seq - 1) * metrics.rowHeight;
      if (top < metrics.tableTop + metrics.rowHeight || top > metrics.tableTop + metrics.tableHeight - 2 * metrics.rowHeight) {
        metrics.tableTop = Math.max(0, top - metrics.tableHeight / 3);
        view.messagesView.scrollTop = metrics.tableTop;
      }
    }

    // Diagram x of the cursor: at the latest event, or between two events while playing;
    // after the last event where a longer order's clock goes on.
    function cursorX() {
      const left = Number(layout.plotLeft) || 0;
      const at = (k) => (k === 0 ? left : Number(eventX[k - 1]) || left);
      const k = state.step;
      const x = at(k);
      if (k < N && state.time > reached[k] && reached[k + 1] > reached[k]) {
        const f = Math.min(1, (state.time - reached[k]) / (reached[k + 1] - reached[k]));
        return x + (at(k + 1) - x) * f;
      }
      if (k === N && N > 0 && state.time > reached[N]) return x + (state.time - reached[N]) * pixelsPerTime;
      return x;
    }
    // The diagram's pixels per nanosecond of run time, from its earliest and latest events.
    const pixelsPerTime = (() => {
      let first = -1;
      let last = -1;
      for (let i = 0; i < N && i < eventX.length; i++) {
        if (first < 0 || events[i].t < events[first].t) first = i;
        if (last < 0 || events[i].t > events[last].t) last = i;
      }
      if (first < 0 || events[last].t <= events[first].t) return 0;
      const perTime = (Number(eventX[last]) - Number(eventX[first])) / (events[last].t - events[first].t);
      return Number.isFinite(perTime) && perTime > 0 ? perTime : 0;
    })();

    // ---- Layout: the diagram's scale, the room it keeps and the lane names' gutter ----

    // The scale the diagram is shown at: the lanes fill the height of their box; a
    // diagram somewhat wider than the box is shrunk to its width, a much wider one
    // scrolls sideways and follows the cursor. Never so small that two lanes stand
    // closer than LeastLaneGap pixels: the box keeps room for that much (see
    // keepRoomForLanes), and the sentence, the legend and the cards give way first.
    // Only a window too low for that and the least of the rest (many users on a
    // small screen) brings the lanes closer, down to MinScale.
    const MaxScale = 1.6;
    const MinScale = 0.45;
    const LeastLaneGap = 28;  // px
    const ScrollbarRoom = 18;
    const laneGap = laneY.length > 1 ? Number(laneY[1]) - Number(laneY[0]) : 80;
    const leastScale = Math.ceil(Math.max(MinScale, laneGap > 0 ? LeastLaneGap / laneGap : 0) * 1e4) / 1e4;
    // The picture's own margin left of the lanes (where a file writes their names) is
    // left out: the names stand in their own gutter beside the box.
    const trim = Math.max(0, (Number(layout.plotLeft) || 0) - 12);
    let leastShown = leastScale;
    function keepRoomForLanes() {
      const height = Number(layout.height) || 0;
      if (!view.svg || height <= 0) {
        view.diagramView.style.minHeight = '';
        return;
      }
      const room = Math.max(height * MinScale, Math.min(height * leastScale, roomLeft() - ScrollbarRoom));
      leastShown = Math.max(MinScale, Math.floor(room / height * 1e4) / 1e4);
      view.diagramView.style.minHeight = Math.ceil(height * leastShown + ScrollbarRoom) + 'px';
    }
    // The stage's height less what the rest of it takes at the most it can need
    // (the header and controls as they are, the legend, the sentence at its most,
    // the cards at their least): what the diagram's box can always have.
    function roomLeft() {
      const stage = view.diagramView.closest('.stage');
      if (!stage) return Infinity;
      const style = getComputedStyle(stage);
      const gap = parseFloat(style.rowGap) || 0;
      let rest = (parseFloat(style.paddingTop) || 0) + (parseFloat(style.paddingBottom) || 0) - gap;
      for (const part of stage.children) {
        const look = getComputedStyle(part);
        if (look.display === 'none' || look.position === 'absolute' || look.position === 'fixed') continue;
        rest += gap;
        if (part.contains(view.diagramView)) {
          for (const inside of part.children) if (!inside.contains(view.diagramView)) rest += inside.offsetHeight;
        } else if (look.flexShrink !== '0') {
          rest += parseFloat(look.minHeight) || 0;
        } else {
          rest += look.maxHeight !== 'none' ? parseFloat(look.maxHeight) || part.offsetHeight : part.offsetHeight;
        }
      }
      return stage.clientHeight - rest;
    }
    function fitDiagram(most) {
      const width = (Number(layout.width) || 0) - trim;
      const height = Number(layout.height) || 0;
      const svg = view.svg;
      if (!svg || width <= 0 || height <= 0) return 1;
      const roomWidth = view.diagramView.clientWidth;
      const roomHeight = view.diagramView.clientHeight;
      let shown = Math.min(MaxScale, roomHeight / height);
      if (width * shown > roomWidth) {
        shown = width * shown <= roomWidth * 2.5 ? roomWidth / width : Math.min(MaxScale, (roomHeight - ScrollbarRoom) / height);
      }
      // After a switch of orders (most is the other order's scale), no larger than it was:
      // its lanes stood as far apart, the lanes being the same.
      shown = Math.max(Math.min(leastShown, most), Number(Math.min(most, shown).toFixed(4)));
      if (shown === scale && view.diagram.style.width) return shown;
      view.diagram.style.width = ((width + trim) * shown).toFixed(1) + 'px';
      view.diagram.style.height = (height * shown).toFixed(1) + 'px';
      view.diagram.style.marginLeft = (-trim * shown).toFixed(1) + 'px';
      drawing.style.transform = 'scale(' + shown + ')';
      return shown;
    }

    // The lane names, made once: a column in the gutter as wide as the longest.
    const laneNameColumn = element('span', 'lane-names-column');
    function nameLanes() {
      const names = [];
      for (let task = 0; task < laneY.length && task < taskCount; task++) names.push(element('div', '', taskName(task)));
      laneNameColumn.replaceChildren(...names);
      view.laneNames.replaceChildren(laneNameColumn);
      const widest = names.reduce((most, name) => Math.max(most, name.offsetWidth), 0);
      view.laneNames.style.width = widest > 0 ? Math.ceil(widest) + 'px' : '';
    }
    // Each name level with its lane, wherever the drawing stands in its box.
    function placeLaneNames() {
      const top = view.diagram.getBoundingClientRect().top - view.laneNames.getBoundingClientRect().top + view.diagramView.scrollTop;
      Array.from(laneNameColumn.children).forEach((name, task) => {
        name.style.top = (top + Number(laneY[task]) * scale).toFixed(1) + 'px';
      });
      followScroll();
    }
    function followScroll() {
      laneNameColumn.style.transform = 'translateY(' + (-view.diagramView.scrollTop).toFixed(1) + 'px)';
    }
    view.diagramView.addEventListener('scroll', followScroll, { passive: true, signal: life.signal });

    // What went wrong is red: the step's sentence of a crash, a loss or a user stuck.
    const WentWrong = new Set(['copy lost', 'stuck', Crashed, LostAtDown, NotSentDown]);
    function markWentWrong() {
      const latest = state.step > 0 ? events[state.step - 1] : null;
      view.sentence.classList.toggle('went-wrong', Boolean(latest && WentWrong.has(latest.kind)));
    }

    let scale = 1;

    function sizeCursor() {
      const top = Math.max(0, (Number(layout.plotTop) || 0) - 30);
      const bottom = (Number(layout.plotBottom) || Number(layout.height) || 0) + 30;
      view.cursor.style.top = (top * scale).toFixed(1) + 'px';
      view.cursor.style.height = Math.max(10, (bottom - top) * scale).toFixed(1) + 'px';
    }

    function placeCursor(follow) {
      const x = cursorX() * scale;
      view.cursor.style.transform = 'translateX(' + x.toFixed(1) + 'px)';
      view.cursor.dataset.x = (x / scale).toFixed(2);
      const latest = state.step > 0 ? events[state.step - 1] : null;
      if (latest && laneY[latest.task] !== undefined && state.time <= reached[state.step]) {
        view.mark.style.transform = 'translate(' + (Number(eventX[state.step - 1]) * scale).toFixed(1) + 'px, ' +
          (Number(laneY[latest.task]) * scale).toFixed(1) + 'px)';
        view.mark.style.visibility = 'visible';
      } else {
        view.mark.style.visibility = 'hidden';
      }
      // Where the cursor stands in the box: the drawing starts its trim left of it.
      const inBox = x - trim * scale;
      if (follow && (inBox < metrics.diagramLeft + 40 || inBox > metrics.diagramLeft + metrics.diagramWidth - 40)) {
        metrics.diagramLeft = Math.max(0, inBox - metrics.diagramWidth / 3);
        view.diagramView.scrollLeft = metrics.diagramLeft;
      }
      // Lanes that do not all fit: the latest event's lane is brought into view.
      const y = latest && laneY[latest.task] !== undefined ? Number(laneY[latest.task]) * scale : -1;
      if (follow && y >= 0 && (y < metrics.diagramTop + 20 || y > metrics.diagramTop + metrics.diagramHeight - 20)) {
        metrics.diagramTop = Math.max(0, y - metrics.diagramHeight / 2);
        view.diagramView.scrollTop = metrics.diagramTop;
      }
    }

    // ---- What the diagram shows: what has happened up to the cursor, or the whole run ----

    // What has not happened yet is covered by a curtain: a copy of the bare lanes over
    // the marks from a mark's half width right of the cursor on, so that the latest
    // arrival's dot shows whole and a copy on its way is drawn as far as it has come.
    // A second curtain over the labels (numbers, notes) starts LabelRoom further right,
    // so that a label of a mark at the cursor is never cut; the labels of marks not
    // yet reached that could show left of it (a label stands at most LabelReach from
    // its mark) are hidden one by one. A step only moves the curtains, which the
    // browser does without drawing anything again.
    const MarkHalfWidth = 7;
    let whole = false;
    const LabelRoom = 40;
    const LabelReach = 80;
    const labels = [];
    if (layerSvg(view.marks) && layerSvg(view.labels)) {
      for (const child of Array.from(layerSvg(view.marks).children)) {
        if (child.tagName.toLowerCase() !== 'path') layerSvg(view.labels).appendChild(child);
      }
      // A label is true from its mark's x on (data-x).
      for (const text of view.labels.querySelectorAll('text')) {
        const mark = text.getAttribute('data-x');
        labels.push({ node: text, x: Number(mark !== null ? mark : text.getAttribute('x')) || 0 });
      }
      labels.sort((a, b) => a.x - b.x);
    }
    // The labels hidden now: labels[hiddenFrom] up to labels[hiddenTo], not included.
    let hiddenFrom = 0;
    let hiddenTo = 0;

    // The first label right of x.
    function labelAfter(x) {
      let low = 0;
      let high = labels.length;
      while (low < high) {
        const mid = (low + high) >> 1;
        if (labels[mid].x <= x) low = mid + 1; else high = mid;
      }
      return low;
    }

    function hideLabels(from, to) {
      for (let i = hiddenFrom; i < hiddenTo; i++) if (i < from || i >= to) labels[i].node.classList.remove('later');
      for (let i = from; i < to; i++) if (i < hiddenFrom || i >= hiddenTo) labels[i].node.classList.add('later');
      hiddenFrom = from;
      hiddenTo = to;
    }

    // The x up to which the run is drawn: nothing before the first step, all at the end.
    function revealX() {
      if (state.step === 0) return -Infinity;
      if (state.step === N) return Infinity;
      return cursorX() + MarkHalfWidth;
    }

    function curtainOver(layer) {
      if (!layer || !view.svg) return null;
      const curtain = element('div', 'curtain');
      curtain.setAttribute('aria-hidden', 'true');
      const drawing = element('div', 'curtain-drawing');
      const lanes = view.svg.cloneNode(true);
      lanes.removeAttribute('id');
      for (const part of Array.from(lanes.querySelectorAll('defs, title'))) part.remove();
      drawing.appendChild(lanes);
      curtain.appendChild(drawing);
      layer.after(curtain);
      return { curtain, drawing, lanes };
    }
    const curtains = [curtainOver(view.marks), curtainOver(view.labels)];

    let revealedTo = NaN;
    function reveal() {
      const to = revealX();
      if (to === revealedTo) return;
      revealedTo = to;
      placeCurtains();
      if (to > -Infinity && to < Infinity) {
        hideLabels(labelAfter(to - MarkHalfWidth + 0.5), labelAfter(to + LabelRoom + LabelReach));
      } else {
        hideLabels(0, 0);
      }
    }

    // No curtain when all shows, so that the end looks exactly like the whole run.
    let curtainsShown = true;
    function placeCurtains() {
      const shown = !whole && revealedTo < Infinity;
      if (shown !== curtainsShown) {
        curtainsShown = shown;
        for (const c of curtains) if (c) c.curtain.style.visibility = shown ? '' : 'hidden';
      }
      if (!shown) return;
      const width = Number(layout.width) || 0;
      [revealedTo, revealedTo + LabelRoom].forEach((edge, k) => {
        const c = curtains[k];
        if (!c) return;
        const x = Math.max(0, Math.min(width, edge)).toFixed(1);
        c.curtain.style.transform = 'translateX(' + x + 'px)';
        c.drawing.style.transform = 'translateX(-' + x + 'px)';
      });
    }

    function setWhole(on) {
      whole = on;
      document.body.classList.toggle('whole', whole);
      view.whole.setAttribute('aria-pressed', whole ? 'true' : 'false');
      placeCurtains();
    }

    const sliderMax = Math.max(span / 1e6, 1);
    view.slider.max = String(sliderMax);

    function renderClock() {
      view.step.textContent = 'step ' + state.step + ' of ' + N;
      view.clock.textContent = (state.time / 1e9).toFixed(2) + ' s';
      if (document.activeElement !== view.slider || !sliderDragging) view.slider.value = String(state.time / 1e6);
      view.slider.setAttribute('aria-valuetext', (state.time / 1e9).toFixed(1) + ' seconds, step ' + state.step + ' of ' + N);
    }

    let renderedStep = -1;
    function render() {
      if (renderedStep !== state.step) {
        renderPanel();
        view.sentence.textContent = sentence();
        markWentWrong();
        markMessage();
        renderedStep = state.step;
        followAddress();
      }
      renderClock();
      placeCursor(true);
      reveal();
    }

    // ---- The address follows the step (#step=24), so that a link can open the page there ----

    const AddressPause = 250;  // ms between two writes of the address while the run plays
    let addressTimer = 0;
    let addressWritten = 0;
    let addressKnown = location.hash;  // the address as last written or followed
    function writeAddress() {
      addressTimer = 0;
      if (!alive) return;
      addressWritten = performance.now();
      // An address changed by hand and not yet followed wins over the step.
      if (location.hash !== addressKnown) return;
      const hash = address.of(state.step);
      if (location.hash === hash || (location.hash === '' && hash === address.home)) return;
      try {
        history.replaceState(null, '', hash);
        addressKnown = location.hash;
      } catch (error) {
        // A browser that keeps the address of a file from changing: the page works without it.
      }
    }
    function followAddress() {
      if (addressTimer) return;
      addressTimer = setTimeout(writeAddress, Math.max(0, addressWritten + AddressPause - performance.now()));
    }
    function stepOfAddress() {
      const step = readAddress(location.hash).step;
      return step === null ? null : Math.min(N, step);
    }
    window.addEventListener('hashchange', () => {
      addressKnown = location.hash;
      // An address of another order is the page's to follow: it switches to it.
      if (!address.mine(readAddress(location.hash))) return;
      const step = stepOfAddress();
      if (step !== null && step !== state.step) {
        setPlaying(false);
        goToStep(step);
      }
    }, own);

    // ---- Controls ----

    let playing = false;
    let lastFrame = 0;
    let sliderDragging = false;

    function goToStep(step) {
      moveTo(step);
      state.time = reached[state.step];
      render();
    }

    function setPlaying(on) {
      if (on && state.step >= N) goToStep(0);
      playing = on && N > 0;
      view.play.setAttribute('aria-pressed', playing ? 'true' : 'false');
      view.play.querySelector('.label').textContent = playing ? 'Pause' : 'Play';
      view.play.querySelector('.icon').textContent = playing ? '\u275A\u275A' : '\u25B6';
      if (playing) {
        lastFrame = performance.now();
        requestAnimationFrame(frame);
      }
    }

    function frame(now) {
      if (!playing || !alive) return;
      const speed = Number(view.speed.value) || 1;
      state.time = Math.min(duration, state.time + Math.max(0, now - lastFrame) * 1e6 * speed);
      lastFrame = now;
      let step = state.step;
      while (step < N && reached[step + 1] <= state.time) step++;
      moveTo(step);
      render();
      if (state.step >= N) {
        setPlaying(false);
        return;
      }
      requestAnimationFrame(frame);
    }

    function stepBy(delta) {
      setPlaying(false);
      goToStep(state.step + delta);
    }

    // The slider is the run's clock: the step is every event up to that time.
    function fromSlider() {
      setPlaying(false);
      goToTime(Number(view.slider.value) * 1e6);
      render();
    }
    // Every event up to the run time given, the clock at that time.
    function goToTime(time) {
      time = Math.max(0, Math.min(span, Number(time) || 0));
      let low = 0;
      let high = N;
      while (low < high) {
        const mid = (low + high + 1) >> 1;
        if (reached[mid] <= time) low = mid; else high = mid - 1;
      }
      moveTo(low);
      state.time = time;
    }

    // How many events come before the run time given: the step just before its events.
    function stepBefore(time) {
      let low = 0;
      let high = N;
      while (low < high) {
        const mid = (low + high) >> 1;
        if (reached[mid + 1] < time) low = mid + 1; else high = mid;
      }
      return low;
    }
    // How many events happen at the run time given.
    function eventsAt(time) {
      const first = stepBefore(time);
      let count = 0;
      while (first + count < N && reached[first + count + 1] === time) count++;
      return { first, count };
    }
    // Where the replay of another order stood: at its instant, and before that
    // instant's events if it had shown none of them, after them if it had shown all,
    // else after as many of them as it had shown, as far as this order has as many.
    function goToStanding(time, shown, all) {
      if (all || time > duration) {
        goToTime(time);
        return;
      }
      time = Math.max(0, Number(time) || 0);
      const at = eventsAt(time);
      moveTo(at.first + Math.min(Math.max(0, Math.floor(Number(shown) || 0)), at.count));
      state.time = Math.max(reached[state.step], time);
    }

    let helpReturn = null;
    function showHelp(on) {
      if (on) {
        helpReturn = document.activeElement;
        view.help.hidden = false;
        byId('qv-help-close').focus();
      } else {
        view.help.hidden = true;
        if (helpReturn && helpReturn.focus) helpReturn.focus();
      }
    }

    // Listened to with `own` too: a page may start the next replay on the same elements.
    byId('qv-first').addEventListener('click', () => { setPlaying(false); goToStep(0); }, own);
    byId('qv-previous').addEventListener('click', () => stepBy(-1), own);
    byId('qv-next').addEventListener('click', () => stepBy(1), own);
    byId('qv-last').addEventListener('click', () => { setPlaying(false); goToStep(N); }, own);
    view.play.addEventListener('click', () => setPlaying(!playing), own);
    view.whole.addEventListener('click', () => setWhole(!whole), own);
    view.slider.addEventListener('input', () => { sliderDragging = true; fromSlider(); }, own);
    view.slider.addEventListener('change', () => { sliderDragging = false; fromSlider(); }, own);
    byId('qv-help-open').addEventListener('click', () => showHelp(true), own);
    byId('qv-help-close').addEventListener('click', () => showHelp(false), own);
    view.help.addEventListener('click', (event) => { if (event.target === view.help) showHelp(false); }, own);

    const KEYS = {
      ' ': () => setPlaying(!playing),
      '.': () => setPlaying(!playing),
      'ArrowRight': () => stepBy(1),
      'PageDown': () => stepBy(1),
      'ArrowLeft': () => stepBy(-1),
      'PageUp': () => stepBy(-1),
      'Home': () => { setPlaying(false); goToStep(0); },
      'End': () => { setPlaying(false); goToStep(N); },
      'w': () => setWhole(!whole),
      'W': () => setWhole(!whole),
      '?': () => showHelp(true),
    };

    document.addEventListener('keydown', (event) => {
      if (event.ctrlKey || event.metaKey || event.altKey) return;
      if (!view.help.hidden) {
        if (event.key === 'Escape' || event.key === '?') {
          event.preventDefault();
          showHelp(false);
        }
        return;
      }
      const action = KEYS[event.key];
      if (!action) return;
      event.preventDefault();
      action();
    }, own);

    // After a switch of orders the diagram is never shown larger than the other order
    // showed it, so that the cursor stays where it was; a new window fits it anew.
    let largest = Number(start.scale) > 0 ? Number(start.scale) : Infinity;
    function layOut(shrinkOnly) {
      keepRoomForLanes();
      const fitted = fitDiagram(shrinkOnly ? scale : largest);
      if (fitted === scale && shrinkOnly) {
        // The drawing stands in the middle of a box that changed: its names follow it.
        placeLaneNames();
        measure();
        return;
      }
      scale = fitted;
      placeLaneNames();
      measure();
      sizeCursor();
      placeCursor(false);
      placeCurtains();
    }
    // The diagram's box changes with the window and with what the cards and the
    // sentence below it need. A new window fits the diagram anew; a box that changes
    // as the steps go only ever shrinks it, so that it settles after a few steps
    // instead of changing size with every longer or shorter sentence.
    let boxSize = '';
    let windowSize = '';
    const refit = () => {
      const size = view.diagramView.clientWidth + 'x' + view.diagramView.clientHeight;
      const room = window.innerWidth + 'x' + window.innerHeight;
      if (size !== boxSize) {
        if (windowSize && room !== windowSize) largest = Infinity;
        layOut(room === windowSize);
        boxSize = size;
        windowSize = room;
      }
    };
    const observer = window.ResizeObserver ? new ResizeObserver(refit) : null;
    if (observer) observer.observe(view.diagramView);
    window.addEventListener('resize', refit, own);

    // Start: everything written first, then one layout for all that is read, then
    // only writes, so that the page is laid out once before it is first shown.
    if (Number.isFinite(start.time)) {
      goToStanding(start.time, start.shown, start.all !== false);
    } else {
      const startStep = Number.isSafeInteger(start.step) ? Math.min(N, Math.max(0, start.step)) : stepOfAddress();
      if (startStep) moveTo(startStep);
      state.time = reached[state.step];
    }
    if (start.speed) view.speed.value = start.speed;
    fillSummary();
    addMessageRows(FirstRows);
    buildPanel();
    renderPanel();
    view.sentence.textContent = sentence();
    markWentWrong();
    renderedStep = state.step;
    nameLanes();
    refit();
    render();
    followAddress();  // an address that names another order, or a step past the end, is put right
    if (start.whole) setWhole(true);
    if (start.playing) setPlaying(true);

    // When the first frame after the start has been drawn: the next task after it.
    let shownAt = null;
    requestAnimationFrame(() => setTimeout(() => {
      shownAt = performance.now();
      addLaterRows();
    }, 0));

    // For the page's own tests: where the replay stands, read-only.
    window.qvaroReplay = Object.freeze({
      stepCount: N,
      readyAt: performance.now(),
      shownAt: () => shownAt,
      step: () => state.step,
      time: () => state.time,
      playing: () => playing,
      whole: () => whole,
      scale: () => scale,
      order,
    });

    return {
      standing() {
        // How many of the events at this instant have been shown, and whether all.
        const at = eventsAt(state.time);
        const shown = Math.max(0, Math.min(at.count, state.step - at.first));
        return { time: state.time, shown, all: shown === at.count, playing, speed: view.speed.value, whole, scale };
      },
      stop() {
        alive = false;
        playing = false;
        life.abort();
        if (observer) observer.disconnect();
        if (addressTimer) clearTimeout(addressTimer);
      },
    };
  }

  // ---- The page: one run, or the same scenario under several orders with a switch ----

  // A page without data of its own tells its runs itself (the playground): it is
  // handed the replay, to start one for each story and stop it for the next.
  const source = document.getElementById('qv-data');
  if (!source || !source.textContent) {
    window.qvaroReplayer = Object.freeze({ replay });
    return;
  }
  const all = JSON.parse(source.textContent) || {};
  const runs = Array.isArray(all.orders) && all.orders.length > 0 ? all.orders : [all];
  let app = document.getElementById('qv-app');
  if (runs.length === 1 || !app) {
    replay(runs[0], runs === all.orders ? { compare: true } : null);
    return;
  }

  // The page as written, without the first order's pictures: every switch starts
  // from a copy of it and puts the chosen order's pictures in (from its template).
  const pristine = app.cloneNode(true);
  const PictureParts = ['#qvaro-diagram', '#qv-marks', '#qv-labels', 'ul.legend'];
  const firstPictures = PictureParts.map((selector) => pristine.querySelector(selector));
  for (const part of firstPictures) if (part) part.remove();
  function picturesOf(k) {
    if (k === 0) return firstPictures.map((part) => part && part.cloneNode(true));
    const template = document.getElementById('qv-pictures-' + k);
    const content = template ? template.content : document.createDocumentFragment();
    return PictureParts.map((selector) => {
      const part = content.querySelector(selector);
      return part && part.cloneNode(true);
    });
  }

  // The address names the order and the step (#order=agreed&step=8). An address
  // without a known order is the first order's: "#step=8", as links to a page of
  // one run have it.
  function orderOf(read) {
    const name = String(read.order || '').toLowerCase();
    const k = runs.findIndex((run) => String(run.order).toLowerCase() === name);
    return k >= 0 ? k : 0;
  }
  function addressOf(k) {
    const of = (step) => '#order=' + encodeURIComponent(String(runs[k].order)) + '&step=' + step;
    return {
      of,
      home: '#order=' + encodeURIComponent(String(runs[0].order)) + '&step=0',
      mine: (read) => (read.order !== null || read.step !== null) && orderOf(read) === k,
    };
  }

  let index = 0;
  let current = null;
  let lastSwitch = 0;
  function showSwitch() {
    const bar = document.getElementById('qv-orders');
    if (!bar) return;
    bar.hidden = false;
    const buttons = runs.map((run, k) => {
      const button = document.createElement('button');
      button.type = 'button';
      button.className = 'order-button';
      button.dataset.order = String(run.order);
      button.textContent = String(run.order);
      button.setAttribute('aria-pressed', k === index ? 'true' : 'false');
      button.title = 'The same run under order ' + run.order + ', at the same run time (O)';
      button.addEventListener('click', () => choose(k));
      return button;
    });
    bar.querySelector('.order-buttons').replaceChildren(...buttons);
    const help = document.getElementById('qv-help-orders');
    if (help) help.hidden = false;
    const said = document.getElementById('qv-help-address');
    if (said) {
      const example = String(runs[runs.length - 1].order);
      const code = document.createElement('code');
      code.textContent = '#order=' + example + '&step=24';
      said.replaceChildren('The address follows the order and the step: a link ending in ', code,
        ' opens the page under order ' + example + ' at step 24.');
    }
  }
  function begin(k, standing) {
    index = k;
    showSwitch();
    current = replay(runs[k], Object.assign({ compare: true, address: addressOf(k), span: longest }, standing));
  }
  // Shows order k at the run time the page stands at now, as it was (playing or not),
  // or at the step given, paused.
  function choose(k, step) {
    if (k === index || k < 0 || k >= runs.length) return;
    const started = performance.now();
    let standing = current.standing();
    if (Number.isSafeInteger(step)) standing = { step, speed: standing.speed, whole: standing.whole, scale: standing.scale };
    const active = document.activeElement;
    const focused = active && active.id;
    const onSwitch = active && active.classList && active.classList.contains('order-button');
    current.stop();
    const fresh = pristine.cloneNode(true);
    const [svg, marks, labels, legend] = picturesOf(k);
    const cursor = fresh.querySelector('#qv-cursor');
    for (const part of [svg, marks, labels]) if (part && cursor) cursor.before(part);
    const view = fresh.querySelector('.diagram-row') || fresh.querySelector('#qv-diagram-view');
    if (legend && view) view.after(legend);
    app.replaceWith(fresh);
    app = fresh;
    begin(k, standing);
    // The focus stays where it was: on the switch, or on the same control.
    const again = onSwitch ? app.querySelector('.order-button[aria-pressed="true"]') : focused ? document.getElementById(focused) : null;
    if (again) again.focus();
    lastSwitch = performance.now() - started;
  }
  document.addEventListener('keydown', (event) => {
    if (event.ctrlKey || event.metaKey || event.altKey) return;
    const help = document.getElementById('qv-help');
    if (help && !help.hidden) return;
    if (event.key !== 'o' && event.key !== 'O') return;
    event.preventDefault();
    choose((index + (event.key === 'o' ? 1 : runs.length - 1)) % runs.length);
  });
  window.addEventListener('hashchange', () => {
    const read = readAddress(location.hash);
    if (read.order === null && read.step === null) return;
    // The same order's address is its replay's to follow.
    const k = orderOf(read);
    if (k !== index) choose(k, read.step);
  });
  // The longest order's run time: the time axis of them all.
  const longest = Math.max(0, ...runs.map((run) => (Array.isArray(run.events) ? run.events : [])
    .reduce((most, e) => Math.max(most, Array.isArray(e) ? Number(e[5]) || 0 : 0), 0)));
  const opened = readAddress(location.hash);
  begin(orderOf(opened), { step: opened.step });

  // For the page's own tests: the orders and the switch between them.
  window.qvaroCompare = Object.freeze({
    orders: runs.map((run) => String(run.order)),
    index: () => index,
    choose,
    lastSwitch: () => lastSwitch,
  });
}());
