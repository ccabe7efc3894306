// The lines that tell why a file, or a line of a record, is passed over:
// the reasons of both programs, in one table with their texts.
#ifndef PHOTONYM_RECORD_IGNORED_H
#define PHOTONYM_RECORD_IGNORED_H

#include <string_view>

enum class Ignored : unsigned char {
  kNone,             // not passed over
  kNotJpg,           // the name does not end in ".jpg"
  kCannotOpen,       // the file cannot be opened
  kCannotRead,       // fewer bytes could be read than it should hold
  kNotJpeg,          // the Exif reader's EXIF_ERR_NOT_JPEG
  kNoExif,           // EXIF_ERR_NOT_FOUND
  kByteOrder,        // EXIF_ERR_BYTE_ORDER
  kCorrupt,          // EXIF_ERR_CORRUPT
  kParseError,       // any other status of the reader; the detail is the code
  kNoDate,           // no date field of 16 characters or more
  kUnsupportedDate,  // the chosen date text fails the layout; the detail is the text
  kAlreadyNamed,     // the photo's new name is the name it has
  // photonym-undo's: a record, or a line of one, that it cannot take back.
  kCannotOpenRecord,     // the record cannot be opened
  kCannotReadRecord,     // the record cannot be read to its end
  kNotARecord,           // a file that cannot be a record (a NUL byte, a line without end)
  kNoRename,             // a record that names no rename that took effect
  kNamesElsewhere,       // none of a record's names is here: they are relative to photonym's folder
  kLineDoesNotParse,     // the detail is the line's number, the name the record's
  kNotOneDirectory,      // the line's two names lie in different directories
  kNoDateName,           // neither of the line's names is a date name
  kNoLongerThere,        // nothing is at either name of the line
  kNotRenamedInThatRun,  // the photo is still at its old name
  kDanglingLink,         // at the new name, a symbolic link to nothing
  kDirectory,            // at the new name, a directory
  kOtherMinute,          // the photo there was not taken in the minute of the line's date names
  kSidecarAlone,         // a companion's line, without the record that holds its photo's line
};

// Prints "IGNORE: " and the reason's text, then, where the reason takes one,
// the detail and the text after it, and the name: the detail (a number, or
// text taken from the file) and the name as names.h shows them.
void print_ignored(Ignored why, const char* name, std::string_view detail = {});

#endif
