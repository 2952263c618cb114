// Acting on the story: an arrival of the picture dragged along its lane changes the
// random part of that copy's (or uplink's) delay, a click loses a copy or brings it
// back, and the setup's controls set users and recovery. Each act is an edit of
// the lesson's text made by the core in place (one @ field, one sender, one setup
// line), so that the text stays the one source of the story; the text is then told
// again. Every change of the text, typed or acted, can be undone and redone, and
// each act is told in a sentence: what it changed, and what followed.
//
// makeActs is handed the playground's parts it works with (see playground.js).
function makeActs(page) {
  'use strict';

  const { text, orderChoice, byId } = page;
  const narration = byId('pg-narration');
  const usersInput = byId('pg-users');
  const recoverBox = byId('pg-recover');
  const undoButton = byId('pg-undo');
  const redoButton = byId('pg-redo');
  // Seconds: the random part of a delay is 0 to this many whole seconds, as the core says.
  const most = () => page.mostExtraSeconds();

  // ---- History ----

  // Each entry is the text and order before a change, and what the change was.
  const past = [];
  const future = [];
  const MostKept = 200;
  let typing = false;  // within a run of keystrokes, which undo takes back at once
  let typingTimer = 0;
  const TypingPause = 1000;  // ms: keystrokes further apart are undone one run at a time
  let lastText = text.value;

  const snapshot = (what) => ({ text: text.value, order: orderChoice.value, what });
  function remember(entry) {
    past.push(entry);
    if (past.length > MostKept) past.shift();
    future.length = 0;
    showHistory();
  }
  function showHistory() {
    undoButton.disabled = past.length === 0;
    redoButton.disabled = future.length === 0;
    undoButton.title = past.length ? 'Undo ' + past[past.length - 1].what + ' (Ctrl+Z)' : 'Nothing to undo (Ctrl+Z)';
    redoButton.title = future.length ? 'Redo ' + future[future.length - 1].what + ' (Ctrl+Y)' : 'Nothing to redo (Ctrl+Y)';
  }
  function endTyping() {
    typing = false;
    if (typingTimer) clearTimeout(typingTimer);
    typingTimer = 0;
  }
  // A keystroke in the text: the first of a run remembers the text before it.
  function typed() {
    if (!typing) remember({ text: lastText, order: orderChoice.value, what: 'the typing' });
    typing = true;
    if (typingTimer) clearTimeout(typingTimer);
    typingTimer = setTimeout(endTyping, TypingPause);
    lastText = text.value;
    say('');
  }
  function setText(value, order) {
    text.value = value;
    if (order !== undefined) orderChoice.value = order;
    lastText = text.value;
  }
  function restore(from, to, verb) {
    if (from.length === 0) return;
    endTyping();
    const entry = from.pop();
    to.push(snapshot(entry.what));
    setText(entry.text, entry.order);
    showHistory();
    pendingAct = { before: page.shownStory(), words: verb + ' ' + entry.what, quiet: true };
    page.tellAgain();
  }
  const undo = () => restore(past, future, 'Undone:');
  const redo = () => restore(future, past, 'Redone:');
  undoButton.addEventListener('click', undo);
  redoButton.addEventListener('click', redo);
  // Ctrl+Z and Ctrl+Y (Cmd on a Mac, Ctrl+Shift+Z too) everywhere, the text box
  // included: its own undo would not know the acts.
  function historyKey(event) {
    if (!(event.ctrlKey || event.metaKey) || event.altKey) return false;
    const key = event.key.toLowerCase();
    if (key === 'z' && !event.shiftKey) undo();
    else if (key === 'y' || (key === 'z' && event.shiftKey)) redo();
    else return false;
    event.preventDefault();
    event.stopPropagation();
    return true;
  }
  document.addEventListener('keydown', historyKey, true);

  // ---- Narration ----

  function say(words) {
    narration.textContent = words;
  }
  // What an act said it does, and the story before it: told once the story after it is shown.
  let pendingAct = null;

  // A user's displays, holds and whether it got stuck, from the record's data.
  function userStory(data, user) {
    const kinds = data.kinds || [];
    const task = user + 1;
    const displayed = [];
    const held = new Set();
    let stuck = false;
    for (const e of data.events || []) {
      if (e[0] !== task) continue;
      const kind = kinds[e[1]];
      const line = Number(e[7]) || Number(e[3]);
      if (kind === 'received and displayed' || kind === 'displayed from buffer' || kind === 'own message displayed') displayed.push(line);
      else if (kind === 'received and held back') held.add(line);
      else if (kind === 'stuck') stuck = true;
    }
    return { displayed, held, stuck };
  }
  // A message's word in quotation marks, as the replay's sentences give it, so that a
  // word ending in "?" or "." never runs into the sentence's own full stop.
  function wordOf(data, line) {
    const m = (data.messages || [])[line - 1];
    return m && m.word ? '\u201C' + m.word + '\u201D' : 'message ' + line;
  }
  const listed = (words) => (words.length <= 1 ? words.join('') : words.slice(0, -1).join(', ') + ' and ' + words[words.length - 1]);

  // What changed for the users between two stories: holds, order of display, getting stuck.
  function consequences(before, after, users) {
    const said = [];
    if (!before || !after) return said;
    for (const user of users) {
      if (user > Number(after.users)) continue;
      const was = userStory(before, user);
      const is = userStory(after, user);
      const who = 'User ' + user;
      const nowHeld = [...is.held].filter((l) => !was.held.has(l)).map((l) => wordOf(after, l));
      const noLonger = [...was.held].filter((l) => !is.held.has(l)).map((l) => wordOf(after, l));
      if (nowHeld.length) said.push(who + ' holds ' + listed(nowHeld) + ' back');
      if (noLonger.length) said.push(who + ' no longer holds ' + listed(noLonger) + ' back');
      if (is.stuck && !was.stuck) said.push(who + ' is stuck: a copy can no longer come');
      else if (was.stuck && !is.stuck) said.push(who + ' is no longer stuck');
      else {
        const at = is.displayed.findIndex((line, k) => line !== was.displayed[k]);
        if (at >= 0 && at < was.displayed.length && was.displayed.includes(is.displayed[at])) {
          said.push(who + ' now displays ' + wordOf(after, is.displayed[at]) + ' before ' + wordOf(after, was.displayed[at]));
        }
      }
    }
    return said.slice(0, 3);
  }
  const everyUser = (data) => Array.from({ length: Math.max(0, Number(data && data.users) || 0) }, (x, k) => k + 1);

  // The story after an act is shown: its sentence, and the handles for the next one.
  function shown(story) {
    const act = pendingAct;
    pendingAct = null;
    drawHandles(story);
    showSetup(story.data);
    if (!act) return;
    const users = act.users || everyUser(story.data);
    const followed = consequences(act.before && act.before.data, story.data, users);
    say(act.words + (followed.length ? ': ' + followed.join('; ') + '.' : act.quiet ? '.' : ': nothing else changes.'));
  }
  // A story that could not be told after an act (an undo to a faulty text, say).
  function notShown() {
    if (pendingAct) say(pendingAct.words + ': the text now holds a fault, shown under it.');
    pendingAct = null;
  }

  // ---- Acts: an edit by the core, told before it is made ----

  // The core's edit of the text, or its fault's words.
  const decoder = new TextDecoder();
  function edited(call, ...args) {
    const made = page.callCore(call, text.value, ...args);
    const said = decoder.decode(made.result);
    return made.told ? { text: said } : { fault: said };
  }
  // Makes the act: the text edited, remembered for undo, told and shown. A text the
  // core refuses to tell (fewer users than a sender needs) is left as it was.
  function act(edit, words, options) {
    if (edit.fault !== undefined) {
      say('Not done: ' + edit.fault);
      return false;
    }
    const story = options && options.story ? options.story : page.tell(edit.text, orderChoice.value);
    if (story.fault !== undefined) {
      // The place names a line of the text the act would have made, not of the one shown.
      say('Not done: ' + story.fault.replace(/^\d+:\d+: /, '') + '.');
      showSetup(page.shownStory() && page.shownStory().data);
      return false;
    }
    endTyping();
    remember(snapshot(words.undo));
    pendingAct = { before: page.shownStory(), words: words.done, users: options && options.users, quiet: options && options.quiet };
    setText(edit.text);
    story.lesson = edit.text;
    page.present(story);
    return true;
  }

  const Plan = { drawn: -1, lost: -2 };
  const owner = (user) => 'User ' + user + '\u2019s';
  // An arrival's message as a sentence names it: its word, or its line when it has none.
  const named = (h) => h.word || 'message ' + h.message;
  const copyEdit = (h, plan) => edited('qvaro_edit_copy', h.message, h.user, plan);
  const uplinkEdit = (h, extra) => edited('qvaro_edit_uplink', h.message, extra);
  function moved(h, extra) {
    const more = extra - h.extra;
    const change = Math.abs(more) + ' s ' + (more > 0 ? 'more' : 'less');
    return h.kind === 'uplink'
      ? { done: owner(h.user) + ' ' + named(h) + ' now takes ' + change + ' to reach the sequencer', undo: 'the drag of ' + owner(h.user) + ' ' + named(h) }
      : { done: owner(h.user) + ' copy of ' + named(h) + ' now takes ' + change, undo: 'the drag of ' + owner(h.user) + ' copy of ' + named(h) };
  }
  const delayEdit = (h, extra) => (h.kind === 'uplink' ? uplinkEdit(h, extra) : copyEdit(h, extra));
  // Gives an arrival another delay: `made`, when given, is its edit and story told already (by a drag).
  function setDelay(h, extra, made) {
    if (extra === h.extra) return true;
    focusAfter = keyOf(h);
    return act(made ? made.edit : delayEdit(h, extra), moved(h, extra),
      { story: made && made.story, users: h.kind === 'uplink' ? undefined : [h.user] });
  }
  // Why a copy cannot be lost under the order shown, or '' when it can: the core's words.
  const noLoss = (order) => page.refusedUnder('x', order);
  function toggleLoss(h) {
    const order = String(page.shownStory().data.order);
    if (noLoss(order)) {
      say('Not done: ' + noLoss(order) + '.');
      return;
    }
    focusAfter = keyOf(h);
    if (h.kind === 'lost') {
      act(copyEdit(h, Plan.drawn), { done: owner(h.user) + ' copy of ' + named(h) + ' arrives again', undo: 'bringing back ' + owner(h.user) + ' copy of ' + named(h) });
    } else {
      act(copyEdit(h, Plan.lost), { done: owner(h.user) + ' copy of ' + named(h) + ' is lost', undo: 'the loss of ' + owner(h.user) + ' copy of ' + named(h) });
    }
  }

  // ---- The setup's controls ----

  function showSetup(data) {
    if (!data) return;
    usersInput.value = String(data.users);
    recoverBox.checked = Boolean(data.recover);
    const why = page.refusedUnder('recover', String(data.order));
    recoverBox.disabled = Boolean(why) && !data.recover;
    recoverBox.title = why ? 'Recovery: ' + why : 'Recovery: a user who misses a copy asks the sequencer for it again (the lesson\u2019s recover line)';
  }
  usersInput.addEventListener('change', () => {
    // The value goes to the lesson as typed: the core says which numbers of users a run may have.
    const value = usersInput.value.trim();
    const users = Number(value);
    const shownData = page.shownStory() && page.shownStory().data;
    if (shownData && value !== '' && users === Number(shownData.users)) return;
    act(edited('qvaro_edit_setup', 'users', value, 1),
      { done: users + (users === 1 ? ' user' : ' users') + ' now, from ' + (shownData ? shownData.users : '?'), undo: 'the number of users' },
      { quiet: true });
  });
  recoverBox.addEventListener('change', () => {
    const on = recoverBox.checked;
    act(edited('qvaro_edit_setup', 'recover', '', on ? 1 : 0),
      { done: on ? 'Recovery on: a user who misses a copy asks for it again' : 'Recovery off: a lost copy is gone for good', undo: 'recovery ' + (on ? 'on' : 'off') });
  });

  // A change of the text made by the playground itself (a seed, an example, a file,
  // an order): remembered for undo, and said once the story is shown.
  function changed(what, words) {
    endTyping();
    remember(snapshot(what));
    pendingAct = words ? { before: page.shownStory(), words, quiet: true } : null;
  }
  // After a change remembered with changed(): the text as it now stands.
  function settled() {
    lastText = text.value;
  }

  // ---- Handles over the picture ----

  const SvgNs = 'http://www.w3.org/2000/svg';
  const Radius = 11;
  const Hints = {
    resend: 'A resend: its delay comes from the seed and the resend timer, so it cannot be dragged (New seed draws others).',
    request: 'A request for a missing copy: its delay comes from the seed, so it cannot be dragged.',
    announcement: 'The last number announced: its delay comes from the seed, so it cannot be dragged.',
    proposal: 'A proposed priority: its delay comes from the seed, so it cannot be dragged.',
    final: 'A final priority: its delay comes from the seed, so it cannot be dragged.',
  };
  const keyOf = (h) => h.message + '/' + h.user + '/' + (h.kind === 'uplink' ? 'uplink' : 'copy');
  const movable = (h) => h.kind === 'copy' || h.kind === 'uplink';
  let focusAfter = '';
  let layer = null;
  let perSecond = 0;

  function readHandles(story) {
    try {
      const read = JSON.parse(story.handles || '{}');
      return { perSecond: Number(read.perSecond) || 0, arrivals: Array.isArray(read.arrivals) ? read.arrivals : [] };
    } catch (error) {
      return { perSecond: 0, arrivals: [] };
    }
  }
  function titleOf(h, order) {
    if (Hints[h.kind]) return Hints[h.kind];
    const what = h.kind === 'uplink' ? owner(h.user) + ' ' + named(h) + ' on its way to the sequencer'
      : owner(h.user) + ' copy of ' + named(h);
    if (h.kind === 'lost') {
      return what + ', lost. ' + (noLoss(order) ? '' : 'Click, or press Delete, to bring it back.');
    }
    const loss = h.kind === 'copy' ? (noLoss(order) ? ' It cannot be lost here: ' + noLoss(order) + '.' : ' Click, or press Delete, to lose it.') : '';
    return what + ': ' + h.extra + ' s of random delay. Drag it along the lane, or press the arrow keys, to change it (0 to ' + most() + ' s).' + loss;
  }
  function drawHandles(story) {
    const drawing = page.app.querySelector('.drawing');
    const picture = drawing && drawing.querySelector('#qvaro-diagram');
    if (!picture) return;
    const read = readHandles(story);
    perSecond = read.perSecond;
    const order = String(story.data.order);
    layer = document.createElementNS(SvgNs, 'svg');
    layer.setAttribute('class', 'handles');
    for (const name of ['width', 'height', 'viewBox']) layer.setAttribute(name, picture.getAttribute(name));
    layer.setAttribute('role', 'group');
    layer.setAttribute('aria-label', 'Arrivals: drag one, or focus it and press the arrow keys');
    let focus = null;
    for (const h of read.arrivals) {
      const ring = document.createElementNS(SvgNs, 'circle');
      ring.setAttribute('cx', String(h.x));
      ring.setAttribute('cy', String(h.y));
      ring.setAttribute('r', String(Radius));
      ring.setAttribute('class', 'handle ' + (movable(h) ? 'movable' : h.kind === 'lost' ? 'lost' : 'fixed'));
      ring.setAttribute('aria-label', titleOf(h, order));
      if (movable(h) || h.kind === 'lost') {
        ring.setAttribute('tabindex', '0');
        if (movable(h)) {
          ring.setAttribute('role', 'slider');
          ring.setAttribute('aria-valuemin', '0');
          ring.setAttribute('aria-valuemax', String(most()));
          ring.setAttribute('aria-valuenow', String(h.extra));
          ring.setAttribute('aria-valuetext', h.extra + ' s of random delay');
        } else {
          ring.setAttribute('role', 'button');
        }
        if (focusAfter && keyOf(h) === focusAfter) focus = ring;
      }
      ring.qvaroHandle = h;
      layer.append(ring);
    }
    drawing.append(layer);
    layer.addEventListener('pointerdown', grab);
    layer.addEventListener('keydown', keyed);
    layer.addEventListener('pointerover', tooltip);
    layer.addEventListener('focusin', tooltip);
    if (focus) focus.focus();
    focusAfter = '';
  }

  // A ring's tooltip, made when the pointer or the focus first comes to it: a few
  // hundred of them made with each story would take the browser milliseconds to lay out.
  function tooltip(event) {
    const ring = event.target;
    if (!ring || !ring.qvaroHandle || ring.firstChild) return;
    const title = document.createElementNS(SvgNs, 'title');
    title.textContent = ring.getAttribute('aria-label');
    ring.append(title);
  }

  // Keys on a focused arrival: arrows, Home and End move it; Delete, x or Enter loses it.
  function keyed(event) {
    const h = event.target && event.target.qvaroHandle;
    if (!h || event.ctrlKey || event.metaKey || event.altKey) return;
    const moves = movable(h);
    let extra = null;
    if (moves && (event.key === 'ArrowRight' || event.key === 'ArrowUp')) extra = Math.min(most(), h.extra + 1);
    else if (moves && (event.key === 'ArrowLeft' || event.key === 'ArrowDown')) extra = Math.max(0, h.extra - 1);
    else if (moves && event.key === 'Home') extra = 0;
    else if (moves && event.key === 'End') extra = most();
    else if (['Delete', 'Backspace', 'x', 'X', 'Enter', ' '].includes(event.key) && h.kind !== 'uplink') toggleLoss(h);
    else return;
    event.preventDefault();
    event.stopPropagation();
    if (extra !== null) setDelay(h, extra);
  }

  // ---- Dragging: the picture follows the arrival, told again at each whole second ----

  let drag = null;
  function grab(event) {
    const ring = event.target;
    const h = ring && ring.qvaroHandle;
    if (!h || event.button !== 0 || drag) return;
    event.preventDefault();
    const picture = page.app.querySelector('#qvaro-diagram');
    const width = Number(picture.getAttribute('width')) || 1;
    drag = {
      h, ring,
      startX: event.clientX,
      scale: layer.getBoundingClientRect().width / width || 1,
      extra: h.extra,
      stories: new Map(),  // delay -> the edit and its story, told once a drag
      lanes: lanesOf(page.shownStory().diagram),  // the lanes' markup on the screen
      pointer: event.pointerId,
    };
    layer.setPointerCapture(event.pointerId);
    ring.classList.add('grabbed');
    if (movable(h)) prefetch(drag);
    layer.addEventListener('pointermove', follow);
    layer.addEventListener('pointerup', release);
    layer.addEventListener('pointercancel', cancel);
  }
  function storyWith(held, extra) {
    if (!held.stories.has(extra)) {
      const edit = delayEdit(held.h, extra);
      const story = edit.fault === undefined ? page.tell(edit.text, orderChoice.value) : { fault: edit.fault };
      held.stories.set(extra, { edit, story });
    }
    return held.stories.get(extra);
  }
  // The stories of the other delays, told one a task while the arrival is held, the
  // nearest first: a pointer takes a tenth of a second or more to pass a second of
  // the picture, so each is ready before it is wanted.
  function prefetch(held) {
    const wanted = Array.from({ length: most() }, (x, k) => [k + 1, -k - 1]).flat().map((d) => held.h.extra + d).filter((v) => v >= 0 && v <= most());
    const next = () => {
      if (drag !== held || wanted.length === 0) return;
      storyWith(held, wanted.shift());
      setTimeout(next, 0);
    };
    setTimeout(next, 0);
  }
  function follow(event) {
    if (!drag || event.pointerId !== drag.pointer || !movable(drag.h) || !perSecond) return;
    const moved = (event.clientX - drag.startX) / drag.scale / perSecond;
    const extra = Math.max(0, Math.min(most(), Math.round(drag.h.extra + moved)));
    if (extra === drag.extra) return;
    drag.extra = extra;
    const started = performance.now();
    const made = extra === drag.h.extra ? { story: page.shownStory() } : storyWith(drag, extra);
    if (made.story.fault !== undefined) return;
    preview(made.story);
    // Laid out now rather than at the frame, so that the figure holds the layout too.
    layer.getBoundingClientRect();
    page.noteDrag(performance.now() - started);
  }
  // The picture of the story the drag would make, in place of the replay's own: the
  // lanes, arrows, dots and bars; the numbers, cards and sentence follow when the
  // arrival is let go.
  // The lanes' picture changes only when the story's length does: the marks alone
  // are put in anew otherwise.
  const MarksStart = '<div id="qv-marks"';
  const lanesOf = (diagram) => diagram.slice(0, Math.max(0, diagram.indexOf(MarksStart)));
  function preview(story) {
    const app = page.app;
    const drawing = app.querySelector('.drawing');
    const lanesNow = lanesOf(story.diagram);
    const sameLanes = lanesNow === drag.lanes;
    const parts = page.nodesOf(sameLanes ? story.diagram.slice(lanesNow.length) : story.diagram)
      .filter((node) => node.nodeType === 1);
    const lanes = parts.find((node) => node.id === 'qvaro-diagram');
    const marks = parts.find((node) => node.id === 'qv-marks');
    const oldLanes = drawing.querySelector('#qvaro-diagram');
    const oldMarks = drawing.querySelector('#qv-marks');
    if ((!lanes && !sameLanes) || !marks || !oldLanes || !oldMarks) return;
    // The numbers come back when the arrival is let go: a few hundred texts laid out
    // again for each second passed would not fit a frame.
    const numbers = marks.querySelector('g.labels');
    if (numbers) numbers.remove();
    app.classList.add('previewing');
    if (!sameLanes) oldLanes.replaceWith(lanes);
    drag.lanes = lanesNow;
    oldMarks.replaceWith(marks);
    const read = readHandles(story);
    const key = keyOf(drag.h);
    const now = read.arrivals.find((h) => keyOf(h) === key && h.kind === drag.h.kind);
    if (now) {
      drag.ring.setAttribute('cx', String(now.x));
      drag.ring.setAttribute('cy', String(now.y));
    }
    for (const ring of layer.children) if (ring !== drag.ring) ring.style.visibility = 'hidden';
  }
  function letGo() {
    layer.removeEventListener('pointermove', follow);
    layer.removeEventListener('pointerup', release);
    layer.removeEventListener('pointercancel', cancel);
    if (layer.hasPointerCapture(drag.pointer)) layer.releasePointerCapture(drag.pointer);
    page.app.classList.remove('previewing');
    const was = drag;
    drag = null;
    return was;
  }
  function release(event) {
    if (!drag || event.pointerId !== drag.pointer) return;
    const was = letGo();
    if (was.extra !== was.h.extra) {
      if (!setDelay(was.h, was.extra, storyWith(was, was.extra))) page.present(page.shownStory());
      return;
    }
    if (was.stories.size > 0) page.present(page.shownStory());  // back where it started
    if (Math.abs(event.clientX - was.startX) < 5 && was.h.kind !== 'uplink') toggleLoss(was.h);
    else was.ring.classList.remove('grabbed');
  }
  function cancel(event) {
    if (!drag || event.pointerId !== drag.pointer) return;
    const was = letGo();
    if (was.stories.size > 0) page.present(page.shownStory());
    else was.ring.classList.remove('grabbed');
  }

  return {
    typed,
    changed,
    settled,
    shown,
    notShown,
    undo,
    redo,
    history: () => ({ past: past.length, future: future.length }),
    narration: () => narration.textContent,
  };
}
