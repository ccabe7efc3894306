// The errno of a Windows error, for the platform's Windows sources: one
// table, so that a photo and a record that fail alike tell the same errno.
// Private to the platform's Windows sources.
#ifndef PHOTONYM_PLATFORM_WINDOWS_ERRORS_H
#define PHOTONYM_PLATFORM_WINDOWS_ERRORS_H

// The errno whose text perror gives for the Windows error `error` (a
// GetLastError() value), as a POSIX system would answer; EIO for one that
// has no counterpart.
int errno_for(unsigned long error);

#endif
