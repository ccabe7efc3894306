// A seccomp policy under which a process cannot start a thread, as some
// sandboxes and limits leave a program.
#ifndef PHOTONYM_TESTS_NO_THREADS_H
#define PHOTONYM_TESTS_NO_THREADS_H

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstddef>

namespace photonymtest {

// The policy of Launch::noThreads: clone3 is unknown (glibc then falls back
// to clone), and clone refuses CLONE_THREAD; everything else is allowed.
inline const sock_fprog* noThreadsPolicy() {
#ifndef __NR_clone3
#define __NR_clone3 435
#endif
  static sock_filter code[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone3, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_THREAD, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  static const sock_fprog program = {static_cast<unsigned short>(sizeof code / sizeof code[0]), code};
  return &program;
}

}  // namespace photonymtest

#endif
