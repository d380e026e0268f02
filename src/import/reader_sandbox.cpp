// The sandbox. The seccomp filter is a list to read from top to bottom: what a read needs is
// allowed, opening for writing fails with EACCES (so a library that tries it carries on), and
// every call not named ends the reader (SIGSYS), which the viewer reports as a crash.

#include "import/reader_sandbox.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <initializer_list>

#include "import/sanitizer.h"

namespace {

// Landlock's rights by the version the kernel has: every right to files is handled, so only
// what the rule below allows is allowed.
uint64_t handled_rights(int abi) {
  uint64_t rights =
      LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_READ_FILE |
      LANDLOCK_ACCESS_FS_READ_DIR | LANDLOCK_ACCESS_FS_REMOVE_DIR | LANDLOCK_ACCESS_FS_REMOVE_FILE |
      LANDLOCK_ACCESS_FS_MAKE_CHAR | LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG |
      LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO | LANDLOCK_ACCESS_FS_MAKE_BLOCK |
      LANDLOCK_ACCESS_FS_MAKE_SYM;
#ifdef LANDLOCK_ACCESS_FS_REFER
  if (abi >= 2) rights |= LANDLOCK_ACCESS_FS_REFER;
#endif
#ifdef LANDLOCK_ACCESS_FS_TRUNCATE
  if (abi >= 3) rights |= LANDLOCK_ACCESS_FS_TRUNCATE;
#endif
  (void)abi;
  return rights;
}

}  // namespace

void sandbox_folder(const ModelFolder& folder) {
  const long abi =
      syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
  if (abi < 1) return;
  landlock_ruleset_attr ruleset = {};
  ruleset.handled_access_fs = handled_rights(static_cast<int>(abi));
  const int rules =
      static_cast<int>(syscall(SYS_landlock_create_ruleset, &ruleset, sizeof ruleset, 0));
  if (rules < 0) return;
  landlock_path_beneath_attr beneath = {};
  beneath.allowed_access = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;
  beneath.parent_fd = open(folder.root, O_PATH | O_CLOEXEC);
  if (beneath.parent_fd >= 0 &&
      syscall(SYS_landlock_add_rule, rules, LANDLOCK_RULE_PATH_BENEATH, &beneath, 0) == 0)
    syscall(SYS_landlock_restrict_self, rules, 0);
  if (beneath.parent_fd >= 0) close(beneath.parent_fd);
  close(rules);
}

namespace {

void allow(scmp_filter_ctx filter, int call) {
  seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0);
}

bool enter_seccomp() {
  scmp_filter_ctx filter = seccomp_init(SCMP_ACT_KILL_PROCESS);
  if (filter == nullptr) return false;
  // The calls sorted into a tree rather than a list: the kernel takes such a filter in a third
  // of the time (it tries every call against it as it loads it), and each call is found sooner.
  seccomp_attr_set(filter, SCMP_FLTATR_CTL_OPTIMIZE, 2);
  // Reading the model and the files it names, and finding them in their folders.
  for (int call :
       {SCMP_SYS(read), SCMP_SYS(readv), SCMP_SYS(pread64), SCMP_SYS(lseek), SCMP_SYS(close),
        SCMP_SYS(fstat), SCMP_SYS(newfstatat), SCMP_SYS(statx), SCMP_SYS(stat), SCMP_SYS(lstat),
        SCMP_SYS(readlink), SCMP_SYS(readlinkat), SCMP_SYS(getdents64), SCMP_SYS(getcwd),
        SCMP_SYS(fcntl), SCMP_SYS(access), SCMP_SYS(faccessat)})
    allow(filter, call);
  // Opening for reading only: a file opened for writing, made, cut or appended to fails.
  // (O_TMPFILE without the O_DIRECTORY it includes, which reading a folder sets.)
  constexpr scmp_datum_t WRITING[] = {O_WRONLY, O_RDWR,   O_CREAT,
                                      O_TRUNC,  O_APPEND, O_TMPFILE & ~O_DIRECTORY};
  scmp_datum_t any_writing = 0;
  for (scmp_datum_t bit : WRITING) any_writing |= bit;
  seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(openat), 1,
                   SCMP_A2(SCMP_CMP_MASKED_EQ, any_writing, 0));
  seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(open), 1,
                   SCMP_A1(SCMP_CMP_MASKED_EQ, any_writing, 0));
  for (scmp_datum_t bit : WRITING) {
    seccomp_rule_add(filter, SCMP_ACT_ERRNO(EACCES), SCMP_SYS(openat), 1,
                     SCMP_A2(SCMP_CMP_MASKED_EQ, bit, bit));
    seccomp_rule_add(filter, SCMP_ACT_ERRNO(EACCES), SCMP_SYS(open), 1,
                     SCMP_A1(SCMP_CMP_MASKED_EQ, bit, bit));
  }
  // Writing the stream and the reasons: standard output and standard error only. (The
  // sanitizers of a test build also test memory through a pipe of their own.)
  for (int call : {SCMP_SYS(write), SCMP_SYS(writev)}) {
    if (ZOLT_SANITIZER_SHADOW) {
      allow(filter, call);
      continue;
    }
    seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 1, SCMP_A0(SCMP_CMP_EQ, 1));
    seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 1, SCMP_A0(SCMP_CMP_EQ, 2));
  }
  if (ZOLT_SANITIZER_SHADOW) allow(filter, SCMP_SYS(pipe2));
  // Memory, never executable.
  for (int call : {SCMP_SYS(mmap), SCMP_SYS(mprotect)})
    seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 1, SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0));
  for (int call : {SCMP_SYS(munmap), SCMP_SYS(mremap), SCMP_SYS(brk), SCMP_SYS(madvise)})
    allow(filter, call);
  // Time, locks, signals of its own and the end.
  for (int call : {SCMP_SYS(futex), SCMP_SYS(sched_yield), SCMP_SYS(nanosleep),
                   SCMP_SYS(clock_nanosleep), SCMP_SYS(clock_gettime), SCMP_SYS(gettimeofday),
                   SCMP_SYS(getpid), SCMP_SYS(gettid), SCMP_SYS(getrandom), SCMP_SYS(rt_sigaction),
                   SCMP_SYS(rt_sigprocmask), SCMP_SYS(rt_sigreturn), SCMP_SYS(sigaltstack),
                   SCMP_SYS(restart_syscall), SCMP_SYS(getrlimit), SCMP_SYS(prlimit64),
                   SCMP_SYS(sched_getaffinity), SCMP_SYS(exit), SCMP_SYS(exit_group)})
    allow(filter, call);
  const auto self = static_cast<scmp_datum_t>(getpid());
  seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(tgkill), 1, SCMP_A0(SCMP_CMP_EQ, self));
  seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(kill), 1, SCMP_A0(SCMP_CMP_EQ, self));
  // A terminal's questions get no answer.
  seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOTTY), SCMP_SYS(ioctl), 0);
  // Landlock, which only takes rights away, once the model's folder is known.
  for (int call :
       {__NR_landlock_create_ruleset, __NR_landlock_add_rule, __NR_landlock_restrict_self})
    allow(filter, call);
  // Everything else, the network, exec, fork and clone among it, ends the reader.
  const bool loaded = seccomp_load(filter) == 0;
  seccomp_release(filter);
  return loaded;
}

}  // namespace

bool sandbox_filter() {
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && enter_seccomp();
}
