// The page's side of the platform layer, linked into the game's script.

// The toolchain's own answer to fcntl, kept for every call but one.
var sortieToolchainFcntl = LibraryManager.library['__syscall_fcntl64'];

mergeInto(LibraryManager.library, {
  $sortieToolchainFcntl: sortieToolchainFcntl,
  $sortieToolchainFcntl__deps: LibraryManager.library['__syscall_fcntl64__deps'] || [],

  // The browser's file system grants every lock. The session lock on the data directory's lock
  // file is answered with the browser's own lock the page took for it (pre.js): granted to the
  // page that holds it, refused as busy to any other tab.
  __syscall_fcntl64__deps: ['$sortieToolchainFcntl', '$SYSCALLS'],
  __syscall_fcntl64__proxy: 'sync',
  __syscall_fcntl64: function(fd, cmd, varargs) {
    var session = Module['sortieSession'];
    if (session && (cmd === {{{ cDefine('F_SETLK') }}} || cmd === {{{ cDefine('F_SETLKW') }}})) {
      try {
        var stream = SYSCALLS.getStreamFromFD(fd);
        var lock = {{{ makeGetValue('varargs', 0, 'i32') }}};
        var type = {{{ makeGetValue('lock', C_STRUCTS.flock.l_type, 'i16') }}};
        if (stream.path === session.file && type === 1 /* F_WRLCK, musl's */) {
          return session.held ? 0 : -{{{ cDefine('EAGAIN') }}};
        }
      } catch (error) {
        // not a file the page knows: the toolchain answers
      }
    }
    return sortieToolchainFcntl(fd, cmd, varargs);
  },

  // Runtime helpers that SDL's inline scripts call by name; nothing else would pull them in.
  sortie_runtime_helpers__deps: ['$dynCall'],
  sortie_runtime_helpers: function() {},

  // Every fsync the game makes (a finished save, a renamed file, the preference database's commit)
  // asks for the browser's persistent storage to be brought up to date. The flush runs once the
  // current frame's work is done, so the several syncs of one write cost one IndexedDB transaction;
  // a flush asked for while one is running follows it.
  fd_sync__deps: ['$FS', '$IDBFS', '$SYSCALLS'],
  fd_sync__proxy: 'sync',
  fd_sync__sig: 'ii',
  fd_sync: function(fd) {
    var stream = SYSCALLS.getStreamFromFD(fd);
    if (stream.node.mount.type !== IDBFS) {
      return 0;
    }
    var storage = Module['sortieStorage'];
    if (!storage) {
      storage = Module['sortieStorage'] = {requested: 0, flushed: 0, failed: 0, running: false,
                                           scheduled: false, lastError: ''};
    }
    storage.requested++;
    var flush = function() {
      storage.scheduled = false;
      if (storage.running) {
        storage.scheduled = true;
        return;
      }
      storage.running = true;
      var upTo = storage.requested;
      FS.syncfs(false, function(error) {
        storage.running = false;
        if (error) {
          storage.failed++;
          storage.lastError = String(error);
          err('sortie: the browser did not keep the saved files: ' + error);
        } else {
          storage.flushed = upTo;
        }
        if (storage.scheduled) {
          flush();
        }
      });
    };
    if (!storage.scheduled) {
      storage.scheduled = true;
      Promise.resolve().then(flush);
    }
    return 0;
  },
});
