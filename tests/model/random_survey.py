#!/usr/bin/env python3
"""Seeded generator of small synthetic surveys for differential testing.

    random_survey.py SEED OUTDIR

Writes OUTDIR/VARS.TXT, OUTDIR/KARTE<name> case files and OUTDIR/answers.txt.
The surveys are built to reach the unusual paths of the scaling: special codes,
exact ties (proportional rows), chain breaks, constant categories, widths 1 to
3, empty and blank code texts, short case files, two- and three-category
scales, many categories, negative codes, and sample sizes above and below the
length of the files.
"""

import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'scripts'))
import survey_files  # noqa: E402


def make_survey(seed, outdir):
    rnd = random.Random(seed)
    os.makedirs(outdir, exist_ok=True)
    nvars = rnd.choice([2, 2, 3, 3, 3, 4, 4, 5, 6, 8])
    ncases = rnd.choice([8, 20, 40, 60, 100, 150, 200, 300])
    # strong surveys: many cases and little noise, so that pairs go through
    # all six passes and the correlation check
    strong = rnd.random() < 0.6
    clean = False
    if strong:
        ncases = rnd.choice([200, 300, 400, 600, 800])
        clean = rnd.random() < 0.5      # no defective case lines at all
    # a latent trait drives every variable so that some pairs keep structure
    latent = [rnd.gauss(0, 1) for _ in range(ncases)]
    second = [rnd.gauss(0, 1) for _ in range(ncases)]
    used_names = set()
    specs = []
    for v in range(nvars):
        while True:
            ln = rnd.choice([1, 2, 2, 2, 3]) if rnd.random() < 0.9 else rnd.randint(4, 9)
            name = ''.join(rnd.choice('ABCDEFGHJKLMNPQRSTUVWXYZ0123456789') for _ in range(ln))
            if not name[0].isdigit() and name.upper() not in used_names:
                used_names.add(name.upper())
                break
        width = rnd.choice([1, 1, 2, 2, 3])
        start = rnd.randint(1, 8)
        kind = rnd.random()
        if strong:
            kind = 0.25 + rnd.random() * 0.75
        if kind < 0.08:
            ncat = 1                       # constant variable
        elif kind < 0.25:
            ncat = 2                       # dichotomy
        elif kind < 0.45:
            ncat = 3
        elif kind < 0.85:
            ncat = rnd.randint(4, 7)
        else:
            ncat = rnd.randint(8, 16)
        maxcode = {1: 9, 2: 99, 3: 999}[width]
        ncat = min(ncat, maxcode + 1)
        if width == 1:
            pool = list(range(0, 10))
        elif width == 2:
            pool = list(range(0, 100)) if rnd.random() < 0.5 else list(range(0, 20))
        else:
            pool = list(range(0, 1000)) if rnd.random() < 0.5 else list(range(0, 100, 5))
        codes = sorted(rnd.sample(pool, ncat))
        if width >= 2 and 46 not in codes and rnd.random() < 0.3:
            codes[rnd.randrange(len(codes))] = 46
            codes = sorted(set(codes))
        if rnd.random() < 0.5:
            ordered = codes[:]
        else:
            ordered = codes[:]
            rnd.shuffle(ordered)
        # special codes: some above topCode, and one equal to specialCode
        tc_choice = rnd.random()
        if strong and rnd.random() < 0.7:
            tc_choice = 0.0
        if tc_choice < 0.5:
            topcode = maxcode
        elif tc_choice < 0.8:
            topcode = codes[max(0, len(codes) - 1 - rnd.randint(1, 2))] if len(codes) > 2 else maxcode
        elif tc_choice < 0.9:
            topcode = 0
        else:
            topcode = rnd.choice(codes)
        sc_choice = rnd.random()
        if strong and rnd.random() < 0.7:
            sc_choice = 0.95
        if sc_choice < 0.35:
            special = str(rnd.choice(codes))
        elif sc_choice < 0.5:
            special = ''
        elif sc_choice < 0.6:
            special = 'x'
        elif sc_choice < 0.7:
            special = ' ' + str(rnd.choice(codes)) + 'b'
        else:
            special = str(maxcode + 1 if rnd.random() < 0.5 else maxcode)
        noise = rnd.choice([0.0, 0.1, 0.3, 0.6, 1.0, 2.0])
        mix = rnd.random()
        if strong:
            noise = rnd.choice([0.0, 0.05, 0.1, 0.2, 0.4])
            mix = rnd.random() * 0.3
        specs.append(dict(name=name, width=width, start=start, ordered=ordered, codes=codes,
                          topcode=topcode, special=special, noise=noise, mix=mix))

    # case rows
    rows = []
    for k in range(ncases):
        row = []
        for s in specs:
            z = latent[k] * (1 - s['mix'] * 0.5) + second[k] * s['mix'] * 0.5 + rnd.gauss(0, s['noise'] + 1e-9)
            n = len(s['ordered'])
            # cut points of a normal
            idx = int((z + 2.0) / 4.0 * n)
            idx = min(max(idx, 0), n - 1)
            if rnd.random() < (0.01 if strong else 0.05):
                idx = rnd.randrange(n)
            row.append(s['ordered'][idx])
        rows.append(row)
    # exact ties: copies of all cases of one category of one variable under a new code
    if rnd.random() < 0.5:
        for _ in range(rnd.randint(1, 2)):
            vi = rnd.randrange(nvars)
            s = specs[vi]
            maxcode = {1: 9, 2: 99, 3: 999}[s['width']]
            free = [c for c in range(maxcode + 1) if c not in s['codes']]
            if not free:
                continue
            src = rnd.choice(s['codes'])
            new = rnd.choice(free)
            mult = rnd.choice([1, 1, 2, 3])
            s['codes'].append(new)
            extra = []
            for row in rows:
                if row[vi] == src:
                    for _ in range(mult):
                        r2 = row[:]
                        r2[vi] = new
                        extra.append(r2)
            rows.extend(extra)
    rnd.shuffle(rows)
    ncases = len(rows)

    # case files
    lineend = rnd.choice([b'\r\n', b'\r\n', b'\r\n', b'\n', b'\r'])
    for vi, s in enumerate(specs):
        lines = []
        flen = ncases
        if rnd.random() < 0.2 and not clean:
            flen = rnd.randint(max(1, ncases // 2), ncases)
        for k in range(flen):
            c = rows[k][vi]
            w = s['width']
            text = str(c)
            r = rnd.random()
            if clean:
                r = 1.0
            if r < 0.02:
                field = ''                     # line ends before the field
            elif r < 0.03:
                field = ' ' * w                # blank code text: code 0
            elif r < 0.04 and w > 1:
                field = text[:1]               # line ends inside the field
            elif r < 0.05 and rnd.random() < 0.4:
                field = ('-1' if w > 1 else '-')[:w]  # negative (or lone sign)
            elif r < 0.06 and w > 1:
                field = rnd.choice(['+' + text, text + '-', 'a' + text, text + 'x', ' ' + text])[:w]
            else:
                if len(text) > w:
                    text = text[-w:]
                field = text.rjust(w) if rnd.random() < 0.8 else text.ljust(w)
            pre = ('%04d' % (k + 1)).ljust(s['start'] - 1, ' ')[:s['start'] - 1]
            if field == '':
                line = pre[:max(0, s['start'] - 1 - rnd.randint(0, 1))]
            else:
                line = pre + field
                if rnd.random() < 0.3:
                    line += ' extra'
            lines.append(line.encode('ascii'))
        data = lineend.join(lines)
        if lines and rnd.random() < 0.85:
            data += lineend
        if rnd.random() < 0.05:
            data += b'\x1a'
        elif rnd.random() < 0.03 and len(data) > 10:
            cut = rnd.randrange(len(data))
            data = data[:cut] + b'\x1a' + data[cut:]     # the data end in the middle
        fname = 'KARTE' + s['name']
        if rnd.random() < 0.05:
            fname = 'KARTE' + s['name'].lower()   # found by the case-insensitive lookup
        with open(os.path.join(outdir, fname), 'wb') as fh:
            fh.write(data)

    # variable list; sometimes one variable is listed twice
    out = []
    if rnd.random() < 0.08:
        specs.insert(rnd.randrange(len(specs) + 1), dict(rnd.choice(specs)))
        nvars = len(specs)
    for s in specs:
        name = s['name']
        nm = '"%s"' % name if rnd.random() < 0.2 else name
        sp = s['special']
        if sp and rnd.random() < 0.2:
            sp = '"%s"' % sp
        items = [nm, str(s['start']), str(s['width']), sp, str(s['topcode']),
                 '"Bemerkung %s"' % name if rnd.random() < 0.7 else 'frei']
        if rnd.random() < 0.1:
            items = [' ' + it + ' ' if not it.startswith('"') else ' ' + it for it in items]
        if rnd.random() < 0.15:
            out.append(','.join(items[:3]))
            out.append(','.join(items[3:]))
        else:
            out.append(','.join(items))
    if rnd.random() < 0.2:
        out.append('ZZ,1,1,,9,"nicht gelesen"')
    with open(os.path.join(outdir, 'VARS.TXT'), 'wb') as fh:
        fh.write(('\r\n'.join(out) + '\r\n').encode('ascii'))

    # answers
    m = nvars
    if rnd.random() < 0.1 and nvars > 2:
        m = nvars - 1
    nr = rnd.random()
    if clean:
        nr = 0.0
    if nr < 0.6:
        n = ncases
    elif nr < 0.8:
        n = rnd.randint(max(1, ncases // 2), ncases)
    else:
        n = ncases + rnd.randint(1, 50)
    first = 1 if rnd.random() < 0.85 else 2
    ans = []
    path = rnd.choice(['d:VARS.TXT'] * 12 + ['d:vars.txt', 'D:VARS.TXT', 'd:\\VARS.TXT',
                                              'data/VARS.TXT', 'e:VARS.TXT'])
    ans.append(path)
    if rnd.random() < 0.05:
        ans.append('2.5')
    ans.append(str(m))
    if rnd.random() < 0.05:
        ans.append('abc')
    ans.append(str(n) if rnd.random() < 0.9 else ' +%d ' % n)
    ans.append(str(first))
    if rnd.random() < 0.03:
        n = 0
        ans[-2] = '0'
    elif rnd.random() < 0.02:
        ans[-2] = rnd.choice(['2147483647', '16777217', '-5'])
    eol = '\r\n' if rnd.random() < 0.2 else '\n'
    text = eol.join(ans) + eol
    if rnd.random() < 0.03:
        text += 'x'               # a key waiting at the first pair
    with open(os.path.join(outdir, 'answers.txt'), 'wb') as fh:
        fh.write(text.encode('ascii'))
    result = dict(path=path.encode(), m=str(m).encode(), n=str(n).encode(), first=str(first).encode())
    # a summary file left by earlier runs
    if rnd.random() < 0.2:
        os.makedirs(os.path.join(outdir, 'out'), exist_ok=True)
        old = []
        for _ in range(rnd.randint(0, 6)):
            r = rnd.random()
            if r < 0.25:
                old.append('AB   12    2  CD   14    1   %2d   %2d' % (rnd.randint(0, 99), rnd.randint(-1, 99)))
            elif r < 0.5:
                old.append('r12, scatter r34, r56 %s%s%s' % tuple(
                    rnd.choice(['+.5000', '-.5000', '+.1234', '%+1.0000', '-.0001', '+.9999'])
                    for _ in range(3)))
            elif r < 0.6:
                old.append('')
            elif r < 0.7:
                old.append('r12, short')
            elif r < 0.8:
                old.append('X' * rnd.randint(1, 60))
            else:
                old.append('Q1    1    1   Q2    2    1  %3d  %3d' % (rnd.randint(0, 99), rnd.randint(0, 99)))
        with open(os.path.join(outdir, 'out', 'summe.txt'), 'wb') as fh:
            fh.write(('\r\n'.join(old) + ('\r\n' if old and rnd.random() < 0.8 else '')).encode('ascii'))
    return result


def make_deep_chain(seed, outdir):
    """A scaled variable with a long run of proportional categories: the tie
    rule records a chain longer than the recode walk follows, with a code 46
    somewhere in it."""
    rnd = random.Random(seed)
    os.makedirs(outdir, exist_ok=True)
    nchain = rnd.randint(40, 48)
    nref = rnd.randint(3, 6)
    base = [rnd.randint(1, 4) for _ in range(nref)]
    chain_codes = rnd.sample(range(0, 100), nchain + 3)
    if 46 not in chain_codes and rnd.random() < 0.7:
        chain_codes[rnd.randrange(nchain)] = 46
    others = chain_codes[nchain:]
    chain = chain_codes[:nchain]
    cases = []
    for c in chain:
        mult = rnd.choice([1, 1, 2])
        for m in range(nref):
            cases += [(m + 1, c)] * (base[m] * mult)
    for idx, c in enumerate(others):
        prof = [rnd.randint(1, 30) for _ in range(nref)]
        prof[idx % nref] += 60
        for m in range(nref):
            cases += [(m + 1, c)] * prof[m]
    rnd.shuffle(cases)
    survey_files.write_case_file(outdir, 'R1', ['%04d %d' % (k + 1, x)
                                                for k, (x, y) in enumerate(cases)])
    survey_files.write_case_file(outdir, 'S2', ['%04d %02d' % (k + 1, y)
                                                for k, (x, y) in enumerate(cases)])
    survey_files.write_variable_list(outdir, [('R1', '6', '1', '', '99', '"ref"'),
                                              ('S2', '6', '2', 'x', '99', '"deep"')])
    survey_files.write_answers(outdir, 2, len(cases))


def make_errors(seed, outdir):
    """Runs that end with the error report."""
    rnd = random.Random(seed)
    make_survey(seed, outdir)
    kind = rnd.choice(['missing case file', 'short list', 'bad width', 'bad column'])
    vpath = os.path.join(outdir, 'VARS.TXT')
    with open(vpath, 'rb') as fh:
        lines = fh.read().split(b'\r\n')
    if kind == 'missing case file':
        for f in os.listdir(outdir):
            if f.startswith('KARTE'):
                os.remove(os.path.join(outdir, f))
                break
    elif kind == 'short list':
        with open(vpath, 'wb') as fh:
            fh.write(lines[0] + b'\r\n' + b','.join(lines[1].split(b',')[:3]))
    else:
        it = lines[0].split(b',')
        if kind == 'bad width':
            it[2] = b'4'
        else:
            it[1] = b'0'
        lines[0] = b','.join(it)
        with open(vpath, 'wb') as fh:
            fh.write(b'\r\n'.join(lines))


def _write(outdir, name, data):
    os.makedirs(outdir, exist_ok=True)
    if isinstance(name, bytes):
        name = name.decode('ascii')
    with open(os.path.join(outdir, name), 'wb') as fh:
        fh.write(data)


def _structured_cases(rnd, n, ncat_i, ncat_j, noise=0.15):
    out = []
    for _ in range(n):
        z = rnd.random()
        a = min(ncat_i - 1, int((z + rnd.gauss(0, noise)) % 1.0 * ncat_i))
        b = min(ncat_j - 1, int((z + rnd.gauss(0, noise)) % 1.0 * ncat_j))
        out.append((a + 1, b + 1))
    return out


def make_targeted(kind, outdir, seed=1):
    """Hand-shaped surveys for paths that random data rarely reaches."""
    rnd = random.Random(seed)
    if kind == 'pass2-abort':
        # variable I has a category (9) with one case in every category of J:
        # pass 1 passes, pass 2 meets a constant category
        cases = _structured_cases(rnd, 400, 4, 5, 0.05)
        cases += [(9, b) for b in range(1, 6)]
        rnd.shuffle(cases)
        _write(outdir, 'KARTEI', b''.join(b'%d\r\n' % a for a, b in cases))
        _write(outdir, 'KARTEJ', b''.join(b'%d\r\n' % b for a, b in cases))
        _write(outdir, 'VARS.TXT', b'I,1,1,,9,i\r\nJ,1,1,,9,j\r\n')
        survey_files.write_answers(outdir, 2, len(cases))
    elif kind == 'long-names':
        # names longer than a console line: the header item wraps at column 80
        n1 = b'N' * rnd.randint(70, 90)
        n2 = b'M' * rnd.randint(5, 85)
        cases = _structured_cases(rnd, 500, 4, 4, 0.05)
        _write(outdir, b'KARTE' + n1, b''.join(b'%d\r\n' % a for a, b in cases))
        _write(outdir, b'KARTE' + n2, b''.join(b'%d\r\n' % b for a, b in cases))
        _write(outdir, 'VARS.TXT', n1 + b',1,1,,9,a\r\n' + n2 + b',1,1,,9,b\r\n')
        survey_files.write_answers(outdir, 2, 500)
    elif kind == 'big-counts':
        # tens of thousands of cases: sums of squares beyond 2^24, chi-square
        # terms and results wider than their fields
        k = rnd.choice([3, 4])
        n = rnd.choice([30000, 45000, 60000, 100000, 120000])
        cases = _structured_cases(rnd, n, k, k, 0.02)
        _write(outdir, 'KARTEBA', b''.join(b'%d\n' % a for a, b in cases))
        _write(outdir, 'KARTEBB', b''.join(b'%d\n' % b for a, b in cases))
        _write(outdir, 'VARS.TXT', b'BA,1,1,,9,a\nBB,1,1,,9,b\n')
        survey_files.write_answers(outdir, 2, n)
    elif kind == 'many-categories':
        # more than 99 categories of a 3-digit variable
        ncat = rnd.randint(100, 130)
        codes = sorted(rnd.sample(range(1000), ncat))
        cases = []
        for idx, c in enumerate(codes):
            grp = idx * 4 // ncat
            for _ in range(rnd.randint(3, 8)):
                cases.append((grp + 1 if rnd.random() < 0.8 else rnd.randint(1, 4), c))
        rnd.shuffle(cases)
        _write(outdir, 'KARTEG', b''.join(b'%d\r\n' % a for a, c in cases))
        _write(outdir, 'KARTEW3', b''.join(b'%3d\r\n' % c for a, c in cases))
        _write(outdir, 'VARS.TXT', b'G,1,1,,9,g\r\nW3,1,3,,999,w\r\n')
        survey_files.write_answers(outdir, 2, len(cases))
    elif kind == 'answers':
        # odd typed answers: overflow, range, decimals, tabs, quotes, commas
        got = make_survey(seed, outdir)
        path, m, n, first = got['path'], got['m'], got['n'], got['first']
        odd_path = rnd.choice([b'd:VARS.TXT,x', b'"' + path + b'"', b'  ' + path + b'  ',
                               b'"' + path + b'" x'])
        odd_num = [b'99999999999', b'2147483648', b'-2147483649', b'40000', b'-1', b'1.5',
                   b'7\t', b'+ 3', b'', b'abc', b'3 4', b'+', b'-']
        ans = [odd_path, path]
        for q in (m, n, first):
            for _ in range(rnd.randint(0, 2)):
                ans.append(rnd.choice(odd_num))
            ans.append(q)
        text = b'\n'.join(ans) + b'\n'
        if rnd.random() < 0.15:
            text = b'\n'.join(ans[:rnd.randint(1, len(ans) - 1)])   # input ends early
        _write(outdir, 'answers.txt', text)
    elif kind == 'list-quirks':
        # variable list items spread over lines, blanks, quotes with trailing
        # text, numbers with letters behind them
        cases = _structured_cases(rnd, 300, 4, 5, 0.08)
        _write(outdir, 'KARTEQA', b''.join(b'xx%d\r\n' % a for a, b in cases))
        _write(outdir, 'KARTEQB', b''.join(b'%02d\r\n' % b for a, b in cases))
        variants = [
            b'QA,3,1,,9,"r"\r\nQB,1,2,,99,"r"\r\n',
            b'"QA"junk,3,1,"",9,\r\n\r\nQB,1,2,5x,99,last\r\n',
            b'  QA  ,  3  ,1 , 8 ,9 ,  rem  \r\nQB\r\n1\r\n2\r\n\r\n99\r\n\r\n',
            b'QA,3abc,1,,9abc,rem\nQB,1,2," 4",99\n"x"\n',
            b'QA,3,1,,9,"unclosed\r\nQB,1,2,,99,"r"',
            b'QA ,\t3,1,9,9,r\r\nQB,1,2,3 ,4 ,r\x1a garbage',
        ]
        _write(outdir, 'VARS.TXT', rnd.choice(variants))
        survey_files.write_answers(outdir, 2, 300)
    else:
        raise ValueError(kind)


TARGETED = ['pass2-abort', 'long-names', 'big-counts', 'many-categories', 'answers', 'list-quirks']


def make(seed, outdir):
    rr = random.Random(seed * 7919 + 13)
    r = rr.random()
    if r < 0.1:
        make_targeted(rr.choice(TARGETED), outdir, seed)
    elif r < 0.14:
        make_deep_chain(seed, outdir)
    elif r < 0.17:
        make_errors(seed, outdir)
    else:
        make_survey(seed, outdir)


if __name__ == '__main__':
    if sys.argv[1] == '--targeted':
        make_targeted(sys.argv[2], sys.argv[3], int(sys.argv[4]) if len(sys.argv) > 4 else 1)
    else:
        make(int(sys.argv[1]), sys.argv[2])
