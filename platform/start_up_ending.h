// The platform's own part of end_at_once (start_up.h): what the system needs
// before a process ends at once, then the end. Private to the platform.
#ifndef PHOTONYM_PLATFORM_START_UP_ENDING_H
#define PHOTONYM_PLATFORM_START_UP_ENDING_H

[[noreturn]] void end_the_process_at_once(int status);

#endif
