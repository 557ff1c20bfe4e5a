// The page's side of the web host: the canvas, the input listeners and the waits. Linked into
// each program with --js-library; the page gives the canvas as Module.canvas and its wishes as
// Module.starfall (see host/web.h).

mergeInto(LibraryManager.library, {
  $StarfallPage: {
    canvas: null,
    context: null,
    image: null,
    events: [],
    wake: null,
    timer: 0,
    painted: false,
    ended: false,
    // For a benchmark's count of ticks and flips: waits ended, those that ended at the caller's
    // deadline (the program's next timer came due), and frames waited for.
    woken: 0,
    deadlines: 0,
    frames: 0,

    // Record types, as events.cpp reads them.
    KEY_DOWN: 1,
    KEY_UP: 2,
    BUTTON_DOWN: 3,
    BUTTON_UP: 4,
    MOUSE_MOVE: 5,
    FOCUS_GAINED: 6,
    FOCUS_LOST: 7,
    RESIZED: 8,

    // The virtual keys of the keys the programs and the platform know, by KeyboardEvent.code.
    virtualKey: function (code) {
      var named = {
        Escape: 0x1b, Enter: 0x0d, NumpadEnter: 0x0d, Space: 0x20, Tab: 0x09, Backspace: 0x08,
        ArrowLeft: 0x25, ArrowUp: 0x26, ArrowRight: 0x27, ArrowDown: 0x28, Insert: 0x2d,
        Delete: 0x2e, Home: 0x24, End: 0x23, PageUp: 0x21, PageDown: 0x22, PrintScreen: 0x2c,
        ShiftLeft: 0x10, ShiftRight: 0x10, ControlLeft: 0x11, ControlRight: 0x11,
        AltLeft: 0x12, AltRight: 0x12,
      };
      if (code in named) return named[code];
      var m = /^F([1-9]|1[0-2])$/.exec(code);
      if (m) return 0x6f + Number(m[1]);
      m = /^Key([A-Z])$/.exec(code);
      if (m) return m[1].charCodeAt(0);
      m = /^(?:Digit|Numpad)([0-9])$/.exec(code);
      if (m) return 0x30 + Number(m[1]);
      return 0;
    },

    push: function (event) {
      var s = StarfallPage;
      // Only the latest move and the latest size wait, as the platform coalesces them.
      var last = s.events[s.events.length - 1];
      if (last && last[0] === event[0] && (event[0] === s.MOUSE_MOVE || event[0] === s.RESIZED))
        s.events[s.events.length - 1] = event;
      else
        s.events.push(event);
      s.wakeUp();
    },

    wakeUp: function () {
      var s = StarfallPage;
      if (!s.wake) return;
      var wake = s.wake;
      s.wake = null;
      clearTimeout(s.timer);
      wake();
    },

    // The canvas's size in device pixels, as it is laid out now, and the pixel scale: device
    // pixels to each of the program's, the display's ratio to a quarter, 1 to 4, in quarters.
    deviceSize: function () {
      var c = StarfallPage.canvas;
      var r = c.getBoundingClientRect();
      var ratio = window.devicePixelRatio || 1;
      var quarters = Math.min(16, Math.max(4, Math.round(ratio * 4)));
      return [Math.max(1, Math.round(r.width * ratio)), Math.max(1, Math.round(r.height * ratio)),
              quarters];
    },

    // A pointer's place in the canvas's pixels.
    place: function (e) {
      var c = StarfallPage.canvas;
      var r = c.getBoundingClientRect();
      var x = r.width > 0 ? ((e.clientX - r.left) * c.width) / r.width : 0;
      var y = r.height > 0 ? ((e.clientY - r.top) * c.height) / r.height : 0;
      return [Math.floor(x), Math.floor(y)];
    },

    // The records of the page's input, as events.cpp reads them: type, virtual key, alt, button,
    // x, y, buttons held (as the DOM numbers them), shift, control, width, height, pixel scale.
    record: function (type, vk, alt) {
      return [type, vk || 0, alt ? 1 : 0, 0, 0, 0, 0, 0, 0, 0, 0, 0];
    },
    pointer: function (type, e) {
      var p = StarfallPage.place(e);
      return [type, 0, 0, e.button, p[0], p[1], e.buttons, e.shiftKey ? 1 : 0, e.ctrlKey ? 1 : 0, 0,
              0, 0];
    },
    sized: function (size) {
      return [StarfallPage.RESIZED, 0, 0, 0, 0, 0, 0, 0, 0, size[0], size[1], size[2]];
    },

    listen: function () {
      var s = StarfallPage;
      var c = s.canvas;
      // Pointer events: a mouse, a pen, and a touch as the main button.
      c.addEventListener('pointerdown', function (e) {
        e.preventDefault();
        c.focus();
        if (c.setPointerCapture) c.setPointerCapture(e.pointerId);
        s.push(s.pointer(s.BUTTON_DOWN, e));
      });
      c.addEventListener('pointerup', function (e) {
        e.preventDefault();
        s.push(s.pointer(s.BUTTON_UP, e));
      });
      c.addEventListener('pointermove', function (e) {
        s.push(s.pointer(s.MOUSE_MOVE, e));
      });
      c.addEventListener('contextmenu', function (e) { e.preventDefault(); });
      // The program's keys are those pressed while its screen has the focus (or nothing has),
      // until it ends: the page's buttons and links keep theirs, and Tab moves the focus among
      // them, as on any page.
      var key = function (type) {
        return function (e) {
          if (s.ended || (e.target !== c && e.target !== document.body) || e.code === 'Tab') return;
          var vk = s.virtualKey(e.code);
          if (!vk || e.metaKey || (e.ctrlKey && !e.altKey)) return; // the browser's shortcuts
          if (e.code !== 'F5' && e.code !== 'F11') e.preventDefault();
          s.push(s.record(type, vk, e.altKey));
        };
      };
      window.addEventListener('keydown', key(s.KEY_DOWN));
      window.addEventListener('keyup', key(s.KEY_UP));
      // A page that is not seen is a program that has lost the focus, as a minimised window.
      document.addEventListener('visibilitychange', function () {
        s.push(s.record(document.hidden ? s.FOCUS_LOST : s.FOCUS_GAINED));
      });
      var resized = function () {
        s.push(s.sized(s.deviceSize()));
      };
      if (window.ResizeObserver) new ResizeObserver(resized).observe(c);
      else window.addEventListener('resize', resized);
    },

    // Sleeps until input arrives or `ms` have passed (-1: no limit); `atDeadline`: those `ms`
    // are the caller's whole wait.
    sleep: function (ms, atDeadline) {
      var s = StarfallPage;
      Asyncify.handleSleep(function (wakeUp) {
        s.wake = function () {
          s.woken++;
          wakeUp();
        };
        if (ms >= 0)
          s.timer = setTimeout(function () {
            if (atDeadline) s.deadlines++;
            s.wakeUp();
          }, ms);
      });
    },
  },

  starfall_page_open__deps: ['$StarfallPage'],
  starfall_page_open: function (size) {
    var s = StarfallPage;
    Module.starfallCounts = function () {
      return {woken: s.woken, deadlines: s.deadlines, frames: s.frames};
    };
    s.canvas = Module.canvas;
    s.context = s.canvas.getContext('2d', {alpha: false});
    var d = s.deviceSize();
    HEAP32[size >> 2] = d[0];
    HEAP32[(size >> 2) + 1] = d[1];
    HEAP32[(size >> 2) + 2] = d[2];
    s.listen();
  },

  starfall_canvas_size__deps: ['$StarfallPage'],
  starfall_canvas_size: function (w, h) {
    var s = StarfallPage;
    if (!s.canvas) {
      s.canvas = Module.canvas;
      s.context = s.canvas.getContext('2d', {alpha: false});
    }
    s.canvas.width = w;
    s.canvas.height = h;
    s.image = null;
  },

  starfall_canvas_put__deps: ['$StarfallPage'],
  starfall_canvas_put: function (pixels, w, h, x, y, rw, rh) {
    var s = StarfallPage;
    // The picture is the canvas's pixels in the program's memory; the view is made again when
    // the memory grows or the picture moves.
    if (!s.image || s.image.data.buffer !== HEAPU8.buffer || s.image.data.byteOffset !== pixels ||
        s.image.width !== w || s.image.height !== h)
      s.image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, w * h * 4), w, h);
    s.context.putImageData(s.image, 0, 0, x, y, rw, rh);
    if (!s.painted) {
      // The first picture is on the screen once the browser has painted it.
      s.painted = true;
      requestAnimationFrame(function () {
        performance.mark('starfall-first-frame');
        if (Module.firstFrame) Module.firstFrame();
      });
    }
  },

  starfall_next_event__deps: ['$StarfallPage'],
  starfall_next_event: function (fields) {
    var e = StarfallPage.events.shift();
    if (!e) return 0;
    for (var i = 0; i < e.length; i++) HEAP32[(fields >> 2) + i] = e[i];
    return 1;
  },

  starfall_wait__deps: ['$StarfallPage'],
  // Called only with no event waiting (the host looks first). Each call must reach
  // handleSleep: the call that ends the sleep is this one again, as Asyncify rewinds into it.
  starfall_wait: function (ms, atDeadline) {
    StarfallPage.sleep(ms, atDeadline);
  },

  starfall_wait_frame__deps: ['$StarfallPage'],
  starfall_wait_frame: function () {
    var s = StarfallPage;
    Asyncify.handleSleep(function (wakeUp) {
      requestAnimationFrame(function () {
        s.frames++;
        wakeUp();
      });
    });
  },

  starfall_message_box__deps: ['$StarfallPage'],
  starfall_message_box: function (caption, captionLength, text, textLength) {
    var title = UTF8ToString(caption, captionLength), body = UTF8ToString(text, textLength);
    Asyncify.handleSleep(function (wakeUp) {
      if (Module.messageBox) Module.messageBox(title, body, wakeUp);
      else setTimeout(function () { alert(title + ': ' + body); wakeUp(); }, 0);
    });
  },

  starfall_cursor__deps: ['$StarfallPage'],
  starfall_cursor: function (visible) {
    if (StarfallPage.canvas) StarfallPage.canvas.style.cursor = visible ? '' : 'none';
  },

  starfall_debug: function (text, length) {
    console.debug(UTF8ToString(text, length));
  },

  starfall_settings: function (fields, count, frames, maxFrames) {
    var w = Module.starfall || {};
    var film = w.film || null;
    var values = [{whole: 1, nearest: 2}[w.scale] || 0, film ? 1 : 0, film ? film.seed >>> 0 : 1,
                  film ? film.fps : 30, film ? film.width : 0, film ? film.height : 0];
    for (var i = 0; i < count; i++) HEAP32[(fields >> 2) + i] = values[i] | 0;
    var list = film ? film.frames : [];
    var n = Math.min(list.length, maxFrames);
    for (var k = 0; k < n; k++) HEAP32[(frames >> 2) + k] = list[k] | 0;
    return n;
  },

  starfall_film_shown__deps: ['$StarfallPage'],
  starfall_film_shown: function (frame) {
    Asyncify.handleSleep(function (wakeUp) {
      // The page looks at the canvas, then asks for the next frame.
      setTimeout(function () {
        if (Module.filmShown) Module.filmShown(frame, wakeUp);
        else wakeUp();
      }, 0);
    });
  },

  starfall_ended__deps: ['$StarfallPage'],
  starfall_ended: function (status) {
    StarfallPage.ended = true;
    if (Module.programEnded) Module.programEnded(status);
  },
});
