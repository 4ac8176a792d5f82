#!/usr/bin/env python3
"""Reference model of merovant, written for differential testing.

Usage:
    merovant_model.py [--data-dir DIR] [--out-dir DIR] [--console FILE] < answers

Reads the same drive d: (DATA) and drive e: (OUT) as the program, writes the
same output files into OUT and the console bytes to stdout (or FILE).
Standard library only.

Arithmetic: every real is held as an IEEE single.  Python floats are doubles,
so every single operation is done in double and rounded to single at once,
which gives the correctly rounded single result for +, -, *, / and sqrt.
"""

import math
import os
import re
import struct
import sys
import time
from decimal import Decimal, ROUND_HALF_UP, localcontext

# ---------------------------------------------------------------------------
# single precision helpers

_F = struct.Struct('<f')


def f32(x):
    """Round a double to the nearest single (ties to even, as the FPU does)."""
    try:
        return _F.unpack(_F.pack(x))[0]
    except OverflowError:
        return math.copysign(math.inf, x)


def fadd(a, b):
    return f32(a + b)


def fsub(a, b):
    return f32(a - b)


def fmul(a, b):
    return f32(a * b)


def fdiv(a, b):
    if b == 0:
        if a == 0 or a != a:
            return math.nan
        return math.copysign(math.inf, a) * math.copysign(1.0, b)
    return f32(a / b)


def rint(x):
    """Real to integer: nearest, ties to even (Python's round does that)."""
    if x != x or x in (math.inf, -math.inf):
        return 0
    return int(round(x))


# counters of rarely taken paths, written to $MEROVANT_MODEL_COVERAGE when set
COVERAGE = {}


def cover(what):
    COVERAGE[what] = COVERAGE.get(what, 0) + 1


TIE_THRESHOLD = _F.unpack(bytes.fromhex('feff7f3f'))[0]  # bits 3F7FFFFE

# ---------------------------------------------------------------------------
# number texts


def _sig7(v):
    """Significant form: digits d1..dn and exponent e of the last digit."""
    if v == 0:
        return '0', 0
    with localcontext() as ctx:
        ctx.prec = 400
        d = Decimal(abs(v))
        adj = d.adjusted()
        q = d.quantize(Decimal(1).scaleb(adj - 6), rounding=ROUND_HALF_UP)
        sign, digs, exp = q.as_tuple()
    coef = int(''.join(map(str, digs)))
    while coef % 10 == 0:
        coef //= 10
        exp += 1
    return str(coef), exp


def _exp_form(digits, e):
    n = len(digits)
    s = digits[0]
    if n > 1:
        s += '.' + digits[1:]
    x = e + n - 1
    s += 'E' + ('+' if x >= 0 else '-')
    ax = abs(x)
    s += '%02d' % ax if ax <= 99 else '%03d' % ax
    return s


def significant_text(v):
    digits, e = _sig7(v)
    n = len(digits)
    if -7 <= e <= 7 and n + e <= 7:
        if e >= 0:
            return digits + '0' * e
        if n + e > 0:
            return digits[:n + e] + '.' + digits[n + e:]
        return '.' + '0' * (-(n + e)) + digits
    return _exp_form(digits, e)


def num(v):
    """Print form of a number: sign place, digits, one trailing blank."""
    if isinstance(v, int):
        return ('-' if v < 0 else ' ') + str(abs(v)) + ' '
    neg = v < 0
    return ('-' if neg else ' ') + significant_text(v) + ' '


def field(fmt, v):
    """One formatted field ("+.####", "#####", ...)."""
    v = float(v)
    plus = fmt.startswith('+')
    body = fmt[1:] if plus else fmt
    if '.' in body:
        ip, dp = body.split('.', 1)
        ndec = len(dp)
    else:
        ip, ndec = body, 0
    intpos = len(ip) + (1 if plus else 0)
    width = len(fmt)
    neg = v < 0
    with localcontext() as ctx:
        ctx.prec = 400
        r = abs(Decimal(v)).quantize(Decimal(1).scaleb(-ndec), rounding=ROUND_HALF_UP)
        txt = format(r, 'f')
    if '.' in txt:
        ipart, decs = txt.split('.')
    else:
        ipart, decs = txt, ''
    decs = (decs + '0' * ndec)[:ndec]
    intdigits = ipart.lstrip('0')
    if plus:
        sign = '-' if neg else '+'
    else:
        sign = '-' if neg else ''
    tail = ('.' + decs) if ndec else ''
    if len(sign) + len(intdigits) > intpos:
        cover('field overflow ' + fmt)
        full = sign + intdigits + tail
        if len(full) - width > 4:
            digits, e = _sig7(v)
            return '%' + sign + _exp_form(digits, e)
        return '%' + full
    if not intdigits and intpos - len(sign) >= 1:
        intdigits = '0'
    s = sign + intdigits
    return ' ' * (intpos - len(s)) + s + tail


def whole_number_value(text):
    """Whole number at the start of a byte text (0 when there is none)."""
    i = 0
    n = len(text)
    while i < n and text[i] in b' \t\n':
        i += 1
    neg = False
    if i < n and text[i] in b'+-':
        neg = text[i] == 0x2D
        i += 1
    v = 0
    while i < n and 0x30 <= text[i] <= 0x39:
        v = v * 10 + (text[i] - 0x30)
        i += 1
    v = -v if neg else v
    if not (-2147483648 <= v <= 2147483647):
        raise RunTimeError(6)
    return v


# ---------------------------------------------------------------------------
# errors and the end of the program


class ProgramEnd(Exception):
    def __init__(self, code):
        Exception.__init__(self, code)
        self.code = code


class RunTimeError(Exception):
    MEANING = {5: 'illegal function call', 6: 'overflow', 53: 'file not found',
               62: 'input past end of file', 63: 'bad record number',
               75: 'path/file access error'}

    def __init__(self, number, location=''):
        Exception.__init__(self, number)
        self.number = number
        self.location = location


# ---------------------------------------------------------------------------
# output channels


class Channel:
    """A text channel: the console (80 columns) or one file (no width)."""

    def __init__(self, console=False, utf8=False):
        self.buf = bytearray()
        self.col = 0
        self.console = console
        self.utf8 = utf8

    def _chars(self, item):
        # literal text (str) or data bytes (bytes); one character per literal
        # character and one per data byte
        if isinstance(item, bytes):
            return [bytes([b]) for b in item]
        enc = 'utf-8' if (self.console and self.utf8) else 'cp437'
        return [ch.encode(enc) for ch in item]

    def write(self, item):
        chars = self._chars(item)
        if self.console:
            if len(chars) > 80 - self.col and self.col != 0:
                cover('console pre-wrap')
                self.endline()
            for ch in chars:
                if self.col >= 80:
                    cover('console wrap')
                    self.buf += b'\r\n'
                    self.col = 0
                self.buf += ch
                self.col += 1
        else:
            for ch in chars:
                self.buf += ch
            self.col += len(chars)

    def raw(self, data):
        self.buf += data

    def endline(self):
        self.buf += b'\r\n'
        self.col = 0

    def tab(self, n):
        if self.console:
            if n > 80:
                n = n % 80
            if n < 1:
                n = 1
        elif n < 1:
            n = 1
        if self.col + 1 > n:
            self.endline()
        if self.col < n - 1:
            self.write(' ' * (n - 1 - self.col))


