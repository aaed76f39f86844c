// The ncurses back end run in a forked child as the program runs it, its
// output a packet socket, so that every write() it makes is one packet to
// count: a frame presented while a key waits to be read goes out whole in
// one write, and without a look at the input (ncurses would poll it for
// typeahead every few lines of every update); a poll() there kills the child.
#include "terminal/ncurses_terminal.h"

#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <clocale>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

namespace hv {
namespace {

std::string rowLabel(int row) {
  char label[16];
  std::snprintf(label, sizeof label, "ROW %02d", row);
  return label;
}

// The writes waiting on the socket, one string each.
std::vector<std::string> writesWaiting(int socket) {
  std::vector<std::string> writes;
  char packet[65536];
  for (ssize_t got; (got = recv(socket, packet, sizeof packet, MSG_DONTWAIT)) > 0;) {
    writes.emplace_back(packet, static_cast<std::size_t>(got));
  }
  return writes;
}

// From now on a poll() or ppoll() kills the process.
bool forbidPolling() {
  sock_filter program[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
#ifdef __NR_poll
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_poll, 1, 0),
#else
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_ppoll, 1, 0),
#endif
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_ppoll, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const sock_fprog filter{static_cast<unsigned short>(std::size(program)), program};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &filter) == 0;
}

TEST(NcursesTerminal, AFramePresentedWhileAKeyWaitsGoesOutInOneWrite) {
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(
      {
        int output[2];
        int input[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, output) != 0 || pipe(input) != 0) std::_Exit(2);
        dup2(output[1], STDOUT_FILENO);
        dup2(input[0], STDIN_FILENO);
        setenv("TERM", "xterm-256color", 1);
        setenv("LINES", "25", 1);
        setenv("COLUMNS", "80", 1);
        std::setlocale(LC_CTYPE, "C.UTF-8");
        const SteadyClock clock;
        NcursesTerminal terminal(clock);
        Screen screen;
        terminal.present(screen);
        writesWaiting(output[0]);
        // A key typed, and not yet read, as the next frame goes out.
        if (write(input[1], "k", 1) != 1 || !forbidPolling()) std::_Exit(3);
        for (int row = 1; row <= Screen::kRows; ++row) {
          screen.moveCursor(row, 1);
          screen.printText(rowLabel(row), false);
        }
        terminal.present(screen);
        const std::vector<std::string> writes = writesWaiting(output[0]);
        if (writes.size() != 1) std::_Exit(4);
        for (int row = 1; row <= Screen::kRows; ++row) {
          if (writes[0].find(rowLabel(row)) == std::string::npos) std::_Exit(5);
        }
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace hv
