# The look of screen cells as tmux shows them: reads `tmux capture-pane -p -e -N` on stdin and
# prints, for each ROW COL given on the command line (1-based), the cell's attributes and its
# character; the attributes as one word: the colour codes and flags in force there, as "97;46" or
# "1;7" or "-" for none. tmux writes an attribute only where it changes, also across lines.
import re
import sys

SGR = re.compile(r'\x1b\[([0-9;:]*)m')


def parse(text):
    rows = []
    fg = bg = None
    flags = set()
    for line in text.split('\n'):
        cells = []
        i = 0
        while i < len(line):
            m = SGR.match(line, i)
            if m:
                params = [int(p) if p else 0 for p in re.split('[;:]', m.group(1))] or [0]
                j = 0
                while j < len(params):
                    p = params[j]
                    if p == 0:
                        fg = bg = None
                        flags = set()
                    elif p in (1, 4, 5, 7):
                        flags.add(p)
                    elif p in (22, 24, 25, 27):
                        flags.discard(p - 20 if p != 22 else 1)
                    elif 30 <= p <= 37 or 90 <= p <= 97:
                        fg = str(p)
                    elif p == 39:
                        fg = None
                    elif 40 <= p <= 47 or 100 <= p <= 107:
                        bg = str(p)
                    elif p == 49:
                        bg = None
                    elif p in (38, 48) and j + 2 < len(params) and params[j + 1] == 5:
                        if p == 38:
                            fg = '38:5:%d' % params[j + 2]
                        else:
                            bg = '48:5:%d' % params[j + 2]
                        j += 2
                    j += 1
                i = m.end()
                continue
            if line[i] == '\x1b':  # a character set switch or another sequence: not a cell
                m = re.match(r'\x1b[()][0-9A-Za-z]|\x1b.', line[i:])
                i += m.end()
                continue
            if line[i] in '\x0e\x0f':  # shift out / in: the line-drawing set
                i += 1
                continue
            look = [str(f) for f in sorted(flags)] + [c for c in (fg, bg) if c]
            cells.append((line[i], ';'.join(look) or '-'))
            i += 1
        rows.append(cells)
    return rows


def main():
    rows = parse(sys.stdin.read())
    args = [int(a) for a in sys.argv[1:]]
    for row, col in zip(args[0::2], args[1::2]):
        cells = rows[row - 1] if row - 1 < len(rows) else []
        ch, look = cells[col - 1] if col - 1 < len(cells) else (' ', '?')
        print(look, ch)


main()