class VFS:
    """Drive e: and d: files as the run sees them; written to disk at the end."""

    def __init__(self):
        self.files = {}      # host path -> bytearray, or None once deleted

    def read(self, path):
        if path in self.files:
            b = self.files[path]
            return None if b is None else bytes(b)
        try:
            with open(path, 'rb') as fh:
                return fh.read()
        except (FileNotFoundError, NotADirectoryError, ValueError):
            return None

    @staticmethod
    def check_output(path, name):
        d = os.path.dirname(path) or b'.'
        if os.path.isdir(path) or not os.path.isdir(d):
            raise RunTimeError(75, ' while opening %s (%s): path/file access error' % (
                name.decode('latin-1'), path.decode('latin-1')))

    def create(self, path, name=None):
        if name is not None and path not in self.files:
            self.check_output(path, name)
        self.files[path] = bytearray()
        return self.files[path]

    def append(self, path, name=None):
        if name is not None and path not in self.files:
            self.check_output(path, name)
        if path not in self.files or self.files[path] is None:
            old = None
            if path not in self.files:
                try:
                    with open(path, 'rb') as fh:
                        old = fh.read()
                except FileNotFoundError:
                    old = None
            self.files[path] = bytearray(old or b'')
        return self.files[path]

    def delete(self, path):
        self.files[path] = None

    def flush(self):
        for path, b in self.files.items():
            if b is None:
                if os.path.exists(path):
                    os.remove(path)
            else:
                with open(path, 'wb') as fh:
                    fh.write(bytes(b))


def split_lines(data):
    """Lines of a text file: CR LF, lone CR or lone LF end a line; Ctrl-Z ends the data."""
    z = data.find(b'\x1a')
    if z >= 0:
        data = data[:z]
    lines = []
    i = 0
    n = len(data)
    start = 0
    while i < n:
        c = data[i]
        if c == 0x0D:
            lines.append(data[start:i])
            if i + 1 < n and data[i + 1] == 0x0A:
                i += 1
            start = i + 1
        elif c == 0x0A:
            lines.append(data[start:i])
            start = i + 1
        i += 1
    if start < n:
        lines.append(data[start:n])
    return lines


# ---------------------------------------------------------------------------
# the variable list


class ItemReader:
    def __init__(self, data):
        z = data.find(b'\x1a')
        if z >= 0:
            data = data[:z]
        self.d = data
        self.i = 0

    def _at_eol(self):
        return self.i < len(self.d) and self.d[self.i] in (0x0D, 0x0A)

    def _eat_eol(self):
        d = self.d
        if self.i < len(d) and d[self.i] == 0x0D:
            self.i += 1
            if self.i < len(d) and d[self.i] == 0x0A:
                self.i += 1
        elif self.i < len(d) and d[self.i] == 0x0A:
            self.i += 1

    def _after(self):
        d = self.d
        while self.i < len(d) and d[self.i] == 0x20:
            self.i += 1
        if self.i < len(d) and d[self.i] == 0x2C:
            self.i += 1
        elif self._at_eol():
            self._eat_eol()

    def text(self):
        d = self.d
        if self.i >= len(d):
            raise RunTimeError(62)
        while self.i < len(d) and d[self.i] == 0x20:
            self.i += 1
        if self.i < len(d) and d[self.i] == 0x22:
            self.i += 1
            s = self.i
            while self.i < len(d) and d[self.i] not in (0x22, 0x0D, 0x0A):
                self.i += 1
            val = d[s:self.i]
            if self.i < len(d) and d[self.i] == 0x22:
                self.i += 1
                while self.i < len(d) and d[self.i] not in (0x2C, 0x0D, 0x0A):
                    self.i += 1
            self._after()
            return val
        s = self.i
        while self.i < len(d) and d[self.i] not in (0x2C, 0x0D, 0x0A):
            self.i += 1
        val = d[s:self.i].rstrip(b' ')
        self._after()
        return val

    def number(self):
        d = self.d
        if self.i >= len(d):
            raise RunTimeError(62)
        while self.i < len(d) and d[self.i] in (0x20, 0x09, 0x0D, 0x0A):
            self.i += 1
        if self.i >= len(d):
            raise RunTimeError(62)
        s = self.i
        while self.i < len(d) and d[self.i] not in (0x20, 0x2C, 0x0D, 0x0A):
            self.i += 1
        v = whole_number_value(d[s:self.i])
        self._after()
        return v


class Variable:
    def __init__(self):
        self.name = b''
        self.startColumn = 0.0
        self.width = 0.0
        self.specialCode = b''
        self.topCode = 0.0
        self.remark = b''


# ---------------------------------------------------------------------------
# the run


class Pass:
    """State of one pass of the pair analysis."""
    pass


