// The process's read buffer, into which the photo at its turn is read: one
// photo holds it at a time, and gives it back when it is handed back.
// Private to the read-ahead.
#ifndef PHOTONYM_READAHEAD_READ_BUFFER_H
#define PHOTONYM_READAHEAD_READ_BUFFER_H

// kReadLimit bytes, or null while a photo holds them (or once the buffer is
// released, release_read_buffer in photo_source.h): then a photo reads into
// room of its own. Called by the thread that handles the photos.
char* borrow_read_buffer();
// `buffer`, borrowed, is free for the next photo.
void give_back_read_buffer(char* buffer);

#endif
