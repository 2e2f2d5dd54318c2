// pre.js runs in the game's threads too, before the toolchain's own ENVIRONMENT_IS_PTHREAD is set;
// the worker has already marked the Module it hands over.
var sortieOnPage = !Module['ENVIRONMENT_IS_PTHREAD'];

// Runs as soon as the page's script has been read, while the program still compiles and its threads
// start: the program's place, the data directory on the browser's persistent storage and the
// session lock, so that the game waits for none of them afterwards.
if (sortieOnPage) {
  Module['preInit'] = [].concat(Module['preInit'] || []);
  Module['preInit'].push(function() {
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
}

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

// The page opens the sound device and the canvas's WebGL itself, each once the browser's service
// for it is up (the page's head starts them) and while the game is not yet running, so that they
// cost the game's start nothing. SDL's sound finds the audio context there and takes it as its
// own; the canvas hands SDL's renderer the context made here, so it is made as that renderer asks
// for it (the browser test compares the two). A canvas the game has already opened is left alone.
if (sortieOnPage) {
  var openSound = function() {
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
  };
  var openCanvas = function() {
    if (Module['calledRun']) {
      return;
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
  };
  var services = Module['sortieServices'] || {};
  var whenUp = function(service, open) {
    Promise.resolve(service).then(function() { setTimeout(open, 0); }, function() {});
  };
  whenUp(services.sound, openSound);
  whenUp(services.drawing, openCanvas);
  // The sound device's context must be the page's, which resumes it at the first touch: made now
  // if its service is still starting.
  Module['preRun'] = [].concat(Module['preRun'] || []);
  Module['preRun'].push(openSound);
}
