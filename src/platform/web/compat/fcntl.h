// The browser's file system has no locks of any kind: it accepts the classic whole-file lock calls
// and grants them, and refuses open-file-description locks as unknown. One page runs one game on
// its main thread, so the classic calls stand in for them there.
#pragma once
#pragma GCC system_header

#include_next <fcntl.h>

#undef F_OFD_GETLK
#undef F_OFD_SETLK
#undef F_OFD_SETLKW
#define F_OFD_GETLK F_GETLK
#define F_OFD_SETLK F_SETLK
#define F_OFD_SETLKW F_SETLKW
