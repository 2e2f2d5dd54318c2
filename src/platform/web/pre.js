// Runs before the game starts: the program's place, and the data directory on the browser's
// persistent storage.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function() {
  takeSessionLock();
  // The game finds its files beside its program, as installed: /usr/bin/sortie-window and
  // /usr/share/sortie, where the page's packaged content is.
  FS.symlink('/usr/bin/sortie-window', '/proc/self/exe');
  FS.mkdir('/data');
  FS.mount(IDBFS, {}, '/data');
  addRunDependency('sortie-saved-files');
  FS.syncfs(true, function(error) {
    if (error) {
      err('sortie: the saved files could not be read from the browser: ' + error);
    }
    removeRunDependency('sortie-saved-files');
  });
});

// One page at a time plays on the data directory, as one process at a time does on the desktop:
// two tabs would each read, then write, the same coins. The browser's own lock, held for the
// page's life, stands for the lock file's (library.js answers the game's lock call with it). A
// page that is reloading still holds it for a moment, so the new one waits a little before it
// takes no for an answer.
var takeSessionLock = function() {
  var session = Module['sortieSession'] = {file: Module['sortieDataDir'] + '/sortie.lock', held: false};
  if (!navigator.locks) {
    session.held = true;  // nothing to ask: this browser cannot tell two tabs apart
    return;
  }
  addRunDependency('sortie-session-lock');
  var stopWaiting = new AbortController();
  var timer = setTimeout(function() { stopWaiting.abort(); }, 2000);
  var answered = function(held) {
    clearTimeout(timer);
    session.held = held;
    removeRunDependency('sortie-session-lock');
  };
  navigator.locks.request('sortie ' + session.file, {signal: stopWaiting.signal}, function() {
    answered(true);
    return new Promise(function() {});  // kept until the page goes away
  }).catch(function(error) {
    if (error.name !== 'AbortError') {
      err('sortie: the browser would not lock the data directory: ' + error);
    }
    answered(false);
  });
};

// main() returns only when the game could not start (the frame loop never returns); the page
// then shows why.
Module['postRun'] = Module['postRun'] || [];
Module['postRun'].push(function() {
  if (EXITSTATUS && Module['onGameExited']) {
    Module['onGameExited'](EXITSTATUS);
  }
});

// SDL's sound asks the page to start its audio context at the player's first touch, click or key
// press, as browsers require (the toolchain here does not provide this itself).
var autoResumeAudioContext = function(context) {
  var resume = function() {
    if (context.state === 'running') {
      ['touchstart', 'touchend', 'mousedown', 'keydown', 'pointerdown'].forEach(function(type) {
        document.removeEventListener(type, resume, true);
      });
      return;
    }
    context.resume();
  };
  ['touchstart', 'touchend', 'mousedown', 'keydown', 'pointerdown'].forEach(function(type) {
    document.addEventListener(type, resume, true);
  });
};

// Opening the sound device and the canvas's WebGL each take the page a good part of a tenth of a
// second; both are done while the game's files are still coming, when the page has nothing else to
// do. SDL's sound finds the audio context there and takes it as its own; the canvas hands SDL's
// renderer the context made here, so it is made as that renderer asks for it (the browser test
// compares the two).
if (!ENVIRONMENT_IS_PTHREAD) {
  setTimeout(function() {
    try {
      if (typeof AudioContext !== 'undefined' && !(Module['SDL2'] && Module['SDL2'].audioContext)) {
        var context = new AudioContext();
        Module['SDL2'] = Module['SDL2'] || {};
        Module['SDL2'].audioContext = context;
        autoResumeAudioContext(context);
      }
    } catch (error) {
      // SDL tries again when the game opens its sound, and says why it cannot.
    }
    try {
      var gl = Module['canvas'] &&
               Module['canvas'].getContext('webgl', {alpha: false, depth: true, stencil: false, antialias: false});
      if (gl) {
        (gl.getSupportedExtensions() || []).forEach(function(name) { gl.getExtension(name); });
      }
    } catch (error) {
      // the renderer makes its own and says why it cannot
    }
  }, 0);
}
