# A small terminal emulator for the benchmarks: it follows the control
# sequences that ncurses sends for this game under TERM=xterm-256color
# (cursor moves, erases, ECH/REP, scrolling regions, the alternate screen)
# and keeps the 25 by 80 character grid, so a benchmark can wait for a screen.
# Colours, modes and titles are parsed and ignored.

import codecs


class VtScreen:
    """A grid of rows by columns cells fed with the bytes a program writes."""

    def __init__(self, rows=25, cols=80):
        """Starts with a blank screen and the cursor at the top left."""
        self.rows, self.cols = rows, cols
        self.grid = [[" "] * cols for _ in range(rows)]
        self.row = self.col = 0
        self.top, self.bottom = 0, rows - 1
        self.pendingWrap = False
        self.saved = (0, 0)
        self.lastChar = " "
        self.decoder = codecs.getincrementaldecoder("utf-8")("replace")
        self.state = "text"
        self.seq = ""

    def feed(self, data):
        """Interprets a chunk of output bytes."""
        for ch in self.decoder.decode(data):
            self._step(ch)

    def line(self, row):
        """Returns the text of a 1-based row, trailing blanks removed."""
        return "".join(self.grid[row - 1]).rstrip()

    def text(self):
        """Returns the whole screen as lines joined by newlines."""
        return "\n".join("".join(r) for r in self.grid)

    def contains(self, needle):
        """Tells whether some row holds the text."""
        return any(needle in "".join(r) for r in self.grid)

    def _step(self, ch):
        """Advances the parser by one character."""
        if self.state == "text":
            if ch == "\x1b":
                self.state, self.seq = "esc", ""
            elif ch < " " or ch == "\x7f":
                self._control(ch)
            else:
                self._put(ch)
        elif self.state == "esc":
            if ch == "[":
                self.state, self.seq = "csi", ""
            elif ch == "]":
                self.state, self.seq = "osc", ""
            elif ch in "()*+#":
                self.state = "charset"
            else:
                self.state = "text"
                self._escape(ch)
        elif self.state == "charset":
            self.state = "text"
        elif self.state == "csi":
            if "@" <= ch <= "~":
                self.state = "text"
                self._csi(self.seq, ch)
            else:
                self.seq += ch
        elif self.state == "osc":
            if ch == "\x07":
                self.state = "text"
            elif ch == "\x1b":
                self.state = "oscEsc"
        elif self.state == "oscEsc":
            self.state = "text"

    def _control(self, ch):
        """Carries out a C0 control character."""
        if ch == "\r":
            self.col, self.pendingWrap = 0, False
        elif ch == "\n" or ch == "\x0b" or ch == "\x0c":
            self._lineFeed()
        elif ch == "\b":
            self.col, self.pendingWrap = max(0, self.col - 1), False
        elif ch == "\t":
            self.col = min(self.cols - 1, (self.col // 8 + 1) * 8)

    def _escape(self, ch):
        """Carries out a two-character escape sequence."""
        if ch == "7":
            self.saved = (self.row, self.col)
        elif ch == "8":
            self.row, self.col = self.saved
        elif ch == "M":
            if self.row == self.top:
                self._scrollDown(1)
            else:
                self.row = max(0, self.row - 1)
        elif ch == "D":
            self._lineFeed()
        elif ch == "E":
            self.col = 0
            self._lineFeed()
        elif ch == "c":
            self.__init__(self.rows, self.cols)

    def _put(self, ch):
        """Writes one printable character at the cursor with xterm's late wrap."""
        if self.pendingWrap:
            self.col, self.pendingWrap = 0, False
            self._lineFeed()
        self.grid[self.row][self.col] = ch
        self.lastChar = ch
        if self.col == self.cols - 1:
            self.pendingWrap = True
        else:
            self.col += 1

    def _lineFeed(self):
        """Moves down a row, scrolling the region at its bottom."""
        self.pendingWrap = False
        if self.row == self.bottom:
            self._scrollUp(1)
        elif self.row < self.rows - 1:
            self.row += 1

    def _scrollUp(self, n):
        """Scrolls the region up by n rows."""
        for _ in range(n):
            del self.grid[self.top]
            self.grid.insert(self.bottom, [" "] * self.cols)

    def _scrollDown(self, n):
        """Scrolls the region down by n rows."""
        for _ in range(n):
            del self.grid[self.bottom]
            self.grid.insert(self.top, [" "] * self.cols)

    def _csi(self, seq, final):
        """Carries out a control sequence introduced by ESC [."""
        private = seq[:1] in ("?", ">", "=", "<")
        body = seq[1:] if private else seq
        try:
            args = [int(p) if p else 0 for p in body.split(";")] if body else []
        except ValueError:
            return
        if private:
            if final in "hl" and 1049 in args:
                self.grid = [[" "] * self.cols for _ in range(self.rows)]
            return

        def arg(i, default=1):
            """Returns parameter i, or the default when it is absent or 0."""
            return args[i] if len(args) > i and args[i] else default

        self.pendingWrap = False if final not in "m" else self.pendingWrap
        if final in "Hf":
            self.row = min(self.rows, arg(0)) - 1
            self.col = min(self.cols, arg(1)) - 1
        elif final == "d":
            self.row = min(self.rows, arg(0)) - 1
        elif final in "G`":
            self.col = min(self.cols, arg(0)) - 1
        elif final == "A":
            self.row = max(0, self.row - arg(0))
        elif final == "B":
            self.row = min(self.rows - 1, self.row + arg(0))
        elif final in "Ca":
            self.col = min(self.cols - 1, self.col + arg(0))
        elif final == "D":
            self.col = max(0, self.col - arg(0))
        elif final == "E":
            self.row, self.col = min(self.rows - 1, self.row + arg(0)), 0
        elif final == "F":
            self.row, self.col = max(0, self.row - arg(0)), 0
        elif final == "J":
            mode = args[0] if args else 0
            if mode == 0:
                self.grid[self.row][self.col:] = [" "] * (self.cols - self.col)
                for r in range(self.row + 1, self.rows):
                    self.grid[r] = [" "] * self.cols
            elif mode == 1:
                self.grid[self.row][: self.col + 1] = [" "] * (self.col + 1)
                for r in range(self.row):
                    self.grid[r] = [" "] * self.cols
            else:
                self.grid = [[" "] * self.cols for _ in range(self.rows)]
        elif final == "K":
            mode = args[0] if args else 0
            if mode == 0:
                self.grid[self.row][self.col:] = [" "] * (self.cols - self.col)
            elif mode == 1:
                self.grid[self.row][: self.col + 1] = [" "] * (self.col + 1)
            else:
                self.grid[self.row] = [" "] * self.cols
        elif final == "X":
            n = min(arg(0), self.cols - self.col)
            self.grid[self.row][self.col:self.col + n] = [" "] * n
        elif final == "b":
            for _ in range(arg(0)):
                self._put(self.lastChar)
        elif final == "@":
            n = min(arg(0), self.cols - self.col)
            line = self.grid[self.row]
            self.grid[self.row] = (line[: self.col] + [" "] * n + line[self.col:])[: self.cols]
        elif final == "P":
            n = min(arg(0), self.cols - self.col)
            line = self.grid[self.row]
            self.grid[self.row] = line[: self.col] + line[self.col + n:] + [" "] * n
        elif final == "L" and self.top <= self.row <= self.bottom:
            for _ in range(arg(0)):
                del self.grid[self.bottom]
                self.grid.insert(self.row, [" "] * self.cols)
        elif final == "M" and self.top <= self.row <= self.bottom:
            for _ in range(arg(0)):
                del self.grid[self.row]
                self.grid.insert(self.bottom, [" "] * self.cols)
        elif final == "S":
            self._scrollUp(arg(0))
        elif final == "T":
            self._scrollDown(arg(0))
        elif final == "r":
            self.top = arg(0) - 1
            self.bottom = min(self.rows, arg(1, self.rows)) - 1
            self.row = self.col = 0
