// A program's page: the canvas is its screen. The address may ask for a way of scaling
// (?scale=sharp|whole|nearest) or for a film: the program on the virtual clock with a fixed seed,
// as the desktop's recorder runs it, showing the frames asked for one at a time
// (?film&seed=7&fps=30&size=960x540&frames=30,60,90; window.starfall.film then holds the frame
// shown and `next`, which asks for the one after it).
(function () {
  'use strict';
  var body = document.body;
  var program = body.dataset.program;
  var params = new URLSearchParams(location.search);
  var canvas = document.getElementById('canvas');
  var status = document.getElementById('status');
  var bar = document.querySelector('.bar');
  var page = (window.starfall = {program: program, firstFrame: null, ended: null, film: null});

  var settings = {scale: params.get('scale') || 'sharp'};
  if (params.has('film')) {
    var size = /^(\d+)x(\d+)$/.exec(params.get('size') || '1920x1080');
    settings.film = {
      seed: Number(params.get('seed') || 1),
      fps: Number(params.get('fps') || 30),
      width: size ? Number(size[1]) : 1920,
      height: size ? Number(size[2]) : 1080,
      frames: (params.get('frames') || '').split(',').filter(Boolean).map(Number),
    };
    // The film's canvas is shown pixel for pixel, whatever the page's size.
    var ratio = window.devicePixelRatio || 1;
    body.classList.add('film');
    canvas.style.width = settings.film.width / ratio + 'px';
    canvas.style.height = settings.film.height / ratio + 'px';
  }

  function show(element, shown) {
    element.hidden = !shown;
  }

  window.Module = {
    canvas: canvas,
    starfall: settings,
    locateFile: function (path) {
      return 'programs/' + path;
    },
    print: function (text) {
      console.log(text);
    },
    printErr: function (text) {
      console.warn(text);
    },
    firstFrame: function () {
      page.firstFrame = performance.now();
      show(status, false);
    },
    filmShown: function (frame, next) {
      page.film = {
        frame: frame,
        next: function () {
          page.film = null;
          next();
        },
      };
    },
    messageBox: function (caption, text, done) {
      var box = document.getElementById('message');
      document.getElementById('message-caption').textContent = caption;
      document.getElementById('message-text').textContent = text;
      var ok = document.getElementById('message-ok');
      show(box, true);
      ok.focus();
      ok.onclick = function () {
        show(box, false);
        canvas.focus();
        done();
      };
    },
    programEnded: function (code) {
      page.ended = {status: code};
      if (document.fullscreenElement) document.exitFullscreen().catch(function () {});
      show(status, false);
      canvas.style.cursor = '';
      document.title = document.title.replace(/^/, 'Ended: ');
      // Nothing left to take to full screen or to end.
      show(document.getElementById('fullscreen'), false);
      show(document.querySelector('.bar .hint'), false);
      show(document.getElementById('ended'), true);
      document.getElementById('again').focus();
    },
    onAbort: function (what) {
      status.textContent = program + ' stopped: ' + what;
      show(status, true);
    },
  };

  // Full screen: the canvas's box takes the display, and the program its new size.
  var fullscreen = document.getElementById('fullscreen');
  var screen = document.getElementById('screen');
  if (!screen.requestFullscreen) fullscreen.hidden = true;
  fullscreen.addEventListener('click', function () {
    screen.requestFullscreen().then(function () {
      canvas.focus();
    }).catch(function () {});
  });

  // The bar fades while the program runs, and comes back when the pointer nears it.
  var quiet = 0;
  function wake() {
    bar.classList.remove('quiet');
    clearTimeout(quiet);
    quiet = setTimeout(function () {
      bar.classList.add('quiet');
    }, 3000);
  }
  document.addEventListener('pointermove', function (e) {
    if (e.clientY < 120) wake();
  });
  wake();

  canvas.focus();
  var script = document.createElement('script');
  script.src = 'programs/' + program + '.js';
  script.onerror = function () {
    status.textContent = 'The program could not be loaded.';
  };
  document.body.appendChild(script);
})();