class Model:
    def __init__(self, data_dir, out_dir, stdin_bytes, utf8):
        self.data_dir = data_dir
        self.out_dir = out_dir
        self.con = Channel(console=True, utf8=utf8)
        self.vfs = VFS()
        self.stdin = stdin_bytes
        self.stdin_pos = 0
        self.stderr = bytearray()
        self.account = []  # (pass, why) of every finished pair, in pair order
        # shared static tables, zero at program start, never cleared
        self.RecodeMap = [[0.0] * 1000 for _ in range(7)]
        self.PresentCode = [[0.0] * 1001 for _ in range(7)]
        self.ScaleValue = [[0.0] * 1001 for _ in range(7)]
        self.ValueChangeCount = [0.0] * 7
        self.scatterRowMax = 0.0
        self.scatterColMax = 0.0
        self.warned = set()
        self.short_warned = set()
        self.half_stands = False
        self.listing = None
        self.summary = None
        self.summary_path = None

    # ----- paths
    # A whole first half of a header line: name, two fields, two blanks,
    # name, three fields; a name is one blank and one character, or two or
    # more characters without blanks.
    HALF_LINE = re.compile(rb'( \S|\S{2,})(.{5})(.{5})  ( \S|\S{2,})(.{5})(.{5})(.{5})', re.S)
    FIELD = re.compile(rb' *-?[0-9]+')

    def append_summary(self):
        """The summary file opened for appending; the run's first open ends
        a last line left torn by an earlier run."""
        path = self.host(b'e:summe.txt')
        first = path not in self.vfs.files
        buf = self.vfs.append(path, b'e:summe.txt')
        if first and buf and not buf.endswith(b'\n') and not buf.endswith(b'\x1a'):
            if buf.endswith(b'\r'):
                ending, how = b'\n', b'ended it'
            else:
                last = bytes(buf[buf.rfind(b'\n') + 1:])
                m = self.HALF_LINE.fullmatch(last) if len(last) < 4096 else None
                if m and all(self.FIELD.fullmatch(m.group(k)) for k in (2, 3, 5, 6, 7)):
                    ending, how = b'   -1\r\n', b'finished it with "   -1" as a failed pass 2 would'
                else:
                    ending, how = b'\r\n', b'ended it'
            buf.extend(ending)
            self.stderr += (b'merovant: the last line of e:summe.txt (' + path +
                            b') was torn off by an earlier run; ' + how + b'\n')
        return buf

    def host(self, name):
        """Map a program file name (d:..., e:..., e:\\...) onto the host."""
        if len(name) >= 2 and name[:2].lower() in (b'd:', b'e:'):
            base = self.data_dir if name[:1].lower() == b'd' else self.out_dir
            rest = name[2:].replace(b'\\', b'/')
            while rest.startswith(b'/'):
                rest = rest[1:]
            return os.path.join(os.fsencode(base), rest)
        return name

    def open_input(self, name):
        path = self.host(name)
        if b'\0' not in path and os.path.isdir(path) and path not in self.vfs.files:
            raise RunTimeError(75, ' while opening %s (%s): path/file access error' % (
                name.decode('latin-1'), path.decode('latin-1')))
        data = self.vfs.read(path)
        if data is None and b'\0' not in path and not os.path.exists(path):
            d, base = os.path.split(path)
            try:
                cands = [e for e in os.listdir(d or b'.')
                         if e.lower() == base.lower()]
            except OSError:
                cands = []
            if len(cands) == 1:
                self.resolved = os.path.join(d, cands[0])
                data = self.vfs.read(self.resolved)
        if data is None:
            raise RunTimeError(53, ' while opening %s (%s): file not found' % (
                name.decode('latin-1'), path.decode('latin-1')))
        return data

    # ----- console questions
    def read_answer_line(self):
        s = self.stdin
        if self.stdin_pos >= len(s):
            self.stderr += b'merovant: end of input\n'
            raise ProgramEnd(255)
        e = s.find(b'\n', self.stdin_pos)
        if e < 0:
            line = s[self.stdin_pos:]
            self.stdin_pos = len(s)
        else:
            line = s[self.stdin_pos:e]
            self.stdin_pos = e + 1
        if line.endswith(b'\r'):
            line = line[:-1]
        return line

    def ask(self, prompt, kind, lo=None, hi=None):
        while True:
            self.con.write(prompt + '? ')
            line = self.read_answer_line()
            self.con.raw(line + b'\r\n')
            self.con.col = 0
            if kind == 'text':
                i = 0
                while i < len(line) and line[i] in b' \t\n':
                    i += 1
                if i < len(line) and line[i] == 0x22:
                    e = line.find(b'"', i + 1)
                    if e < 0:
                        return line[i + 1:]
                    rest = line[e + 1:]
                    if rest.strip(b' '):
                        self.redo()
                        continue
                    return line[i + 1:e]
                val = line[i:]
                if b',' in val:
                    self.redo()
                    continue
                return val.rstrip(b' ')
            # number
            i = 0
            while i < len(line) and line[i] in b' \t\n':
                i += 1
            neg = False
            if i < len(line) and line[i] in b'+-':
                neg = line[i] == 0x2D
                i += 1
            v = 0
            over = False
            while i < len(line) and 0x30 <= line[i] <= 0x39:
                v = v * 10 + line[i] - 0x30
                if v > 2147483648:
                    over = True
                i += 1
            if neg:
                v = -v
            if over or v > 2147483647 or v < -2147483648:
                self.con.write('Overflow')
                self.con.endline()
                self.redo()
                continue
            if line[i:].strip(b' '):
                self.redo()
                continue
            if (lo is not None and v < lo) or (hi is not None and v > hi):
                self.redo()
                continue
            return float(v) if abs(v) < 2 ** 24 else f32(float(v))

    def redo(self):
        cover('redo from start')
        self.con.write('Redo from start')
        self.con.endline()

    # ----- the run
    def run(self):
        try:
            try:
                self.main()
            except RunTimeError as e:
                # the report is written as raw bytes: it is no item of a line
                txt = 'Error %02d occurred' % e.number
                self.con.raw(b'\r\n' + (txt + (e.location or ': ' + RunTimeError.MEANING.get(
                    e.number, ''))).encode('latin-1') + b'\r\n')
                self.con.col = 0
                self.stderr += (txt + (e.location or '') + '\n').encode('latin-1')
                # a pass-1 half left standing is completed first
                if self.half_stands and self.summary is not None:
                    self.summary.extend(b'   -1\r\n')
                raise ProgramEnd(255)
        except ProgramEnd as pe:
            self.vfs.flush()
            return pe.code

    def main(self):
        c = self.con
        c.write('merovant - automatische Skalierung kategorialer Variablen'); c.endline()
        c.write('Paarweise Dreistufen-Skalierung nach Profilkorrelationen'); c.endline()
        c.write('Der Zugriff auf DOS-SORT, DOS-COPY muss gew\u00e4hrleistet sein!'); c.endline()
        c.endline()
        self.variableListPath = self.ask('Pfad und Name der zu skalierenden Variablenliste', 'text')
        self.variableCount = self.ask('Anzahl der zu skalierenden Variablen', 'num', 0, 32767)
        self.sampleSize = self.ask('Stichprobengr\u00f6\u00dfe N', 'num')
        if self.sampleSize <= 0:
            self.stderr += (b'merovant: the sample size %d is not above 0: no case line is read, '
                            b'so every pass counts no case\n' % rint(self.sampleSize))
        M = rint(self.variableCount)
        self.M = M
        self.vars = [Variable() for _ in range(M + 1)]
        self.firstVariable = self.ask('ANFANG DER SKALIERUNG MIT WIEVIELTER VARIABLE \u00dcBER', 'num', 1, 32767)
        self.load_variable_list()
        self.stderr += self.mixed_list_warnings()
        first = rint(self.firstVariable)
        if first >= M:
            self.stderr += b'merovant: first variable %d: %s; nothing is examined\n' % (
                first, self.no_pair_text(first, M))
        for i in range(first, M + 1):
            for j in range(i + 1, M + 1):
                self.pairListingName = str(j).encode() + b'-' + str(i).encode() + b'.LST'
                self.referenceVar = i
                self.scaledVar = j
                self.half_stands = False
                if self.stdin_pos < len(self.stdin):
                    self.stdin_pos += 1
                    self.key_message(i, j)
                    raise ProgramEnd(0)
                passed_all = True
                for p in range(1, 7):
                    self.passIndex = p
                    self.passResult = 0.0
                    self.pair_analysis()
                    if self.passResult < self.passThreshold:
                        passed_all = False
                        self.account.append((p, self.pass_end_reason()))
                        break
                    self.referenceVar, self.scaledVar = self.scaledVar, self.referenceVar
                if passed_all:
                    retained = self.correlation_check()
                    self.account.append((6, 'retained' if retained else 'dropped'))
        self.collate()
        self.stderr += self.account_text()
        raise ProgramEnd(0)

    # ----- the account of the pairs on stderr
    REASONS = ['no structure', 'a dichotomy', 'a constant category',
               'chi-square sum below the threshold', 'scale rejected']
    ADVICE = {
        'no structure':
            'fewer than three categories were left: a variable with two categories (yes/no) can never form a three-step scale, so leave such variables out; with sparse categories, more cases or fewer categories help (merovant-import --max-categories, --bands K for numeric variables)',
        'a dichotomy':
            'the scale had no middle step, the categories fell into two groups: variables with more, better filled categories are needed',
        'a constant category':
            "a category's answers fall alike over the other variable's categories, mostly a category of very few cases: too few cases for the number of categories; fewer categories (merovant-import --bands K for numeric variables) or more cases help",
        'chi-square sum below the threshold':
            'the two variables are not related strongly enough for the chi-square test at this number of cases: more cases, or variables that belong together',
        'scale rejected':
            "the categories' profile correlations gave no usable three-step order",
        'dropped by the correlation check':
            "the pair's three scale correlations did not agree, or could not be computed",
    }

    def pass_end_reason(self):
        entry = self.last_entry
        if entry == 'abort':
            return 'a constant category'
        if entry == 'few':
            return 'no structure'
        if entry == 'dichotomy':
            return 'a dichotomy'
        if entry == 'rejected' or self.P.scaleRejected:
            return 'scale rejected'
        return 'chi-square sum below the threshold'

    def account_text(self):
        n = len(self.account)
        if not n:
            return b''
        retained = sum(1 for _, r in self.account if r == 'retained')
        out = 'merovant: %d %s examined, %d retained\n' % (n, 'pair' if n == 1 else 'pairs', retained)
        for p in range(1, 7):
            parts = []
            for reason in self.REASONS:
                k = sum(1 for q, r in self.account if q == p and r == reason)
                if k:
                    parts.append('%s %d' % (reason, k))
            if parts:
                total = sum(1 for q, r in self.account if q == p and r in self.REASONS)
                out += 'merovant:   ended in pass %d: %d (%s)\n' % (p, total, ', '.join(parts))
        dropped = sum(1 for _, r in self.account if r == 'dropped')
        if dropped:
            out += 'merovant:   dropped by the correlation check: %d\n' % dropped
        if retained or not n:
            return out.encode()
        counts = [(reason, sum(1 for _, r in self.account if r == reason))
                  for reason in self.REASONS]
        counts.append(('dropped by the correlation check', dropped))
        common = sorted([c for c in counts if c[1]], key=lambda c: -c[1])[:3]
        out += 'merovant: no pair retained; the most common reasons:\n'
        for reason, k in common:
            out += 'merovant:   %s (%d %s): %s\n' % (reason, k, 'pair' if k == 1 else 'pairs',
                                                    self.ADVICE[reason])
        return out.encode()

    WHOLE_LINE = re.compile(rb'( \S|\S{2,})(.{5})(.{5})  ( \S|\S{2,})(.{5})(.{5})(.{5})(.{5})', re.S)

    def mixed_list_warnings(self):
        """Warnings of a summary file written with another variable list."""
        try:
            data = self.open_input(b'e:summe.txt')
        except RunTimeError:
            return b''
        current = {}
        for v in self.whole_list()[1:]:
            current.setdefault(v.name, set()).add((rint(v.startColumn), rint(v.width)))
        unknown, moved, first_move, seen = [], [], None, set()
        for line in split_lines(data):
            m = self.WHOLE_LINE.fullmatch(line)
            if not m or not all(self.FIELD.fullmatch(m.group(k)) for k in (2, 3, 5, 6, 7, 8)):
                continue
            for name, start, width in ((m.group(4), m.group(5), m.group(6)),
                                       (m.group(1), m.group(2), m.group(3))):
                name = name.strip(b' ')
                cols = (int(start), int(width))
                if (name, cols) in seen:
                    continue
                seen.add((name, cols))
                if name not in current:
                    if name not in unknown:
                        unknown.append(name)
                elif cols not in current[name]:
                    if name not in moved:
                        moved.append(name)
                    if first_move is None:
                        ours = min(current[name])
                        first_move = b'%s at column %d, width %d there, at column %d, width %d in this run\'s list' % (
                            name, cols[0], cols[1], ours[0], ours[1])

        def names(ns):
            text = b', '.join(ns[:5])
            return text + (b' and %d more' % (len(ns) - 5) if len(ns) > 5 else b'')
        tail = b"; velk3.txt collates them together with this run's pairs\n"
        out = b''
        if unknown:
            out += (b"merovant: summe.txt of the output directory holds pairs of variables that are "
                    b"not in this run's variable list: " + names(unknown) + tail)
        if moved:
            also = b'; also ' + names(moved[1:]) if len(moved) > 1 else b''
            out += (b"merovant: summe.txt of the output directory names variables of this run's list "
                    b'for other columns (' + first_move + also + b')' + tail)
        return out

    @staticmethod
    def no_pair_text(first, m):
        if m <= 1:
            return b'the answers leave no pair: %d %s' % (
                m, b'variable forms none' if m == 1 else b'variables form none')
        pairs = b'the one pair' if m == 2 else b'all %d pairs' % (m * (m - 1) // 2)
        firsts = b'can only be 1' if m == 2 else b'can be 1 to %d' % (m - 1)
        return (b'the answers leave no pair of the %d variables from variable %d on; '
                b'the first variable %s (1 examines %s)') % (m, first, firsts, pairs)

    def key_message(self, i, j):
        msg = (b'merovant: input left after the answers ended the run, as a key would, before pair '
               b'(%d, %d), %s over %s (%s); nothing was collated\n') % (
            i, j, self.vars[j].name, self.vars[i].name, self.pairListingName)
        msg += b'merovant: to go on from there, answer %d to the first-variable question (--first %d)' % (i, i)
        if j == i + 2:
            msg += b'; pair (%d, %d) is then examined again and added to the summary again' % (i, i + 1)
        elif j > i + 2:
            msg += b'; pairs (%d, %d) to (%d, %d) are then examined again and added to the summary again' % (
                i, i + 1, i, j - 1)
        self.stderr += msg + b'\n'

    def load_variable_list(self):
        self.resolved = self.host(self.variableListPath)
        data = self.open_input(self.variableListPath)
        loc = ' while reading %s (%s): ' % (self.variableListPath.decode('latin-1'),
                                           self.resolved.decode('latin-1'))
        try:
            self._load_items(data)
        except RunTimeError as e:
            e.location = loc + RunTimeError.MEANING.get(e.number, '') + e.location
            raise

    def _load_items(self, data):
        r = ItemReader(data)
        for k in range(1, self.M + 1):
            self.vars[k] = self.read_record(r, k)

    @staticmethod
    def read_record(r, k):
        v = Variable()
        v.name = r.text()
        v.startColumn = float(r.number())
        v.width = float(r.number())
        v.specialCode = r.text()
        v.topCode = float(r.number())
        v.remark = r.text()
        if not (1 <= v.startColumn <= 32767):
            raise RunTimeError(5, ' (record %d, startColumn)' % k)
        if v.width not in (1.0, 2.0, 3.0):
            raise RunTimeError(5, ' (record %d, width)' % k)
        return v

    def whole_list(self):
        """Every record of the variable list, or the run's M when the list
        cannot be read beyond them."""
        try:
            r = ItemReader(self.open_input(self.variableListPath))
            records = [Variable()]
            while len(records) <= 32768 and r.d[r.i:].strip(b' \t\r\n'):
                records.append(self.read_record(r, len(records)))
            return records
        except RunTimeError:
            return self.vars

    # ----- case files
    def case_lines(self, v):
        name = b'd:KARTE' + v.name
        lines = split_lines(self.open_input(name))
        N = rint(self.sampleSize)
        if len(lines) < N and name not in self.short_warned:
            self.short_warned.add(name)
            missing = (b'case %d is' % N if len(lines) + 1 == N
                       else b'cases %d to %d are' % (len(lines) + 1, N))
            self.stderr += (b'merovant: %s holds %d lines, fewer than the sample size %d: %s left out, '
                            b'and the expected counts still divide by %d\n' % (name, len(lines), N, missing, N))
        return lines

    def read_cases(self, ref, sca):
        """Yields (x, y) raw codes of the counted cases of a pair of variables."""
        vr = self.vars[ref]
        vs = self.vars[sca]
        fr = self.case_lines(vr)
        fs = self.case_lines(vs)
        out = []
        N = self.sampleSize
        sr = rint(vr.startColumn); wr = rint(vr.width)
        ss = rint(vs.startColumn); ws = rint(vs.width)
        k = 1
        while k <= N:
            if k > len(fr):
                break
            lr = fr[k - 1]
            if k > len(fs):
                k += 1
                continue
            ls = fs[k - 1]
            tr = lr[sr - 1:sr - 1 + wr]
            ts = ls[ss - 1:ss - 1 + ws]
            if tr == b'' or ts == b'':
                k += 1
                continue
            x = whole_number_value(tr)
            y = whole_number_value(ts)
            bad = False
            for idx, v, code in ((ref, vr, x), (sca, vs, y)):
                if code < 0:
                    bad = True
                    if idx not in self.warned:
                        self.warned.add(idx)
                        self.stderr += b'merovant: negative code %d of variable %s in case %d left out\n' % (
                            code, v.name, k)
            if not bad:
                out.append((x, y))
            k += 1
        return out

    # ----- pass
    def pair_analysis(self):
        p = self.passIndex
        vr = self.vars[self.referenceVar]
        vs = self.vars[self.scaledVar]
        con = self.con
        # pass header
        for ch in (con,):
            ch.write(vs.name); ch.write(num(vs.startColumn)); ch.write(num(vs.width))
            ch.write('UEBER '); ch.write(vr.name); ch.write(num(vr.startColumn))
            ch.write(num(vr.width)); ch.write('Index ='); ch.write(num(p)); ch.endline()
        P = Pass()
        self.P = P
        cm = {1: 99, 2: 99, 3: 999}
        P.refMax = cm.get(rint(vr.width), 0)
        P.scaMax = cm.get(rint(vs.width), 0)
        P.CC = [[0] * (P.refMax + 1) for _ in range(P.scaMax + 1)]
        P.ScaledSeen = [0.0] * (P.scaMax + 1)
        P.ReferenceSeen = [0] * (P.refMax + 1)
        P.CyclesPresent = [0.0] * (P.scaMax + 1)
        RM = self.RecodeMap
        for x, y in self.read_cases(self.referenceVar, self.scaledVar):
            y = float(y)
            if p == 3:
                x = rint(RM[2][x])
            elif p == 4:
                x = rint(RM[1][x])
            elif p == 5:
                x = rint(RM[4][x]); y = RM[3][rint(y)]
            elif p == 6:
                x = rint(RM[3][x]); y = RM[4][rint(y)]
            yi = rint(y)
            if not (0 <= yi <= P.scaMax and 0 <= x <= P.refMax):
                continue
            P.CC[yi][x] += 1
            P.ScaledSeen[yi] = 1.0
            P.ReferenceSeen[x] = 1
        if p == 1:
            self.listing_path = self.host(b'e:' + self.pairListingName)
            self.listing = Channel()
            self.vfs.create(self.listing_path, b'e:' + self.pairListingName)
            self.vfs.files[self.listing_path] = self.listing.buf
            self.listing_open = True
        if p in (1, 2):
            self.summary_path = self.host(b'e:summe.txt')
            self.summary = self.append_summary()
        L = self.listing
        if p == 1:
            L.write('merovant '); L.write(self.date_text()); L.write(' ')
            L.write(self.time_text()); L.endline()
        L.write(vs.name); L.write(num(vs.startColumn)); L.write(num(vs.width))
        L.write('ueber '); L.write(vr.name); L.write(num(vr.startColumn))
        L.write(num(vr.width)); L.write('Index ='); L.write(num(p)); L.endline()
        # pass flags and counters
        P.combinationCount = 0
        P.mergedCode = [0]
        P.keptCode = [0]
        P.showCombinationLine = False
        P.structureTestNext = False
        P.tieCount = 0
        P.breakCount = 0.0
        P.created = False
        P.anchorPosition = 0.0
        P.firstAnchorPosition = 0.0
        P.bestStart = 0.0
        P.noStructure = False
        P.scaleRejected = False
        entry = self.cycles()
        self.last_entry = entry
        self.structure_test(entry)

    def cycles(self):
        """Combination cycles, scale report and recode fragment; returns the
        entry point of the structure test."""
        P = self.P
        while True:
            self.prepare_tables()
            if not self.order_categories():
                return 'abort'
            if not self.find_combinations():
                break
            self.apply_combinations()
        r = self.scale_report()
        if r != 'recode':
            return r
        return self.recode()

    # ----- table preparation
    def prepare_tables(self):
        P = self.P
        p = self.passIndex
        PC = self.PresentCode[p]
        cnt = 0
        present = []
        for c in range(P.scaMax + 1):
            if P.ScaledSeen[c] == 1:
                cnt += 1
                PC[cnt] = float(c)
                present.append(c)
        P.cc = cnt
        refs = [x for x in range(P.refMax + 1) if P.ReferenceSeen[x] != 0]
        P.refs = refs
        P.rc = len(refs)
        self.passThreshold = float(2 * (P.rc - 1) * (P.cc - 1))
        cc, rc = P.cc, P.rc
        if not P.created:
            P.created = True
            P.CategoryCounts = [[0.0] * (rc + 1) for _ in range(cc + 1)]
            P.ChiSquareTerms = [[0.0] * (rc + 1) for _ in range(cc + 1)]
            P.ProfileCorrelation = [[0.0] * (cc + 1) for _ in range(cc + 1)]
            P.BestEarlierCorrelation = [0.0] * (cc + 1)
            P.ChainScore = [0.0] * (cc + 1)
            P.CorrelationSum = [0.0] * (cc + 1)
            P.ScaleOrder = [0.0] * (cc + 1)
            P.S = [0.0] * (cc + 1)
        ST = [0] * (cc + 1)
        RT = [0.0] * (rc + 1)
        for k, y in enumerate(present, 1):
            row = P.CC[y]
            for m, x in enumerate(refs, 1):
                ST[k] += row[x]
                RT[m] = fadd(RT[m], float(row[x]))
        N = self.sampleSize
        for k, y in enumerate(present, 1):
            row = P.CC[y]
            for m, x in enumerate(refs, 1):
                E = fdiv(fmul(float(ST[k]), RT[m]), N)
                P.CategoryCounts[k][m] = float(row[x])
                if E < 5:
                    P.ChiSquareTerms[k][m] = 0.0
                else:
                    d = fsub(P.CategoryCounts[k][m], E)
                    P.ChiSquareTerms[k][m] = fdiv(fmul(d, d), E)
        for c in range(P.scaMax + 1):
            P.CyclesPresent[c] = fadd(P.CyclesPresent[c], P.ScaledSeen[c])

    # ----- ordering
    def greedy(self):
        P = self.P
        SO = P.ScaleOrder
        R = P.ProfileCorrelation
        cc = P.cc
        for p in range(1, cc):
            best = -1.0
            a = rint(SO[p])
            for q in range(p + 1, cc + 1):
                v = R[a][rint(SO[q])]
                if v > best:
                    best = v
                    SO[p + 1], SO[q] = SO[q], SO[p + 1]

    def order_categories(self):
        P = self.P
        cc, rc = P.cc, P.rc
        CCn = P.CategoryCounts
        R = P.ProfileCorrelation
        n = float(rc)
        for a in range(1, cc):
            for b in range(a + 1, cc + 1):
                Sx = Sxx = Sy = Syy = Sxy = 0.0
                ra = CCn[a]
                rb = CCn[b]
                for m in range(1, rc + 1):
                    x = ra[m]
                    y = rb[m]
                    Sx = fadd(Sx, x)
                    Sxx = fadd(Sxx, fmul(x, x))
                    Sy = fadd(Sy, y)
                    Syy = fadd(Syy, fmul(y, y))
                    Sxy = fadd(Sxy, fmul(x, y))
                Dy = fsub(fmul(n, Syy), fmul(Sy, Sy))
                Dx = fsub(fmul(n, Sxx), fmul(Sx, Sx))
                if not (Dy > 0) or not (Dx > 0):
                    cover('constant category')
                    P.aborted = True
                    self.listing.write('EINE KATEGORIE IST KONSTANTE, ABBRUCH!')
                    self.listing.endline()
                    return False
                R[a][b] = f32((n * Sxy - Sy * Sx) / math.sqrt(Dy * Dx))
        for a in range(1, cc):
            for b in range(a + 1, cc + 1):
                R[b][a] = R[a][b]
        CS = P.CorrelationSum
        for a in range(1, cc + 1):
            for b in range(1, cc + 1):
                if b == a:
                    R[a][a] = 0.0
                CS[b] = fadd(CS[b], R[a][b])
        best = -10.0
        for k in range(1, cc + 1):
            if CS[k] > best:
                best = CS[k]
                P.anchorPosition = float(k)
        if P.firstAnchorPosition == 0:
            P.firstAnchorPosition = P.anchorPosition
        P.ccReal = float(cc)
        SO = P.ScaleOrder
        S = P.S
        for q in range(1, cc + 1):
            SO[q] = float(q)
            S[q] = float(q)
        CSc = P.ChainScore
        for t in range(1, cc + 1):
            if S[t] > 1:
                S[1], S[t] = S[t], S[1]
            for q in range(1, cc + 1):
                if SO[q] == S[1]:
                    SO[1], SO[q] = SO[q], SO[1]
            self.greedy()
            s1 = rint(SO[1])
            for q in range(1, cc):
                CSc[s1] = fadd(CSc[s1], R[rint(SO[q])][rint(SO[q + 1])])
        best = -10.0
        for q in range(1, cc + 1):
            c = rint(SO[q])
            if CSc[c] > best:
                best = CSc[c]
                P.bestStart = float(c)
        for q in range(1, cc + 1):
            if SO[1] != P.bestStart and SO[q] == P.bestStart:
                SO[1], SO[q] = SO[q], SO[1]
        self.greedy()
        for k in range(1, cc + 1):
            CSc[k] = 0.0
            S[k] = 0.0
        BEC = P.BestEarlierCorrelation
        for p in range(3, cc + 1):
            best = -1.0
            cp = rint(SO[p])
            for q in range(1, p):
                v = R[rint(SO[q])][cp]
                if v > best:
                    best = v
                    BEC[p] = v
        return True

    # ----- combination rules
    def code_at(self, pos):
        P = self.P
        return self.PresentCode[self.passIndex][rint(P.ScaleOrder[pos])]

    def record(self, merged, kept):
        P = self.P
        P.combinationCount += 1
        P.mergedCode.append(rint(merged))
        P.keptCode.append(rint(kept))

    def find_combinations(self):
        P = self.P
        p = self.passIndex
        cc = rint(P.ccReal)
        if p > 4:
            return False
        vs = self.vars[self.scaledVar]
        PCr = self.PresentCode[p]
        anchor_code = PCr[rint(P.anchorPosition)]
        found = False
        for pos in range(1, cc + 1):
            c = self.code_at(pos)
            special = c > vs.topCode or c == whole_number_value(vs.specialCode)
            if special and c != anchor_code:
                cover('special')
                self.record(c, anchor_code)
                found = True
        if not found:
            R = P.ProfileCorrelation
            SO = P.ScaleOrder
            for pos in range(cc, 1, -1):
                if R[rint(SO[pos - 1])][rint(SO[pos])] > TIE_THRESHOLD:
                    self.record(self.code_at(pos), self.code_at(pos - 1))
                    cover('tie')
                    P.tieCount += 1
                    found = True
        if not found:
            if cc > 3 and p in (1, 2):
                R = P.ProfileCorrelation
                SO = P.ScaleOrder
                BEC = P.BestEarlierCorrelation
                for pos in range(3, cc + 1):
                    if R[rint(SO[pos - 1])][rint(SO[pos])] < BEC[pos]:
                        P.breakCount = fadd(P.breakCount, 1.0)
                        kept_c = PCr[rint(P.firstAnchorPosition)]
                        self.record(self.code_at(pos), kept_c)
                        cover('rule3')
                        if kept_c == self.code_at(pos):
                            cover('rule3 self-combination')
                        if rint(P.firstAnchorPosition) > cc:
                            cover('rule3 stale position beyond cc')
                        elif kept_c != PCr[rint(P.anchorPosition)]:
                            cover('rule3 kept differs from anchor')
                        if not (0 <= rint(kept_c) <= P.scaMax) or P.ScaledSeen[rint(kept_c)] == 0:
                            cover('rule3 kept not present')
                        found = True
                        break
        if not found:
            return False
        for k in range(1, cc + 1):
            P.BestEarlierCorrelation[k] = 0.0
            P.ScaleOrder[k] = 0.0
            P.CorrelationSum[k] = 0.0
            for j in range(1, cc + 1):
                P.ProfileCorrelation[k][j] = 0.0
        return True

    def apply_combinations(self):
        P = self.P
        CC = P.CC
        refs = [x for x in range(P.refMax + 1) if P.ReferenceSeen[x] != 0]
        for i in range(1, P.combinationCount + 1):
            kc, mc = P.keptCode[i], P.mergedCode[i]
            if P.structureTestNext and any(CC[mc][x] for x in refs):
                cover('final relisting moves counts')
            for x in refs:
                CC[kc][x] = CC[kc][x] + CC[mc][x]
                CC[mc][x] = 0
        for k in range(1, P.cc + 1):
            for m in range(1, P.rc + 1):
                P.CategoryCounts[k][m] = 0.0
        L = self.listing
        if P.showCombinationLine:
            for i in range(1, P.combinationCount + 1):
                L.write(num(P.mergedCode[i])); L.write('zu'); L.write(num(P.keptCode[i]))
        L.endline()
        PCr = self.PresentCode[self.passIndex]
        for i in range(1, P.combinationCount + 1):
            c = P.mergedCode[i]
            if 0 <= c <= P.scaMax:
                P.ScaledSeen[c] = 0.0
                PCr[rint(P.CyclesPresent[c])] = 0.0

    # ----- scale report
    def scale_report(self):
        P = self.P
        p = self.passIndex
        L = self.listing
        vs = self.vars[self.scaledVar]
        P.showCombinationLine = True
        K = rint(P.ccReal)
        SO = P.ScaleOrder
        R = P.ProfileCorrelation
        code = lambda k: self.code_at(k)
        r = lambda a, b: R[rint(SO[a])][rint(SO[b])]
        for k in range(1, K + 1):
            L.tab(6 * k)
            L.write(num(code(k)))
        L.endline()
        if K == 3:
            for a in range(1, K):
                for b in range(a + 1, K + 1):
                    L.tab(6 * b)
                    L.write(field('+.####', r(b, a)))
                L.endline()
        if K < 3:
            P.noStructure = True
            return 'few'
        logTotal = 0.0
        for k in range(1, K):
            arg = fadd(fmul(r(k + 1, k), 0.5), 0.5)
            if not (arg > 0):
                cover('log argument not above 0')
                P.scaleRejected = True
                return 'rejected'
            logTotal = fadd(logTotal, f32(math.log(arg)))
        if logTotal == 0:
            cover('logTotal 0')
            P.scaleRejected = True
            return 'rejected'
        if p == 1:
            self.scatterRowMax = 2.0
        if p == 2:
            self.scatterColMax = 2.0
        scaleMax = self.scatterRowMax if p % 2 == 1 else self.scatterColMax
        scaleFactor = fdiv(scaleMax, logTotal)
        logCum = 0.0
        SV = self.ScaleValue[p]
        middleSeen = False
        specialCodeFound = False
        keptPosition = 0
        outside = False
        for k in range(1, K):
            logCum = fadd(logCum, f32(math.log(fadd(fmul(r(k + 1, k), 0.5), 0.5))))
            v = rint(fmul(logCum, scaleFactor))
            SV[k + 1] = float(v)
            if not (0 <= v <= scaleMax):
                outside = True
            if v == 1:
                middleSeen = True
            ck = code(k)
            if P.combinationCount >= 1 and P.keptCode[P.combinationCount] == ck:
                keptPosition = k
            if P.combinationCount == 0:
                specialCodeFound = True
            elif ck > vs.topCode or ck == whole_number_value(vs.specialCode):
                specialCodeFound = True
        if outside:
            cover('scale value outside range')
            P.scaleRejected = True
            return 'rejected'
        if p in (3, 4):
            if not middleSeen:
                cover('pass 3/4 no middle value')
                P.scaleRejected = True
                return 'rejected'
            middleSeen = False
            if specialCodeFound:
                specialCodeFound = False
            elif SV[keptPosition] == 1:
                pass
            else:
                cover('pass 3/4 kept position rejects')
                P.scaleRejected = True
                return 'rejected'
        logCum = 0.0
        L.write('Skalierung von hinten:'); L.endline()
        for t in ('Kateg.', '  r diago.', '  LN direkt', '  LN Kum.', '  Wert'):
            L.write(t)
        L.endline()
        zeroSeen = False
        for k in range(K, 1, -1):
            if k == K:
                L.write(num(code(K)))
                for v in (0.0, 0.0, logCum):
                    L.write(field('+#.####', v))
                L.write(num(0)); L.endline()
            d = f32(math.log(fadd(fmul(r(k - 1, k), 0.5), 0.5)))
            logCum = fadd(logCum, d)
            w = rint(fmul(logCum, scaleFactor))
            if p in (5, 6):
                if code(k) == 0:
                    zeroSeen = True
                if not (code(k - 1) == w or (code(k - 1) == fsub(scaleMax, float(w)) and not zeroSeen)):
                    cover('reproduction test rejects')
                    P.scaleRejected = True
                elif code(k - 1) != w:
                    cover('reproduction by mirror')
            L.write(num(code(k - 1)))
            for v in (r(k - 1, k), d, logCum):
                L.write(field('+#.####', v))
            L.write(num(w)); L.endline()
        L.endline()
        for k in range(1, K + 1):
            if SV[k] != SV[k - 1]:
                self.ValueChangeCount[p] = fadd(self.ValueChangeCount[p], 1.0)
        if self.ValueChangeCount[p] < 2:
            cover('change count rejects')
            P.scaleRejected = True
            return 'rejected'
        if p in (5, 6):
            up = any(code(k) > code(k - 1) for k in range(2, K + 1))
            if up and any(code(k) < code(k - 1) for k in range(2, K + 1)):
                cover('monotony test rejects')
                P.scaleRejected = True
        return 'recode'

    # ----- recode fragment
    def recode(self):
        P = self.P
        p = self.passIndex
        L = self.listing
        con = self.con
        vs = self.vars[self.scaledVar]
        L.write("SELECT CASE X '"); L.write(vs.name); L.write(num(vs.startColumn))
        L.write(num(vs.width)); L.write('Index ='); L.write(num(p)); L.endline()
        K = rint(P.ccReal)
        RM = self.RecodeMap[p]
        hasValueOne = False
        kept = P.keptCode
        merged = P.mergedCode

        def level(L_, t, u, v):
            for e in range(u, 0, -1):
                if kept[e] == t:
                    mc = merged[e]
                    for ch in (L, con):
                        ch.write(','); ch.write(num(mc))
                    RM[mc] = v
                    if L_ == 41:
                        cover('walk depth 41 reached')
                    if mc == 46:
                        cover('walk code 46')
                    if L_ < 41 and mc != 46:
                        level(L_ + 1, mc, e - 1, v)

        for k in range(1, K + 1):
            c0 = self.code_at(k)
            v = self.ScaleValue[p][k]
            RM[rint(c0)] = v
            for ch in (L, con):
                ch.write('CASE'); ch.write(num(c0))
            for e in range(P.combinationCount, 0, -1):
                if kept[e] == c0:
                    mc = merged[e]
                    for ch in (L, con):
                        ch.write(','); ch.write(num(mc))
                    RM[mc] = v
                    if mc == 46:
                        cover('walk code 46')
                    if mc != 46:
                        level(2, mc, e - 1, v)
            for ch in (L, con):
                ch.write(': C$=mid$(str$('); ch.write(num(v)); ch.write('),2,1)'); ch.endline()
            if p < 5 and v == 1:
                hasValueOne = True
        for t in ('CASE ELSE: GOSUB 1999:', 'END SELECT', 'RETURN 260'):
            L.write(t); L.endline()
        if p < 5 and not hasValueOne:
            cover('dichotomy')
            self.passResult = -1.0
            con.write('Abbruch, Dichotomie'); con.endline()
            return 'dichotomy'
        return 'normal'

    # ----- structure test
    def structure_test(self, entry):
        P = self.P
        p = self.passIndex
        L = self.listing
        con = self.con
        vs = self.vars[self.scaledVar]
        vr = self.vars[self.referenceVar]
        step = {'normal': 0, 'few': 1, 'dichotomy': 5, 'rejected': 6, 'abort': 11}[entry]
        if step == 0:
            P.structureTestNext = True
            self.apply_combinations()
        if step <= 1:
            L.write('Die addierten Beobachtungen '); L.write(num(vs.startColumn))
            L.write('vs'); L.write(num(vr.startColumn)); L.write(':'); L.endline()
            refs = [x for x in range(P.refMax + 1) if P.ReferenceSeen[x]]
            for c in refs:
                L.write(field('#######', c))
            L.endline()
            for s in range(P.scaMax + 1):
                if P.ScaledSeen[s]:
                    L.write(field('##', s))
                    for c in refs:
                        L.write(field('#######', P.CC[s][c]))
                    L.endline()
            L.write('Die CHI2:'); L.endline()
            for b in range(1, P.cc + 1):
                for a in range(1, P.rc + 1):
                    t = P.ChiSquareTerms[b][a]
                    L.write(field('+####.#', t))
                    if t > 0:
                        self.passResult = fadd(self.passResult, t)
                L.endline()
        if step <= 5:
            con.write('CHI2 '); L.write('CHI2 ')
            con.write(num(rint(self.passResult))); L.write(num(rint(self.passResult)))
            L.write('Komb Ties'); L.write(num(P.tieCount)); L.write(num(int(math.floor(P.breakCount))))
            L.endline()
        if step <= 6:
            con.write('Komb Ties'); con.write(num(P.tieCount))
            con.write(num(int(math.floor(P.breakCount)))); con.endline()
        if step <= 10:
            shown = lambda v: (b' ' + v.name) if len(v.name) == 1 else v.name
            if P.noStructure or P.scaleRejected or self.passResult < self.passThreshold:
                self.passResult = -1.0
            self.summary_halves(shown(vs), shown(vr), vs, vr)
            if P.noStructure:
                con.write('!!!KEINE STRUKTUR!!!'); con.endline()
        else:
            self.summary_halves((b' ' + vs.name) if len(vs.name) == 1 else vs.name,
                                (b' ' + vr.name) if len(vr.name) == 1 else vr.name, vs, vr)
        # closing
        self.summary = None
        if self.passResult < self.passThreshold or p == 6:
            self.listing_open = False
        if self.passResult < self.passThreshold:
            self.vfs.delete(self.listing_path)
            self.listing = None

    def summary_halves(self, sname, rname, vs, vr):
        p = self.passIndex
        S = self.summary
        ok = self.passResult >= self.passThreshold
        if getattr(self.P, 'aborted', False):
            cover('abort pass %d %s' % (p, 'ok' if ok else 'fail'))
        if p == 1:
            if ok:
                S.extend(sname)
                S.extend((field('#####', vs.startColumn) + field('#####', vs.width) + '  ').encode())
                S.extend(rname)
                S.extend((field('#####', vr.startColumn) + field('#####', vr.width)
                          + field('#####', rint(self.passResult))).encode())
                self.half_stands = True
        elif p == 2 and self.half_stands:
            if ok:
                S.extend(field('#####', self.passResult).encode() + b'\r\n')
            else:
                S.extend(field('#####', -1).encode() + b'\r\n')
            self.half_stands = False

    # ----- correlation check
    def correlation_check(self):
        i, j = self.referenceVar, self.scaledVar
        cases = self.read_cases(i, j)
        RM = self.RecodeMap
        rows = rint(self.scatterRowMax)
        cols = rint(self.scatterColMax)
        scat = [[0.0] * (cols + 1) for _ in range(rows + 1)]
        s1 = [0] * 5
        s2 = [0.0] * 5
        s3 = [0.0] * 5
        for x, y in cases:
            yi = rint(float(y))
            a1 = RM[1][yi]; b1 = RM[2][x]
            a2 = RM[3][yi]; b2 = RM[4][x]
            a3 = RM[5][rint(a2)]; b3 = RM[6][rint(b2)]
            for idx, val in enumerate((a1, fmul(a1, a1), b1, fmul(b1, b1), fmul(a1, b1))):
                s1[idx] = s1[idx] + rint(val)
            ra, rb = rint(a2), rint(b2)
            if 0 <= ra <= rows and 0 <= rb <= cols:
                scat[ra][rb] = fadd(scat[ra][rb], 1.0)
            for idx, val in enumerate((a2, fmul(a2, a2), b2, fmul(b2, b2), fmul(a2, b2))):
                s2[idx] = fadd(s2[idx], val)
            for idx, val in enumerate((a3, fmul(a3, a3), b3, fmul(b3, b3), fmul(a3, b3))):
                s3[idx] = fadd(s3[idx], val)
        n = self.sampleSize

        def coef(s, integer):
            Sa, Saa, Sb, Sbb, Sab = s
            if integer:
                num_ = n * Sab - float(Sa * Sb)
                db = n * Sbb - float(Sb * Sb)
                da = n * Saa - float(Sa * Sa)
            else:
                num_ = n * Sab - Sa * Sb
                db = n * Sbb - Sb * Sb
                da = n * Saa - Sa * Sa
            if db < 0 or da < 0:
                return None
            den = math.sqrt(db) * math.sqrt(da)
            if den == 0:
                return None
            r = f32(num_ / den)
            if r != r:
                return None
            return r

        r12 = coef(s1, True)
        r34 = coef(s2, False)
        r56 = coef(s3, False)
        listing_path = self.host(b'e:' + self.pairListingName)
        self.vfs.append(listing_path, b'e:' + self.pairListingName)
        summary = self.append_summary()
        if r12 is None or r34 is None or r56 is None:
            cover('correlation check zero denominator')
        elif abs(r56) == abs(r34) == abs(r12):
            cover('pair retained')
        else:
            cover('pair dropped')
        if r12 is None or r34 is None or r56 is None or not (abs(r56) == abs(r34) and abs(r34) == abs(r12)):
            self.vfs.delete(listing_path)
            return False
        L = Channel()
        L.buf = self.vfs.append(listing_path)
        con = self.con
        for r in range(0, rows + 1):
            for c in range(0, cols + 1):
                t = field('#####', scat[r][c])
                con.write(t); L.write(t)
            con.endline(); L.endline()
        line = 'r12, scatter r34, r56 '
        fields = [field('+.####', v) for v in (r12, r34, r56)]
        for ch in (con, L):
            ch.write(line)
            for f in fields:
                ch.write(f)
            ch.endline()
        summary.extend((line + ''.join(fields) + '\r\n').encode())
        return True

    # ----- collation
    def collate(self):
        name = b'e:\\summe.txt'
        data = self.open_input(name)
        lines = split_lines(data)
        cnt = 0.0
        for ln in lines:
            if ln:
                cnt = fadd(cnt, 1.0)
        self.con.write(num(cnt)); self.con.endline()
        out = bytearray()
        header = b''
        for ln in lines:
            if not ln:
                continue
            if ln[:5] == b'r12, ':
                part = ln[21:]
                if len(part) >= 18:
                    out += header + part + b'\r\n'
                    header = b''
            else:
                header = ln[:36]
        zpath = self.host(b'e:\\summzeil.lst')
        self.vfs.create(zpath, b'e:\\summzeil.lst')
        self.vfs.files[zpath] = out
        zl = split_lines(bytes(out))
        srt = sorted(zl, key=lambda l: l[44:], reverse=True)
        sorted_bytes = bytearray(b''.join(l + b'\r\n' for l in srt))
        self.vfs.create(self.host(b'e:\\summsort.lst'), b'e:\\summsort.lst')
        self.vfs.files[self.host(b'e:\\summsort.lst')] = sorted_bytes
        self.vfs.create(self.host(b'e:\\velk3.txt'), b'e:\\velk3.txt')
        self.vfs.files[self.host(b'e:\\velk3.txt')] = bytearray(sorted_bytes)

    # ----- clock
    def _clock(self):
        if not hasattr(self, '_tm'):
            sde = os.environ.get('SOURCE_DATE_EPOCH', '')
            import re
            if re.fullmatch(r'-?[0-9]+', sde):
                self._tm = time.gmtime(int(sde))
            else:
                self._tm = time.localtime(round(time.time()))
        return self._tm

    def date_text(self):
        t = self._clock()
        return '%02d-%02d-%04d' % (t.tm_mon, t.tm_mday, t.tm_year)

    def time_text(self):
        t = self._clock()
        return '%02d:%02d:%02d' % (t.tm_hour, t.tm_min, t.tm_sec)


def console_is_utf8():
    for var in ('LC_ALL', 'LC_CTYPE', 'LANG'):
        v = os.environ.get(var)
        if v:
            v = v.lower().replace('-', '')
            return 'utf8' in v
    return False


def main(argv):
    data_dir = '.'
    out_dir = '.'
    console_file = None
    i = 1
    while i < len(argv):
        a = argv[i]
        if a == '--data-dir':
            data_dir = argv[i + 1]; i += 2
        elif a.startswith('--data-dir='):
            data_dir = a.split('=', 1)[1]; i += 1
        elif a == '--out-dir':
            out_dir = argv[i + 1]; i += 2
        elif a.startswith('--out-dir='):
            out_dir = a.split('=', 1)[1]; i += 1
        elif a == '--console':
            console_file = argv[i + 1]; i += 2
        else:
            sys.stderr.write('usage: merovant_model.py [--data-dir DIR] [--out-dir DIR] [--console FILE]\n')
            return 2
    stdin_bytes = sys.stdin.buffer.read()
    m = Model(data_dir, out_dir, stdin_bytes, console_is_utf8())
    sys.setrecursionlimit(10000)
    code = m.run()
    cov = os.environ.get('MEROVANT_MODEL_COVERAGE')
    if cov:
        with open(cov, 'a') as fh:
            for k, v in sorted(COVERAGE.items()):
                fh.write('%s\t%d\n' % (k, v))
    if console_file:
        with open(console_file, 'wb') as fh:
            fh.write(bytes(m.con.buf))
    else:
        sys.stdout.buffer.write(bytes(m.con.buf))
        sys.stdout.buffer.flush()
    sys.stderr.buffer.write(bytes(m.stderr))
    return code


if __name__ == '__main__':
    sys.exit(main(sys.argv))
