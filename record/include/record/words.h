// The record's words: the separators and the fixed texts of its lines, which
// the writer writes and the reader reads, so that the two cannot drift apart.
#ifndef PHOTONYM_RECORD_WORDS_H
#define PHOTONYM_RECORD_WORDS_H

#include <string_view>

// Between the two names of a file's line: "OLD-> NEW" for a rename, written
// before the file is renamed, and "OLD : NEW" for the new name that -p shows.
inline constexpr std::string_view kRenamedSeparator = "-> ";
inline constexpr std::string_view kPrintOnlySeparator = " : ";
// Between the reason of an IGNORE line, or an ERROR line's text, and the
// name that follows it.
inline constexpr std::string_view kDetailSeparator = ", ";

// A name that holds a separator is written quoted, so that a reader splits
// every line at its first separator.
inline constexpr std::string_view kSeparators[] = {kRenamedSeparator, kPrintOnlySeparator, kDetailSeparator};

// The words that begin the lines other than a file's old and new name; a
// name that begins with one is written quoted, so that no line of a file can
// pass for one of these.
inline constexpr std::string_view kIgnoreWord = "IGNORE: ";
inline constexpr std::string_view kErrorWord = "ERROR: ";
inline constexpr std::string_view kWarningWord = "WARNING: ";
inline constexpr std::string_view kRenameErrorWord = "rename error: ";
inline constexpr std::string_view kLineWords[] = {kIgnoreWord, kErrorWord, kWarningWord, kRenameErrorWord};

// The fixed texts of the lines. The refusal of a rename whose new name is
// taken, "ERROR: file NEW already exists", follows its "OLD-> NEW" line, as
// on standard error a "rename error: TEXT" line follows it where the rename
// failed otherwise.
inline constexpr std::string_view kTakenBefore = "ERROR: file ";
inline constexpr std::string_view kTakenAfter = " already exists";
inline constexpr std::string_view kPathTooLong = "ERROR: path too long";  // then kDetailSeparator
inline constexpr std::string_view kWarningTookEffect =
    "WARNING: the rename took effect, though the file system answered: ";
inline constexpr std::string_view kWarningNotKnown = "WARNING: it is not known whether the rename took effect: ";
inline constexpr std::string_view kFileSystemGone = "ERROR: a file system went away during the run: ";
inline constexpr std::string_view kCannotWrite = "ERROR: can not write to standard output: ";
inline constexpr std::string_view kOutOfMemory = "ERROR: out of memory";

#endif
