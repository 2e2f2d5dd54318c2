// Runs before the game starts: the program's place, and the data directory on the browser's
// persistent storage.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function() {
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
